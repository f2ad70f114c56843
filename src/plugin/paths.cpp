/*
 * Finds the per-user configuration folder from the environment, and creates a chain of folders one
 * level at a time with mkdir.
 */
#include "plugin/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace corvanta::plugin {

std::string userConfigDir()
{
    // An empty variable counts as unset.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0')
        return xdg;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return (std::filesystem::path(home) / ".config").string();
    return ".";
}

core::Status makeFolders(const std::string& dir)
{
    namespace fs = std::filesystem;
    fs::path partial;
    for (const fs::path& part : fs::path(dir)) {
        partial /= part;
        // EEXIST is passed over at every level, so an existing file in the chain is caught only by
        // the folder check after the loop.
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            const int err = errno;
            return core::Error("mkdir " + partial.string() + ": " + std::strerror(err));
        }
    }
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return core::Error("mkdir " + dir + ": " + std::strerror(ENOTDIR));
    return {};
}

} // namespace corvanta::plugin
