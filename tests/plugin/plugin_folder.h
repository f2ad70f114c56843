#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace corvanta::plugin::testing {

// A temporary folder for plugin folders, removed at the end of the test.
class TempFolder
{
public:
    TempFolder()
    {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "corvanta-plugin-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

    // Writes `text` to `relative`, creating folders on the way; returns the full path.
    std::string write(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path p = path_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }

    // A plugin folder `folder` with a manifest for `name` and `main.lua` holding `script`.
    std::string plugin(const std::string& folder, const std::string& name,
                       const std::string& script) const
    {
        write(folder + "/plugin.toml", "name = \"" + name + "\"\nversion = \"1.0\"\n");
        write(folder + "/main.lua", script);
        return (path_ / folder).string();
    }

private:
    std::filesystem::path path_;
};

} // namespace corvanta::plugin::testing
