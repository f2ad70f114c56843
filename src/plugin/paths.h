#pragma once

#include "core/error.h"

#include <string>
#include <system_error>
#include <vector>

namespace corvanta::plugin {

// The per-user configuration folder: $XDG_CONFIG_HOME when set, else $HOME/.config; "." when
// neither can be determined.
std::string userConfigDir();

// The names of the folders directly inside `pluginDir`, in byte order. `ec` tells whether the
// folder could be listed.
std::vector<std::string> pluginFolders(const std::string& pluginDir, std::error_code& ec);

// Creates `dir` and its missing parents with rwxr-xr-x (before the umask).
core::Status makeFolders(const std::string& dir);

} // namespace corvanta::plugin
