/*
 * Tests plugin loading end to end over real temporary folders. It covers reading manifests,
 * discovery order, the Manager's load and shutdown sequence with its log lines, the Lua runtime's
 * sandbox and hook rules, and the validate command's printed steps. A threaded case also runs bus
 * handlers against UI-thread calls and shutdown. Lua print output is checked through captured
 * stdout, and log lines through captured stderr. Each capture is started before the code runs and
 * read once after it. Host bundles an event bus, a temporary folder and a Manager with no host
 * services.
 */
#include "core/preferences.h"
#include "plugin/host_services.h"
#include "plugin/lua_plugin.h"
#include "plugin/manager.h"
#include "plugin/manifest.h"
#include "plugin_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>
#include <unistd.h>

namespace corvanta::plugin::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// Flushing C stdio first moves text that Lua's print left in the stdout buffer into the captured
// stream before gtest reads it.
std::string capturedStdout()
{
    std::fflush(stdout);
    return GetCapturedStdout();
}

// The log lines written while `fn` runs, each without its date and time.
template <typename F> std::vector<std::string> logLinesOf(F&& fn)
{
    // Only what fn writes between these two calls is captured. A trailing newline adds no empty
    // line, because the loop ends once start reaches the text's size.
    CaptureStderr();
    fn();
    std::fflush(stderr);
    const std::string text = GetCapturedStderr();
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // A line of at least 20 bytes loses its first 20, which hold the timestamp prefix; shorter
        // lines are kept whole.
        const std::string line = text.substr(start, end - start);
        // "2026/12/15 21:40:07 " is 20 bytes.
        lines.push_back(line.size() >= 20 ? line.substr(20) : line);
        start = end + 1;
    }
    return lines;
}

// Name and version are required and must not be empty; description, author and entry are optional,
// and unknown keys such as extra are ignored. An omitted entry stays empty when read. A type error
// names its line. Failing cases give only the start of the message, because the rest holds a temp
// path or parser detail.
TEST(Manifest, ReadsAndChecksEveryField)
{
    struct Case
    {
        const char* name;
        const char* toml; // null: no plugin.toml at all
        Manifest want;
        std::string error; // an error starting with this text
    };
    const std::vector<Case> cases = {
        {"all fields",
         "name = \"Metro\"\nversion = \"2.1\"\ndescription = \"Clicks\"\nauthor = \"A\"\n"
         "entry = \"src/start.lua\"\nextra = 5\n",
         {"Metro", "2.1", "Clicks", "A", "src/start.lua"},
         ""},
        {"entry left empty", "name = \"M\"\nversion = \"1\"\n", {"M", "1", "", "", ""}, ""},
        {"no file", nullptr, {}, "missing plugin.toml: open "},
        {"not toml", "name = \n", {}, "parse plugin.toml: line 1"},
        {"name of the wrong type",
         "name = 3\nversion = \"1\"\n",
         {},
         "parse plugin.toml: line 1: key name must be a string"},
        {"entry of the wrong type",
         "name = \"M\"\nversion = \"1\"\nentry = [1]\n",
         {},
         "parse plugin.toml: line 3: key entry must be a string"},
        {"empty name, no version", "name = \"\"\n", {}, "plugin.toml: name is required"},
        {"no version", "name = \"M\"\n", {}, "plugin.toml: version is required"},
        {"empty version", "name = \"M\"\nversion = \"\"\n", {}, "plugin.toml: version is required"},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        if (c.toml != nullptr)
            tmp.write("plugin.toml", c.toml);
        const auto m = readManifest(tmp.str());
        if (c.error.empty()) {
            ASSERT_TRUE(m.ok()) << c.name << ": " << m.error().text();
            EXPECT_EQ(*m, c.want) << c.name;
        } else {
            ASSERT_FALSE(m.ok()) << c.name;
            // rfind from position 0 can match only at index 0, so the result is 0 exactly when the
            // text begins with c.error.
            EXPECT_EQ(m.error().text().rfind(c.error, 0), 0u) << c.name << ": " << m.error().text();
        }
    }
}

// The full message joins the folder with /plugin.toml and ends with the system's text for a
// missing file.
TEST(Manifest, MissingFileNamesThePathAndTheCause)
{
    TempFolder tmp;
    const auto m = readManifest(tmp.str());
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error().text(),
              "missing plugin.toml: open " + tmp.str() + "/plugin.toml: No such file or directory");
}

// On a missing folder DiscoverAll returns nothing and does not create the folder, unlike LoadAll.
// Folders sort by bytes, so "Zeta" comes before "alpha". A folder whose manifest fails to read and
// a plain file are both left out.
TEST(Discover, ListsReadableManifestsInByteOrderWithoutCreatingAnything)
{
    TempFolder tmp;
    const std::string missing = (tmp.path() / "plugins").string();
    EXPECT_TRUE(DiscoverAll(missing).empty());
    EXPECT_FALSE(fs::exists(missing));

    tmp.plugin("plugins/beta", "Beta", "");
    tmp.plugin("plugins/alpha", "Alpha", "");
    tmp.plugin("plugins/Zeta", "Zeta", "");
    tmp.write("plugins/broken/plugin.toml", "name = 1\n");
    tmp.write("plugins/notes.txt", "a file, not a plugin");
    std::vector<std::string> names;
    for (const Manifest& m : DiscoverAll(missing))
        names.push_back(m.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "Alpha", "Beta"}));
}

// A manager over a plugin folder inside a temporary folder, with do-nothing host services.
struct Host
{
    core::EventBus bus;
    TempFolder tmp;
    // The Manager gets a null services factory, and a plugin folder that does not exist yet.
    // Members are built in order and destroyed in reverse, so the bus and the folder outlive the
    // Manager.
    Manager manager{bus, nullptr, (tmp.path() / "plugins").string()};

    std::string plugin(const std::string& folder, const std::string& name,
                       const std::string& script)
    {
        return tmp.plugin("plugins/" + folder, name, script);
    }
    std::vector<std::string> loadedNames() const
    {
        std::vector<std::string> names;
        for (const Manifest& m : manager.Loaded())
            names.push_back(m.Name);
        return names;
    }
};

// LoadAll creates the folder as rwxr-xr-x. It logs nothing when the folder is empty or holds only
// plain files. Masking with perms::all drops special bits before the comparison.
TEST(Manager, EmptyOrMissingPluginFolderLoadsNothingQuietly)
{
    Host h;
    EXPECT_EQ(logLinesOf([&] { h.manager.LoadAll(); }), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_directory(h.manager.pluginDir())) << "created by LoadAll";
    EXPECT_EQ(fs::status(h.manager.pluginDir()).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);
    h.tmp.write("plugins/readme.txt", "x");
    EXPECT_EQ(logLinesOf([&] { h.manager.LoadAll(); }), std::vector<std::string>{});
    EXPECT_TRUE(h.manager.Loaded().empty());
}

// Each plugin's hook prints its folder name at shutdown. Loading follows folder byte order (Zeta,
// alpha, beta), and ShutdownAll runs the hooks in exactly the reverse order. IsLoaded matches the
// manifest name, not the folder name.
TEST(Manager, LoadsInByteOrderAndShutsDownInReverse)
{
    Host h;
    for (const char* n : {"beta", "alpha", "Zeta"})
        h.plugin(n, std::string(n) + "-plugin",
                 std::string("plugin.on_shutdown = function() print('bye ") + n + "') end");
    const auto lines = logLinesOf([&] { h.manager.LoadAll(); });
    EXPECT_EQ(lines, (std::vector<std::string>{"plugin: loaded \"Zeta-plugin\" v1.0",
                                               "plugin: loaded \"alpha-plugin\" v1.0",
                                               "plugin: loaded \"beta-plugin\" v1.0"}));
    EXPECT_EQ(h.loadedNames(),
              (std::vector<std::string>{"Zeta-plugin", "alpha-plugin", "beta-plugin"}));
    const auto loaded = h.manager.Loaded();
    EXPECT_EQ(loaded[0].Version, "1.0");
    EXPECT_TRUE(loaded[0].Description.empty() && loaded[0].Entry.empty());
    EXPECT_TRUE(h.manager.IsLoaded("alpha-plugin"));
    EXPECT_FALSE(h.manager.IsLoaded("alpha"));

    CaptureStdout();
    h.manager.ShutdownAll();
    EXPECT_EQ(capturedStdout(), "bye beta\nbye alpha\nbye Zeta\n");
}

// Letter prefixes fix the folders' byte order, and so the log order. Each failure is one skip
// line, and loading goes on. The disabled check is applied to the manifest name: g-disabled is
// skipped by name, while h-disabled-broken fails in reading and is logged as a parse error. A
// script that uses os fails because os is not provided.
TEST(Manager, FailuresAreLoggedAndNeverStopTheOthers)
{
    Host h;
    h.plugin("a-ok", "Good", "");
    h.tmp.write("plugins/b-nomanifest/main.lua", "");
    h.tmp.write("plugins/c-noentry/plugin.toml", "name = \"NoEntry\"\nversion = \"1\"\n");
    h.plugin("d-syntax", "Syntax", "this is not lua");
    h.plugin("e-initfails", "InitFails", "plugin.on_init = function() error('no way') end");
    h.plugin("f-os", "UsesOs", "local t = os.time()");
    h.plugin("g-disabled", "Off", "");
    h.tmp.write("plugins/h-disabled-broken/plugin.toml", "name = 5\n");
    h.manager.IsDisabled = [](const std::string& name) { return name == "Off" || name == "5"; };

    const auto lines = logLinesOf([&] { h.manager.LoadAll(); });
    const std::string dir = h.manager.pluginDir();
    // One loaded line, six skip lines and one disabled notice.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "plugin: loaded \"Good\" v1.0");
    EXPECT_EQ(lines[1], "plugin: skipping b-nomanifest: missing plugin.toml: open " + dir +
                            "/b-nomanifest/plugin.toml: No such file or directory");
    EXPECT_EQ(lines[2], "plugin: skipping c-noentry: load NoEntry: entry script not found: stat " +
                            dir + "/c-noentry/main.lua: No such file or directory");
    EXPECT_THAT(lines[3], HasSubstr("plugin: skipping d-syntax: load Syntax: execute " + dir +
                                    "/d-syntax/main.lua: "));
    EXPECT_THAT(lines[4], HasSubstr("plugin: skipping e-initfails: init InitFails: "));
    EXPECT_THAT(lines[4], HasSubstr("no way"));
    EXPECT_THAT(lines[5], HasSubstr("plugin: skipping f-os: load UsesOs: execute "));
    EXPECT_THAT(lines[5], HasSubstr("attempt to index global 'os' (a nil value)"));
    EXPECT_EQ(lines[6], "plugin: skipping disabled plugin \"Off\"");
    EXPECT_THAT(lines[7], HasSubstr("plugin: skipping h-disabled-broken: parse plugin.toml: "));
    EXPECT_EQ(h.loadedNames(), std::vector<std::string>{"Good"});
}

// Two folders with the same manifest name both load on the first LoadAll. The second LoadAll adds
// only the new folder and does not start the twins again.
TEST(Manager, RepeatedLoadStartsOnlyNewPluginsButSameNamedFoldersBothLoadAtFirst)
{
    Host h;
    h.plugin("one", "Twin", "");
    h.plugin("two", "Twin", "");
    h.manager.LoadAll();
    EXPECT_EQ(h.loadedNames(), (std::vector<std::string>{"Twin", "Twin"}));
    h.plugin("three", "Fresh", "");
    h.manager.LoadAll();
    EXPECT_EQ(h.loadedNames(), (std::vector<std::string>{"Twin", "Twin", "Fresh"}));
}

// An unknown name gives a callable that tests false. The second registration for "P" is ignored,
// so calling it sets which to 1.
TEST(Manager, OpenActionFirstRegistrationWins)
{
    Host h;
    int which = 0;
    EXPECT_FALSE(h.manager.PluginOpenFn("P"));
    h.manager.registerPluginOpenFn("P", [&] { which = 1; });
    h.manager.registerPluginOpenFn("P", [&] { which = 2; });
    h.manager.PluginOpenFn("P")();
    EXPECT_EQ(which, 1);
}

// The failing on_shutdown gives one log line with the plugin name and the Lua error text. Calm
// adds no line.
TEST(Manager, ShutdownErrorIsLoggedAndTheInterpreterClosedAnyway)
{
    Host h;
    h.plugin("p", "Grumpy", "plugin.on_shutdown = function() error('late') end");
    h.plugin("q", "Calm", "");
    h.manager.LoadAll();
    const auto lines = logLinesOf([&] { h.manager.ShutdownAll(); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("plugin: shutdown \"Grumpy\": "));
    EXPECT_THAT(lines[0], HasSubstr("late"));
}

// Loads one plugin folder through the runtime, with a do-nothing host.
core::Result<std::unique_ptr<LuaPlugin>> loadScript(TempFolder& tmp, const std::string& script,
                                                    NoopServices& api)
{
    // Loads the script directly as p/main.lua, without the Manager or a manifest file, under a
    // fixed manifest named P.
    const std::string entry = tmp.write("p/main.lua", script);
    return newLuaPlugin(entry, api, Manifest{"P", "1", "", "", ""});
}

// Only a plain function stored directly in the global plugin table counts as a hook. Setting
// plugin to nil or to a non-table, using a callable table, or reaching a function through __index
// all leave no hook. In each of these cases Init still succeeds and Shutdown closes the
// interpreter.
TEST(LuaRuntime, HooksRunOnlyWhenTheyArePlainFunctionsOfAPluginTable)
{
    struct Case
    {
        const char* name;
        const char* script;
        const char* initOutput;
    };
    const std::vector<Case> cases = {
        {"no hooks", "", ""},
        {"plain hook", "plugin.on_init = function() print('init') end", "init\n"},
        {"plugin set to nil", "plugin.on_init = function() print('x') end plugin = nil", ""},
        {"plugin not a table", "plugin = 5", ""},
        {"callable table",
         "plugin.on_init = setmetatable({}, {__call = function() print('c') end})", ""},
        {"hook behind __index",
         "plugin = setmetatable({}, {__index = {on_init = function() print('i') end}})", ""},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        NoopServices api;
        auto p = loadScript(tmp, c.script, api);
        ASSERT_TRUE(p.ok()) << c.name << ": " << p.error().text();
        CaptureStdout();
        const core::Status init = (*p)->Init(api);
        EXPECT_EQ(capturedStdout(), c.initOutput) << c.name;
        EXPECT_TRUE(init.ok()) << c.name;
        EXPECT_TRUE((*p)->Shutdown().ok()) << c.name;
        EXPECT_TRUE((*p)->interpreter()->Closed()) << c.name;
    }
}

// io, os, debug and coroutine are absent, while package, table, string, math and the base
// functions remain. require searches only the entry's folder as ?.lua and ?/init.lua, so a file
// one level up is not found, and an empty cpath turns off C modules.
TEST(LuaRuntime, OnlyTheFiveLibrariesAndAConfinedModulePath)
{
    TempFolder tmp;
    tmp.write("p/helper.lua", "return { answer = 42 }");
    tmp.write("p/pkg/init.lua", "return { name = 'pkg' }");
    tmp.write("outside.lua", "return {}");
    NoopServices api;
    const std::string script = R"(
        assert(io == nil and os == nil and debug == nil and coroutine == nil)
        assert(type(package) == 'table' and type(table.insert) == 'function')
        assert(type(string.format) == 'function' and type(math.floor) == 'function')
        assert(type(pcall) == 'function' and type(require) == 'function')
        assert(require('helper').answer == 42)
        assert(require('pkg').name == 'pkg')
        assert(not pcall(require, 'outside'))
        assert(package.cpath == '')
        print(package.path)
    )";
    // The working folder does not matter.
    const fs::path before = fs::current_path();
    // Running from / shows that the module path comes from the entry's folder. The working folder
    // is restored before any ASSERT, so a failure cannot leave later tests in /.
    fs::current_path("/");
    CaptureStdout();
    auto p = loadScript(tmp, script, api);
    const std::string out = capturedStdout();
    fs::current_path(before);
    ASSERT_TRUE(p.ok()) << p.error().text();
    const std::string dir = (tmp.path() / "p").string();
    EXPECT_EQ(out, dir + "/?.lua;" + dir + "/?/init.lua\n");
}

TEST(LuaRuntime, CreationErrors)
{
    NoopServices api;
    TempFolder tmp;
    auto empty = newLuaPlugin("", api, {});
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().text(), "no entry path provided");

    const std::string missing = tmp.str() + "/none.lua";
    auto none = newLuaPlugin(missing, api, {});
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().text(),
              "entry script not found: stat " + missing + ": No such file or directory");

    // The error object is a table, not a string, so the message carries Lua's "(error object is a
    // table value)" in place of error text.
    auto failing = loadScript(tmp, "error({})", api);
    ASSERT_FALSE(failing.ok());
    EXPECT_EQ(failing.error().text(),
              "execute " + tmp.str() + "/p/main.lua: (error object is a table value)");
}

// require resolves next to the entry script, in src, not at the plugin root, so util.lua beside
// start.lua is found.
TEST(LuaRuntime, EntryInASubFolderIsLoadedFromInsideThePlugin)
{
    Host h;
    h.tmp.write("plugins/deep/plugin.toml",
                "name = \"Deep\"\nversion = \"1\"\nentry = \"src/start.lua\"\n");
    h.tmp.write("plugins/deep/src/util.lua", "return 'util'");
    h.tmp.write("plugins/deep/src/start.lua", "assert(require('util') == 'util') print('started')");
    CaptureStdout();
    h.manager.LoadAll();
    EXPECT_EQ(capturedStdout(), "started\n");
    EXPECT_EQ(h.loadedNames(), std::vector<std::string>{"Deep"});
}

// out is the whole expected stdout with the folder shown as DIR. A non-empty error is a prefix of
// the returned status text.
struct ValidateCase
{
    const char* name;
    const char* toml;   // null: no manifest
    const char* script; // null: no main.lua
    std::string out;
    std::string error;
};

// ValidatePlugin prints a header and up to three numbered steps, each ending in OK or FAIL, and
// stops at the first FAIL. Step 2 runs main.lua, so anything it prints appears between the step
// text and OK. Step 3 checks on_init before on_shutdown and accepts only plain functions. It
// inspects the hooks without running them. A missing main.lua fails when executed ("cannot open"),
// not at a stat check.
TEST(Validate, ReportsEachStepAndStopsAtTheFirstFailure)
{
    const std::string header = "Validating plugin at: DIR\n\n";
    const std::string step1 = "  [1/3] Checking plugin.toml ... ";
    const std::string ok1 = "OK  (name=\"V\" version=\"0.1\")\n";
    const std::string step2 = "  [2/3] Loading main.lua ... ";
    const std::string step3 = "  [3/3] Checking plugin.on_init and plugin.on_shutdown ... ";
    const char* manifest = "name = \"V\"\nversion = \"0.1\"\n";
    const char* both = "plugin.on_init = function() end\nplugin.on_shutdown = function() end\n";
    const std::vector<ValidateCase> cases = {
        {"valid", manifest, both, header + step1 + ok1 + step2 + "OK\n" + step3 + "OK\n", ""},
        {"prints while loading", manifest,
         "print('hello')\nplugin.on_init = function() end\nplugin.on_shutdown = function() end\n",
         header + step1 + ok1 + step2 + "hello\nOK\n" + step3 + "OK\n", ""},
        {"no manifest", nullptr, both, header + step1 + "FAIL\n", "missing plugin.toml: open "},
        {"no entry script", manifest, nullptr, header + step1 + ok1 + step2 + "FAIL\n",
         "execute main.lua: cannot open "},
        {"script error", manifest, "error('boom')", header + step1 + ok1 + step2 + "FAIL\n",
         "execute main.lua: "},
        {"no hooks", manifest, "", header + step1 + ok1 + step2 + "OK\n" + step3 + "FAIL\n",
         "plugin.on_init is not defined"},
        {"only on_shutdown", manifest, "plugin.on_shutdown = function() end",
         header + step1 + ok1 + step2 + "OK\n" + step3 + "FAIL\n", "plugin.on_init is not defined"},
        {"only on_init", manifest, "plugin.on_init = function() end",
         header + step1 + ok1 + step2 + "OK\n" + step3 + "FAIL\n",
         "plugin.on_shutdown is not defined"},
        {"plugin is nil", manifest, "plugin = nil",
         header + step1 + ok1 + step2 + "OK\n" + step3 + "FAIL\n",
         "plugin global table not found (did you call InjectAPI or define plugin = {}?)"},
        {"callable table", manifest,
         "plugin.on_init = setmetatable({}, {__call = function() end})\n"
         "plugin.on_shutdown = function() end",
         header + step1 + ok1 + step2 + "OK\n" + step3 + "FAIL\n", "plugin.on_init is not defined"},
        {"hooks are never called", manifest,
         "plugin.on_init = function() print('init ran') end\n"
         "plugin.on_shutdown = function() print('shutdown ran') end",
         header + step1 + ok1 + step2 + "OK\n" + step3 + "OK\n", ""},
    };
    for (const ValidateCase& c : cases) {
        TempFolder tmp;
        if (c.toml != nullptr)
            tmp.write("plugin.toml", c.toml);
        if (c.script != nullptr)
            tmp.write("main.lua", c.script);
        CaptureStdout();
        const core::Status st = ValidatePlugin(tmp.str());
        std::string out = capturedStdout();
        // Only the first occurrence of the folder path, the one in the header, becomes DIR.
        out.replace(out.find(tmp.str()), tmp.str().size(), "DIR");
        EXPECT_EQ(out, c.out) << c.name;
        if (c.error.empty()) {
            EXPECT_TRUE(st.ok()) << c.name << ": " << st.error().text();
        } else {
            ASSERT_FALSE(st.ok()) << c.name;
            EXPECT_EQ(st.error().text().rfind(c.error, 0), 0u)
                << c.name << ": " << st.error().text();
        }
    }
}

// Three plugins whose handlers run on a publishing worker while this thread runs their open
// actions, and the program closes mid-way: nothing overlaps inside one interpreter (the handler
// below would see its own flag set), and nothing enters an interpreter after shutdown.
TEST(Manager, HandlersOnAWorkerWhileTheUiThreadCallsInAndShutsDown)
{
    Host h;
    core::MemoryPreferences prefs;
    HostEnv env;
    env.bus = &h.bus;
    env.prefs = &prefs;
    env.configDir = h.tmp.str();
    // This second Manager uses the same plugin folder with real host services. plugin.set_pref
    // therefore writes into prefs under "plugin.<name>.<key>", which the checks below read.
    // h.manager supplies only the folder path.
    Manager manager(h.bus, hostServicesFactory(env), h.manager.pluginDir());
    // enter() holds busy for its whole run and raises 'overlap' if it finds busy already set. Two
    // entries at once into one interpreter would therefore leave that word in the captured output.
    // count grows by one on each entry and is saved as a pref.
    const char* script = R"(
        local busy, count = false, 0
        local function enter()
            if busy then error('overlap') end
            busy = true
            count = count + 1
            local s = 0
            for i = 1, 200 do s = s + i end
            plugin.set_pref('count', count)
            busy = false
        end
        plugin.on('beat', function(e) enter() end)
        plugin.on('note', function(e) enter() end)
        plugin.add_toolbar_item('Open', enter)
        plugin.on_shutdown = function() plugin.set_pref('closed', 'yes') end
    )";
    for (const char* n : {"one", "two", "three"})
        h.plugin(n, n, script);
    CaptureStdout();
    manager.LoadAll();
    ASSERT_EQ(manager.Loaded().size(), 3u);

    std::atomic<bool> stop{false};
    std::atomic<int> emitted{0};
    // The worker emits one beat and one note per round until stop is set, counting rounds in
    // emitted.
    std::thread worker([&] {
        while (!stop) {
            h.bus.Emit("beat", core::makeEventData({{"beat_number", 1}}));
            h.bus.Emit("note", core::makeEventData({{"track", 0}}));
            ++emitted;
        }
    });
    // 600 open-action calls on this thread, racing with the worker's handlers.
    for (int i = 0; i < 200; ++i)
        for (const char* n : {"one", "two", "three"})
            manager.PluginOpenFn(n)();
    // At least 50 rounds must pass, so that handlers have surely run before shutdown.
    while (emitted < 50)
        std::this_thread::yield();
    manager.ShutdownAll();
    std::map<std::string, std::string> atClose;
    for (const char* n : {"one", "two", "three"}) {
        EXPECT_EQ(prefs.String(std::string("plugin.") + n + ".closed", ""), "yes") << n;
        atClose[n] = prefs.String(std::string("plugin.") + n + ".count", "");
        EXPECT_FALSE(atClose[n].empty()) << n;
    }
    // The worker goes on for another 50 rounds after shutdown. If any handler still entered an
    // interpreter, its count pref would differ from atClose, which the last loop checks.
    const int before = emitted;
    while (emitted < before + 50)
        std::this_thread::yield();
    stop = true;
    worker.join();
    const std::string out = capturedStdout();
    EXPECT_EQ(out.find("overlap"), std::string::npos) << out;
    for (const char* n : {"one", "two", "three"})
        EXPECT_EQ(prefs.String(std::string("plugin.") + n + ".count", ""), atClose[n])
            << n << ": entered after shutdown";
}

} // namespace
} // namespace corvanta::plugin::testing
