/*
 * Reads a plugin's plugin.toml into a Manifest and lists the plugin folders under a root.
 * readManifest loads the file whole, parses it with toml++, copies the five string keys through
 * stringField and insists on a name and a version. DiscoverAll lists the subfolders through
 * pluginFolders and keeps only the manifests that read, so one broken plugin never hides the
 * others.
 */
#include "plugin/manifest.h"

#include "plugin/paths.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvanta::plugin {

namespace fs = std::filesystem;

namespace {

// Reads a whole file; the error reads like "open PATH: No such file or directory".
core::Result<std::string> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int err = errno;
        // An ifstream that fails to open need not set errno, so a zero errno is reported as ENOENT
        // rather than as a success message.
        return core::Error("open " + path + ": " + std::strerror(err != 0 ? err : ENOENT));
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    // Only badbit is checked here, because reaching the end of the file is the normal way the copy
    // stops.
    if (in.bad())
        return core::Error("read " + path + ": input/output error");
    return buf.str();
}

// Copies the string at `key` into `out`. An absent key leaves `out` empty; a value of another
// type is an error.
core::Status stringField(const toml::table& table, const char* key, std::string& out)
{
    const toml::node* node = table.get(key);
    if (node == nullptr)
        return {};
    const auto* value = node->as_string();
    if (value == nullptr) {
        const auto& where = node->source().begin;
        return core::Error("line " + std::to_string(where.line) + ": key " + key +
                           " must be a string");
    }
    out = value->get();
    return {};
}

} // namespace

core::Result<Manifest> readManifest(const std::string& dir)
{
    const std::string path = (fs::path(dir) / "plugin.toml").string();
    auto text = readWholeFile(path);
    if (!text)
        return core::wrap("missing plugin.toml", text.error());

    toml::table table;
    try {
        // Passing the path makes toml++ record it as the source of every node and of a parse
        // error.
        table = toml::parse(*text, path);
    } catch (const toml::parse_error& e) {
        const auto& where = e.source().begin;
        return core::Error("parse plugin.toml: line " + std::to_string(where.line) + ", column " +
                           std::to_string(where.column) + ": " + std::string(e.description()));
    }

    Manifest m;
    const std::pair<const char*, std::string*> fields[] = {
        {"name", &m.Name},     {"version", &m.Version}, {"description", &m.Description},
        {"author", &m.Author}, {"entry", &m.Entry},
    };
    // Keys are checked in the order listed above, and the first wrongly typed one ends the read:
    // with name = 3 and author = true, only name is reported.
    for (const auto& [key, out] : fields) {
        if (auto st = stringField(table, key, *out); !st)
            return core::wrap("parse plugin.toml", st.error());
    }
    // An absent key and an empty string both leave the field empty, so name = "" is rejected like
    // a missing name.
    if (m.Name.empty())
        return core::Error("plugin.toml: name is required");
    if (m.Version.empty())
        return core::Error("plugin.toml: version is required");
    return m;
}

std::string PluginDir()
{
    return (fs::path(userConfigDir()) / "corvanta" / "plugins").string();
}

std::vector<std::string> pluginFolders(const std::string& pluginDir, std::error_code& ec)
{
    std::vector<std::string> names;
    fs::directory_iterator it(pluginDir, ec);
    if (ec)
        return names;
    for (const fs::directory_entry& entry : it) {
        std::error_code statErr;
        // An entry whose type cannot be read counts as not a folder, through statErr, rather than
        // ending the listing.
        if (entry.is_directory(statErr))
            names.push_back(entry.path().filename().string());
    }
    // Byte order of the names: capitals before small letters.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<Manifest> DiscoverAll(const std::string& pluginDir)
{
    std::vector<Manifest> out;
    std::error_code ec;
    // The listing error in ec is ignored, so an unreadable or missing root gives an empty list.
    for (const std::string& name : pluginFolders(pluginDir, ec)) {
        auto m = readManifest((fs::path(pluginDir) / name).string());
        if (m)
            out.push_back(std::move(*m));
    }
    return out;
}

std::vector<Manifest> DiscoverAll()
{
    return DiscoverAll(PluginDir());
}

} // namespace corvanta::plugin
