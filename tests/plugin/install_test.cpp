/*
 * Tests the two plugin installers, doInstallZip and doInstallDir, by building real archives and
 * folder trees in a TempFolder and comparing the files that result. makeZip writes entries with
 * libzip, including raw names with backslashes or climbing segments and entries marked as Unix
 * symbolic links. tree takes a snapshot of every regular file below a root as a map from relative
 * path to content, so a whole install result can be checked with one EXPECT_EQ. Each loop case
 * makes its own TempFolder, so no files carry over from one case to the next.
 */
#include "plugin/install.h"
#include "plugin_folder.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace corvanta::plugin::testing {
namespace {

namespace fs = std::filesystem;

// One archive member: name is stored byte-for-byte, data is its content, and symlink marks it as a
// Unix symbolic link whose target is data.
struct Entry
{
    std::string name;
    std::string data;
    bool symlink = false;
};

// Writes a ZIP archive holding `entries` in this order (names ending in "/" are folders).
std::string makeZip(const fs::path& path, const std::vector<Entry>& entries)
{
    // The archive's folder may not exist yet, so it is created before zip_open.
    fs::create_directories(path.parent_path());
    int err = 0;
    // ZIP_TRUNCATE drops any existing archive at this path, so every call starts from an empty
    // archive.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    for (const Entry& e : entries) {
        zip_int64_t idx;
        // A trailing "/" makes a folder entry, which is added with no data.
        if (!e.name.empty() && e.name.back() == '/') {
            idx = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            // The last argument 1 hands the strdup'd copy to the source, so libzip frees it once
            // the source is finished.
            zip_source_t* src = zip_source_buffer(z, strdup(e.data.c_str()), e.data.size(), 1);
            // ZIP_FL_ENC_RAW keeps names exactly as given, so backslashes, ".." segments and drive
            // letters reach the installer unchanged.
            idx = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        }
        EXPECT_GE(idx, 0) << e.name << ": " << zip_strerror(z);
        // Unix external attributes hold the file mode in their upper 16 bits, so S_IFLNK | 0777
        // shifted left by 16 marks the entry as a link.
        if (e.symlink)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                             (S_IFLNK | 0777) << 16);
    }
    // libzip writes the archive to disk only on zip_close, so a nonzero result here means the file
    // is incomplete.
    EXPECT_EQ(zip_close(z), 0);
    return path.string();
}

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    // Streaming the whole buffer copies every byte in binary mode, with no text conversion.
    s << in.rdbuf();
    return s.str();
}

// Every regular file below `root`, relative, with its content.
std::map<std::string, std::string> tree(const fs::path& root)
{
    std::map<std::string, std::string> out;
    // A root that was never created gives an empty map rather than an iterator error.
    if (!fs::exists(root))
        return out;
    // Only regular files are recorded, so an empty folder left behind does not show up in the map.
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out[fs::relative(e.path(), root).string()] = readFile(e.path());
    return out;
}

using Tree = std::map<std::string, std::string>;

TEST(InstallZip, PlacesThePluginInItsOwnFolder)
{
    // want holds paths relative to the plugins folder; each one begins with the plugin's own
    // folder name.
    struct Case
    {
        const char* name;
        const char* archive;
        std::vector<Entry> entries;
        Tree want; // below the plugin folder
    };
    // The plugin folder is the single top-level name when every entry shares one; otherwise it is
    // the archive's stem. So tools.zip gives "tools/", "archive" with no extension gives
    // "archive/", and a lone main.lua is its own top-level name and gives "main.lua/main.lua".
    const std::vector<Case> cases = {
        {"one top-level folder",
         "download.zip",
         {{"myplugin/", ""}, {"myplugin/plugin.toml", "t"}, {"myplugin/lib/util.lua", "u"}},
         {{"myplugin/plugin.toml", "t"}, {"myplugin/lib/util.lua", "u"}}},
        {"files at the top",
         "tools.zip",
         {{"plugin.toml", "t"}, {"main.lua", "m"}},
         {{"tools/plugin.toml", "t"}, {"tools/main.lua", "m"}}},
        {"backslash names",
         "win.zip",
         {{"myplugin\\plugin.toml", "t"}, {"myplugin\\sub\\a.lua", "a"}},
         {{"myplugin/plugin.toml", "t"}, {"myplugin/sub/a.lua", "a"}}},
        {"up and back down inside",
         "ud.zip",
         {{"p/plugin.toml", "t"}, {"p/sub/../main.lua", "m"}},
         {{"p/plugin.toml", "t"}, {"p/main.lua", "m"}}},
        {"one single file", "single.zip", {{"main.lua", "m"}}, {{"main.lua/main.lua", "m"}}},
        {"name without extension",
         "archive",
         {{"a.lua", "a"}, {"b.lua", "b"}},
         {{"archive/a.lua", "a"}, {"archive/b.lua", "b"}}},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        // The archive is kept under "in", outside cfg, so the snapshot of cfg below does not
        // include it.
        const std::string zip = makeZip(tmp.path() / "in" / c.archive, c.entries);
        // The plugins folder is not created beforehand, so the installer has to create it.
        const std::string plugins = (tmp.path() / "cfg" / "plugins").string();
        const core::Status st = doInstallZip(zip, plugins);
        ASSERT_TRUE(st.ok()) << c.name << ": " << st.error().text();
        EXPECT_EQ(tree(plugins), c.want) << c.name;
        // Taking a snapshot of cfg, the parent of plugins, with every expected key prefixed
        // "plugins/" shows that no staging or temporary files remain beside the plugin folder.
        EXPECT_EQ(tree(tmp.path() / "cfg"),
                  [&] {
                      Tree t;
                      for (const auto& [k, v] : c.want)
                          t["plugins/" + k] = v;
                      return t;
                  }())
            << c.name << ": nothing left beside the plugin folder";
    }
}

// A second install of the same plugin replaces main.lua but keeps a file the user added, so an
// install merges over the existing folder instead of replacing it.
TEST(InstallZip, InstallingAgainOverwritesAndKeepsOtherFiles)
{
    TempFolder tmp;
    const std::string plugins = (tmp.path() / "plugins").string();
    ASSERT_TRUE(
        doInstallZip(makeZip(tmp.path() / "v1.zip", {{"m/main.lua", "one"}}), plugins).ok());
    tmp.write("plugins/m/notes.txt", "mine");
    ASSERT_TRUE(
        doInstallZip(makeZip(tmp.path() / "v2.zip", {{"m/main.lua", "two"}}), plugins).ok());
    EXPECT_EQ(tree(plugins), (Tree{{"m/main.lua", "two"}, {"m/notes.txt", "mine"}}));
}

// Crafted archives that try to write outside the plugin's folder: each is refused with the
// entry's name, and nothing at all is written, inside the plugin folder or out of it.
TEST(InstallZip, UnsafeArchivesAreRefusedAndWriteNothing)
{
    // bad is the exact name expected in the error text; for a root named ".." it is that top-level
    // name, not the whole entry name.
    struct Case
    {
        const char* name;
        std::vector<Entry> entries;
        std::string bad;
    };
    // Most cases put a harmless entry before the bad one, so the refusal must come before any
    // entry is written, not when the bad entry is reached.
    const std::vector<Case> cases = {
        {"climbs out", {{"p/plugin.toml", "t"}, {"p/../../evil.txt", "x"}}, "p/../../evil.txt"},
        {"climbs out with backslashes",
         {{"p\\plugin.toml", "t"}, {"p\\..\\..\\evil.txt", "x"}},
         "p\\..\\..\\evil.txt"},
        {"climbs out without a root", {{"plugin.toml", "t"}, {"../evil.txt", "x"}}, "../evil.txt"},
        {"absolute name", {{"plugin.toml", "t"}, {"/tmp/evil.txt", "x"}}, "/tmp/evil.txt"},
        {"drive letter", {{"plugin.toml", "t"}, {"C:/evil.txt", "x"}}, "C:/evil.txt"},
        {"symbolic link", {{"p/plugin.toml", "t"}, {"p/link", "/etc/passwd", true}}, "p/link"},
        {"root named ..", {{"../x.lua", "x"}}, ".."},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        const std::string zip = makeZip(tmp.path() / "in" / "evil.zip", c.entries);
        const fs::path cfg = tmp.path() / "cfg";
        const std::string plugins = (cfg / "plugins").string();
        // plugins is created first, so afterwards cfg should hold exactly this one folder.
        fs::create_directories(plugins);
        const core::Status st = doInstallZip(zip, plugins);
        ASSERT_FALSE(st.ok()) << c.name;
        EXPECT_EQ(st.error().text(), "zip contains unsafe path: " + c.bad) << c.name;
        // Everything under the temp root must be just the untouched archive: no file in plugins or
        // anywhere else in the folder.
        EXPECT_EQ(tree(tmp.path()), (Tree{{"in/evil.zip", readFile(zip)}})) << c.name;
        // A count of one entry in cfg means only plugins remains, with no staging folder beside
        // it.
        EXPECT_EQ(std::distance(fs::directory_iterator(cfg), fs::directory_iterator()), 1)
            << c.name << ": no staging folder left";
    }
}

// Both errors put the archive library's own message after "cannot open zip: ".
TEST(InstallZip, UnreadableArchiveSaysSo)
{
    TempFolder tmp;
    const std::string notZip = tmp.write("fake.zip", "this is not an archive");
    const core::Status st = doInstallZip(notZip, (tmp.path() / "plugins").string());
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().text(), "cannot open zip: Not a zip archive");
    // The archive does not exist and neither does the plugins folder.
    const core::Status missing = doInstallZip(tmp.str() + "/none.zip", tmp.str() + "/plugins");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(), "cannot open zip: No such file");
}

// The copy goes to a folder named after the source's last component, "metro".
TEST(InstallDir, CopiesTheFolderTreeUnderItsOwnName)
{
    TempFolder tmp;
    tmp.write("src/metro/plugin.toml", "t");
    tmp.write("src/metro/main.lua", "m");
    tmp.write("src/metro/sounds/click.wav", "w");
    const std::string plugins = (tmp.path() / "cfg/plugins").string();
    ASSERT_TRUE(doInstallDir(tmp.str() + "/src/metro", plugins).ok());
    EXPECT_EQ(tree(plugins), (Tree{{"metro/plugin.toml", "t"},
                                   {"metro/main.lua", "m"},
                                   {"metro/sounds/click.wav", "w"}}));
    // Again, with a changed file: overwritten in place.
    tmp.write("src/metro/main.lua", "m2");
    // The trailing "/" still gives the name "metro", and the changed main.lua replaces the copy
    // already installed.
    ASSERT_TRUE(doInstallDir(tmp.str() + "/src/metro/", plugins).ok());
    EXPECT_EQ(tree(plugins)["metro/main.lua"], "m2");
}

// Installing plugins/metro would copy the folder onto itself, and installing cfg would copy the
// plugin folder into itself; both must be refused before anything is written.
TEST(InstallDir, RefusesFoldersInsideOrAroundThePluginFolder)
{
    TempFolder tmp;
    tmp.write("cfg/plugins/metro/main.lua", "keep me");
    const std::string plugins = tmp.str() + "/cfg/plugins";
    const core::Status inside = doInstallDir(plugins + "/metro", plugins);
    ASSERT_FALSE(inside.ok());
    EXPECT_EQ(inside.error().text(),
              "cannot install " + plugins + "/metro: the folder already lies in the plugin folder");
    const core::Status around = doInstallDir(tmp.str() + "/cfg", plugins);
    ASSERT_FALSE(around.ok());
    EXPECT_EQ(around.error().text(),
              "cannot install " + tmp.str() + "/cfg: the folder holds the plugin folder");
    // The plugin already installed is untouched after both refusals.
    EXPECT_EQ(tree(plugins), (Tree{{"metro/main.lua", "keep me"}}));
}

} // namespace
} // namespace corvanta::plugin::testing
