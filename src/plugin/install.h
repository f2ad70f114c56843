#pragma once

#include "core/error.h"

#include <string>

namespace corvanta::plugin {

// Installs the plugin in the ZIP archive at `zipPath` into its own folder of `pluginDir`: the
// archive's single top-level folder when it has one, else a folder named after the archive.
// Entries that would land outside that folder (climbing out with "..", absolute names, drive
// letters, symbolic links) refuse the whole archive. The plugin is unpacked beside the plugin
// folder first and moved in only when every entry succeeded, so a failed installation leaves
// nothing behind; an existing folder of the same name gets its files overwritten, others kept.
core::Status doInstallZip(const std::string& zipPath, const std::string& pluginDir);

// Installs the plugin folder `sourceDir` as `pluginDir`/<last element of sourceDir>, with the
// same all-or-nothing rule. A folder that already lies inside the plugin folder, or that holds
// it, is refused.
core::Status doInstallDir(const std::string& sourceDir, const std::string& pluginDir);

// Copies one file, creating the destination's folders; the destination is created or truncated.
core::Status copyFileToPath(const std::string& source, const std::string& destination);

} // namespace corvanta::plugin
