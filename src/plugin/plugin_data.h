#pragma once

#include "core/error.h"
#include "plugin/paths.h"

#include <string>

namespace corvanta::plugin {

// A plugin's data folder: `configDir` (or "." when empty) joined with corvanta, plugin-data and
// the plugin's name. Nothing is created.
std::string pluginDataDir(const std::string& configDir, const std::string& pluginName);

// Writes `content` to the file `name` inside the plugin's data folder `dataDir`, creating the
// folder (not sub-folders named in `name`) first. Names that are absolute, climb out of the
// folder, or reach outside it through a symbolic link are refused before anything is written,
// as is every name when `pluginName` is not a plain folder name.
core::Status writePluginData(const std::string& dataDir, const std::string& pluginName,
                             const std::string& name, const std::string& content);

// Reads the file `name` inside the data folder byte for byte; a missing file or folder reads as
// empty. Names are refused as for writePluginData.
core::Result<std::string> readPluginData(const std::string& dataDir, const std::string& pluginName,
                                         const std::string& name);

} // namespace corvanta::plugin
