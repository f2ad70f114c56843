#include "plugin/paths.h"

#include <cstdlib>
#include <filesystem>

namespace corvanta::plugin {

std::string userConfigDir()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0')
        return xdg;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return (std::filesystem::path(home) / ".config").string();
    return ".";
}

} // namespace corvanta::plugin
