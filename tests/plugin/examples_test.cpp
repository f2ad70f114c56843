/*
 * Tests the three example plugins shipped with the source tree. A Lua script fakes the host API,
 * recording calls, widgets, preferences and data files. ScriptedPlugin loads an example's main.lua
 * over that script in a fresh Lua state, so tests can fire events, press buttons and read results
 * back as strings. Other tests run each example through ValidatePlugin, install each folder with
 * doInstallDir and list it with DiscoverAll, and load them all through Manager with the real host
 * services, driving a short playback over the event bus and checking the captured output.
 */
#include "core/preferences.h"
#include "plugin/host_services.h"
#include "plugin/install.h"
#include "plugin/lua_plugin.h"
#include "plugin/manager.h"
#include "plugin/manifest.h"
#include "plugin_folder.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace corvanta::plugin::testing {
namespace {

// The plugins shipped in examples/plugins, by folder and manifest name.
struct Example
{
    // Folder under examples/plugins, used for loading and installing.
    const char* folder;
    // Name the manifest must declare; the validation report and the manager are checked against
    // it.
    const char* name;
};
const std::vector<Example> kExamples = {
    {"metronome", "Metronome"},
    {"chord-viewer", "Chord Viewer"},
    {"practice-log", "Practice Log"},
};

std::string exampleDir(const char* folder)
{
    // CORVANTA_SOURCE_DIR must be defined when the tests are compiled; the examples are read from
    // the source tree.
    return std::string(CORVANTA_SOURCE_DIR) + "/examples/plugins/" + folder;
}

// A stand-in for the host written in Lua: it records what a plugin asks for (widgets, prefs,
// data files, metronomes, notes) and lets a test publish events and press buttons, so the
// examples' own logic is checked without windows or sound.
constexpr const char* kScriptedHost = R"lua(
calls, handlers, widgets, prefs, data = {}, {}, {}, {}, {}
clock = 1000
local next_sub, next_metronome = 0, 0

local function record(name, ...)
    local parts = {}
    for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    calls[#calls + 1] = name .. "(" .. table.concat(parts, ", ") .. ")"
end
local function widget(w) widgets[#widgets + 1] = w; return w end

-- Publishes `event` to every handler the plugin subscribed to it.
function emit(event, payload)
    for _, fn in ipairs(handlers[event] or {}) do fn(payload or {}) end
end
-- The first widget of `kind` whose `key` field equals `value` (any when value is nil).
function find(kind, key, value)
    for _, w in ipairs(widgets) do
        if w.kind == kind and (value == nil or w[key] == value) then return w end
    end
end
function call_list() return table.concat(calls, " ") end

plugin = {
    on = function(event, fn)
        handlers[event] = handlers[event] or {}
        table.insert(handlers[event], fn)
        next_sub = next_sub + 1
        return next_sub
    end,
    off = function() end,
    add_toolbar_item = function(label, fn) open_action = open_action or fn end,
    new_window = function(title) return widget({ kind = "window", title = title }) end,
    window_set_content = function(w, c) w.content = c end,
    window_show = function(w) record("window_show", w.title) end,
    window_hide = function() end,
    window_close = function() end,
    window_on_closed = function() end,
    new_button = function(label, fn) return widget({ kind = "button", label = label, action = fn }) end,
    new_label = function(text) return widget({ kind = "label", text = text }) end,
    new_mono_label = function(text) return widget({ kind = "mono", text = text }) end,
    set_label_text = function(w, text) w.text = text end,
    new_entry = function(placeholder, fn)
        return widget({ kind = "entry", placeholder = placeholder, on_change = fn })
    end,
    new_select = function(options, fn)
        local w = widget({ kind = "select", first = options[1], options = options })
        if fn and options[1] then fn(options[1]) end
        w.on_change = fn
        return w
    end,
    new_vbox = function(...) return widget({ kind = "vbox", children = { ... } }) end,
    new_hbox = function(...) return widget({ kind = "hbox", children = { ... } }) end,
    new_neck_diagram = function(config) return widget({ kind = "neck", config = config }) end,
    update_neck_diagram = function(w, config) w.config = config; return true end,
    get_pref = function(k) return prefs[k] or "" end,
    set_pref = function(k, v) prefs[k] = tostring(v) end,
    read_data = function(name) return data[name] or "" end,
    write_data = function(name, content) data[name] = content; return true end,
    now_unix = function() return clock end,
    start_metronome = function(bpm, beats)
        next_metronome = next_metronome + 1
        record("start_metronome", bpm, beats)
        return next_metronome
    end,
    stop_metronome = function(id) record("stop_metronome", id) end,
    play_note = function(note, velocity, ms) record("play_note", note, velocity, ms) end,
}
)lua";

// One example plugin loaded into a fresh Lua state over the scripted host.
class ScriptedPlugin
{
public:
    // `setup` runs after the host is installed and before the example's script, to seed
    // preferences or data files.
    explicit ScriptedPlugin(const char* folder, const std::string& setup = "") : L_(luaL_newstate())
    {
        // The standard libraries are opened because the host script itself uses select, tostring,
        // table.concat and ipairs.
        luaL_openlibs(L_);
        // The host goes first because main.lua's top level must find the global plugin table to
        // add on_init to it, which the call below then runs.
        run(kScriptedHost);
        // Setup runs after the host has reset prefs and data to empty tables, so its values
        // replace them, and before the example, so on_init and later handlers read them.
        run(setup);
        const std::string entry = exampleDir(folder) + "/main.lua";
        // A failed load is recorded as a non-fatal failure with Lua's message, and construction
        // goes on to the remaining steps.
        if (luaL_dofile(L_, entry.c_str()) != 0)
            ADD_FAILURE() << lua_tostring(L_, -1);
        // on_init runs last, after the script has defined it; its toolbar item is what sets the
        // global open_action that the tests call.
        run("plugin.on_init()");
    }
    // The object owns the Lua state; copying is deleted so the state is closed exactly once.
    ~ScriptedPlugin() { lua_close(L_); }
    ScriptedPlugin(const ScriptedPlugin&) = delete;
    ScriptedPlugin& operator=(const ScriptedPlugin&) = delete;

    // Runs Lua code; a Lua error fails the test.
    void run(const std::string& code)
    {
        // luaL_dostring returns nonzero on a syntax or runtime error and leaves the message on the
        // stack top; popping it after the report keeps the stack from growing across calls.
        if (luaL_dostring(L_, code.c_str()) != 0) {
            ADD_FAILURE() << code << "\n" << lua_tostring(L_, -1);
            lua_pop(L_, 1);
        }
    }
    // The value of a Lua expression, as tostring gives it.
    std::string eval(const std::string& expr)
    {
        // The stack height is saved so that whatever this call pushes can be discarded at the end.
        const int top = lua_gettop(L_);
        // The value travels through a global because run keeps no results; tostring turns nil into
        // "nil" and booleans into "true" or "false".
        run("__result = tostring(" + expr + ")");
        lua_getglobal(L_, "__result");
        // Anything other than a string, such as nil, reads as <error>.
        std::string out = lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "<error>";
        // Restoring the saved height drops the pushed global.
        lua_settop(L_, top);
        return out;
    }
    // One space-joined string of the recorded entries, each written as name(arg, ...) in call
    // order.
    std::string calls() { return eval("call_list()"); }
    // Only the call log is reset; widgets, handlers, prefs and data stay as they are.
    void clearCalls() { run("calls = {}"); }

private:
    lua_State* L_;
};

TEST(MetronomeExample, WindowStartsRestartsAndStopsTheMetronomeWithTheChosenSettings)
{
    ScriptedPlugin m("metronome");
    m.run("open_action()");
    EXPECT_EQ(m.calls(), "window_show(Metronome)");
    // No tempo preference is seeded here, so the entry's placeholder is the default 120.
    EXPECT_EQ(m.eval("find('entry').placeholder"), "120") << "the tempo in use is shown";
    EXPECT_EQ(m.eval("find('select').first"), "4") << "the stored beats are offered first";

    m.clearCalls();
    m.run("find('entry').on_change('90')");
    m.run("find('select').on_change('3')");
    // Metronome ids come from a counter starting at 1, so the second Start must stop id 1 before
    // it starts id 2.
    m.run("find('button', 'label', 'Start').action()");
    m.run("find('button', 'label', 'Start').action()");
    m.run("find('button', 'label', 'Stop').action()");
    m.run("find('button', 'label', 'Stop').action()");
    EXPECT_EQ(m.calls(),
              "start_metronome(90, 3) stop_metronome(1) start_metronome(90, 3) stop_metronome(2)")
        << "a restart stops the running metronome first; a second Stop has nothing to stop";
    // set_pref stores values with tostring, so the two choices come back as the strings "90" and
    // "3".
    EXPECT_EQ(m.eval("prefs.bpm .. ' ' .. prefs.beats"), "90 3");
}

TEST(MetronomeExample, TempoEntryIgnoresTextThatIsNotAWholeTempoInRange)
{
    // Each text gets a fresh plugin so that no earlier entry carries over; since every text is
    // rejected, Start keeps the default 120 and 4 beats.
    for (const char* text : {"abc", "12", "401", "90.5", "-100", ""}) {
        ScriptedPlugin m("metronome");
        m.run("open_action()");
        m.clearCalls();
        m.run(std::string("find('entry').on_change('") + text + "')");
        m.run("find('button', 'label', 'Start').action()");
        EXPECT_EQ(m.calls(), "start_metronome(120, 4)") << "text " << text;
    }
}

TEST(MetronomeExample, StoredSettingsComeBackAndBrokenOnesFallBack)
{
    // The seeded table replaces the empty prefs before main.lua runs, as a stored preference file
    // would.
    ScriptedPlugin stored("metronome", "prefs = { bpm = '72', beats = '6', count_in = 'on' }");
    stored.run("open_action()");
    EXPECT_EQ(stored.eval("find('entry').placeholder"), "72");
    EXPECT_EQ(stored.eval("find('select').first"), "6");
    // A select whose first option is "Count-in on" exists only if the stored count_in setting is
    // offered first.
    EXPECT_EQ(stored.eval("find('select', 'first', 'Count-in on') ~= nil"), "true");

    // A tempo that is not a number and a beat count of zero both fall back to the defaults seen in
    // the Start call below.
    ScriptedPlugin broken("metronome", "prefs = { bpm = 'fast', beats = '0' }");
    broken.run("open_action()");
    broken.clearCalls();
    broken.run("find('button', 'label', 'Start').action()");
    EXPECT_EQ(broken.calls(), "start_metronome(120, 4)");
}

// The count-in clicks along the first measure played, whatever measure playback starts in,
// accenting its first pulse, and stays silent afterwards until the next start.
TEST(MetronomeExample, CountInClicksOnlyTheFirstMeasureOfEachRun)
{
    // One run of 3/4 starts in measure 5: three pulses there, two in measure 6, then a stop that
    // did not complete.
    const std::string pulses = "emit('playback.start', {})"
                               " for _, p in ipairs({ {5, 1}, {5, 2}, {5, 3}, {6, 1}, {6, 2} }) do"
                               "   emit('beat.metronome_pulse', { measure = p[1],"
                               "     musical_beat = p[2], numerator = 3, denominator = 4 })"
                               " end"
                               " emit('playback.stop', { completed = false })";
    ScriptedPlugin off("metronome");
    off.run(pulses);
    EXPECT_EQ(off.calls(), "") << "count-in is off until chosen";

    ScriptedPlugin on("metronome", "prefs = { count_in = 'on' }");
    on.run(pulses);
    // Only measure 5's three pulses click, the first with a different note value from the other
    // two; measure 6 stays silent.
    EXPECT_EQ(on.calls(), "play_note(84, 110, 70) play_note(76, 110, 70) play_note(76, 110, 70)");
    on.clearCalls();
    // A pulse with no playback.start since the last stop makes no sound.
    on.run("emit('beat.metronome_pulse', { measure = 1, musical_beat = 1 })");
    EXPECT_EQ(on.calls(), "") << "no count-in outside a run's start";
    on.run(pulses);
    EXPECT_EQ(on.calls(), "play_note(84, 110, 70) play_note(76, 110, 70) play_note(76, 110, 70)")
        << "every run counts in again";

    // Starting mid-measure counts the rest of that measure only.
    on.clearCalls();
    // Starting on beat 4 of measure 2 clicks that pulse only, with the non-accent note, and
    // measure 3's first pulse stays silent.
    on.run("emit('playback.start', {})"
           " emit('beat.metronome_pulse', { measure = 2, musical_beat = 4 })"
           " emit('beat.metronome_pulse', { measure = 3, musical_beat = 1 })");
    EXPECT_EQ(on.calls(), "play_note(76, 110, 70)");
}

TEST(ChordViewerExample, DrawsTheFirstTracksNotesOfEachBeat)
{
    ScriptedPlugin c("chord-viewer");
    // Notes before the window exists are harmless.
    c.run("emit('beat', {}) emit('note', { track = 0, string = 1, fret = 3 })");
    c.run("open_action()");
    // The note sent before open_action is not drawn: the new diagram holds only its starting fret.
    EXPECT_EQ(c.eval("find('neck').config"), "starting_fret = 1\n");

    // The track 1 note is dropped, since only track 0 is shown.
    c.run("emit('beat', {}) emit('beat.in_measure', { measure = 2, beat_in_measure = 1 })"
          " emit('note', { track = 0, string = 2, fret = 1 })"
          " emit('note', { track = 1, string = 1, fret = 5 })"
          " emit('note', { track = 0, string = 4, fret = 2 })"
          " emit('note', { track = 0, string = 5, fret = 0 })");
    // Dots carry the fret as their number; the open string 5 note appears in the text below but
    // has no dot.
    EXPECT_EQ(c.eval("find('neck').config"), "starting_fret = 1\n"
                                             "[[dot]]\nstring = 2\nfret = 1\nnumber = 1\n"
                                             "[[dot]]\nstring = 4\nfret = 2\nnumber = 2\n");
    EXPECT_EQ(c.eval("find('label').text"), "Measure 2, beat 1: 2/1  4/2  5/0  (string/fret)");

    // A chord high on the neck moves the diagram up; a note beyond its five frets stays in the
    // text, where the diagram skips it.
    c.run("emit('beat', {}) emit('beat.in_measure', { measure = 2, beat_in_measure = 2 })"
          " emit('note', { track = 0, string = 3, fret = 7 })"
          " emit('note', { track = 0, string = 1, fret = 12 })");
    EXPECT_EQ(c.eval("find('neck').config"), "starting_fret = 7\n"
                                             "[[dot]]\nstring = 3\nfret = 7\nnumber = 7\n"
                                             "[[dot]]\nstring = 1\nfret = 12\nnumber = 12\n");

    // A beat with no notes clears the dots, returns the diagram to fret 1 and shows the beat as a
    // rest.
    c.run("emit('beat', {}) emit('beat.in_measure', { measure = 2, beat_in_measure = 3 })");
    EXPECT_EQ(c.eval("find('neck').config"), "starting_fret = 1\n");
    EXPECT_EQ(c.eval("find('label').text"), "Measure 2, beat 3: rest");

    // A stop, even a completed one, resets the text to its initial message.
    c.run("emit('playback.stop', { completed = true })");
    EXPECT_EQ(c.eval("find('label').text"), "No beat played yet");
}

TEST(PracticeLogExample, AddsUpPlayingTimePerScoreAndKeepsItInTheDataFile)
{
    ScriptedPlugin p("practice-log");
    const std::string songA = "{ title = 'Song A', artist = 'Band' }";
    // The file.open payload names the score before any playback starts.
    p.run("emit('file.open', { song = " + songA + " })");
    p.run("clock = 1000 emit('playback.start', { song = " + songA + " })");
    p.run("clock = 1090 emit('playback.stop', { completed = false })");
    // Each stored line holds seconds played, run count, time of the last stop and the title,
    // separated by tabs: 1090 - 1000 = 90 seconds in one run.
    EXPECT_EQ(p.eval("data['practice-log.txt']"), "90\t1\t1090\tSong A - Band\n");

    p.run("clock = 2000 emit('playback.start', { song = " + songA + " })");
    p.run("clock = 2030 emit('playback.stop', { completed = true })");
    // A stop with no run in progress adds neither time nor a run, so Song A ends with 30 + 90 =
    // 120 seconds over 2 runs.
    p.run("emit('playback.stop', { completed = false })");
    // An empty title and artist are stored as "(no title)".
    p.run("clock = 3000 emit('playback.start', { song = { title = '', artist = '' } })");
    p.run("clock = 3200 emit('playback.stop', { completed = true })");
    // A clock set back while playing adds nothing, but the run counts.
    p.run("clock = 4000 emit('playback.start', { song = { title = 'Tab\\there' } })");
    p.run("clock = 3990 emit('playback.stop', { completed = false })");
    EXPECT_EQ(p.eval("data['practice-log.txt']"), "200\t1\t3200\t(no title)\n"
                                                  "120\t2\t2030\tSong A - Band\n"
                                                  "0\t1\t3990\tTab here\n");

    p.run("open_action()");
    // Times are shown as h:mm:ss: 200 s is 0:03:20, and the total of 200 + 120 + 0 = 320 s is
    // 0:05:20.
    EXPECT_EQ(p.eval("find('mono').text"),
              "Score                                          Time  Runs\n"
              "(no title)                                  0:03:20     1\n"
              "Song A - Band                               0:02:00     2\n"
              "Tab here                                    0:00:00     1\n"
              "Total                                       0:05:20");

    // Clearing empties the data file and replaces the table with its empty message.
    p.run("find('button', 'label', 'Clear log').action()");
    EXPECT_EQ(p.eval("data['practice-log.txt']"), "");
    EXPECT_EQ(p.eval("find('mono').text"), "Nothing played yet.");
}

TEST(PracticeLogExample, ReadsTheStoredLogSkippingBrokenLinesAndFitsLongTitles)
{
    // The seeded file holds a valid line, a line with no tab-separated fields, and a valid line
    // with a long multibyte title.
    ScriptedPlugin p("practice-log",
                     "data = { ['practice-log.txt'] = '3725\\t4\\t99\\tOld song\\n"
                     "garbage line\\n"
                     "10\\t1\\t5\\t\\195\\169t\\195\\169 \\195\\169t\\195\\169 "
                     "\\195\\169t\\195\\169 \\195\\169t\\195\\169 \\195\\169t\\195\\169 "
                     "\\195\\169t\\195\\169 \\195\\169t\\195\\169 \\195\\169t\\195\\169 "
                     "\\195\\169t\\195\\169 \\195\\169t\\195\\169 \\195\\169t\\195\\169\\n' }");
    // The title is "été" eleven times: 43 characters, 65 bytes. It is cut to 37 characters
    // and "...", never inside a character.
    p.run("open_action()");
    // The broken line is skipped: 3725 s shows as 1:02:05, and the total of 3725 + 10 = 3735 s is
    // 1:02:15.
    EXPECT_EQ(p.eval("find('mono').text"),
              "Score                                          Time  Runs\n"
              "Old song                                    1:02:05     4\n"
              "\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9 "
              "\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9 "
              "\xC3\xA9t\xC3\xA9 \xC3\xA9..."
              "    0:00:10     1\n"
              "Total                                       1:02:15");
}

// Runs ValidatePlugin on `dir` and returns its status and report.
std::pair<core::Status, std::string> validate(const std::string& dir)
{
    // The report is written to an anonymous temporary file and read back whole; closing the file
    // removes it.
    std::FILE* out = std::tmpfile();
    const core::Status st = ValidatePlugin(dir, out);
    // Flushing and rewinding are both needed before reading, or the buffered report would be
    // missed and reading would start at the end.
    std::fflush(out);
    std::rewind(out);
    std::string text;
    char buf[512];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0)
        text.append(buf, n);
    std::fclose(out);
    return {st, text};
}

// Every shipped example must pass the same check a plugin author runs with --validate-plugin:
// a readable manifest, an entry script whose top level runs without host calls failing, and
// both lifecycle hooks.
TEST(ShippedExamples, EachPassesValidationWithTheFullReport)
{
    // The report must match exactly, including the manifest name and version, not just pass.
    for (const Example& e : kExamples) {
        const std::string dir = exampleDir(e.folder);
        const auto [st, report] = validate(dir);
        EXPECT_TRUE(st.ok()) << e.folder << ": " << st.error().text() << "\n" << report;
        EXPECT_EQ(report, "Validating plugin at: " + dir +
                              "\n\n"
                              "  [1/3] Checking plugin.toml ... OK  (name=\"" +
                              e.name +
                              "\" version=\"1.0\")\n"
                              "  [2/3] Loading main.lua ... OK\n"
                              "  [3/3] Checking plugin.on_init and plugin.on_shutdown ... OK\n")
            << e.folder;
    }
}

// Installing an example folder, as Plugins > Install Plugin… does, makes it a plugin the menus
// list under its manifest name.
TEST(ShippedExamples, EachInstallsFromItsFolder)
{
    // Each test installs into its own temporary plugins folder, so installed copies do not carry
    // between tests.
    TempFolder tmp;
    const std::string pluginDir = (tmp.path() / "plugins").string();
    std::vector<std::string> want;
    for (const Example& e : kExamples) {
        // doInstallDir copies the example folder into pluginDir, as the menu's install does.
        const core::Status st = doInstallDir(exampleDir(e.folder), pluginDir);
        ASSERT_TRUE(st.ok()) << e.folder << ": " << st.error().text();
        want.push_back(e.name);
    }
    std::vector<std::string> names;
    for (const Manifest& m : DiscoverAll(pluginDir))
        names.push_back(m.Name);
    // Listed in the byte order of their folder names.
    EXPECT_EQ(names, (std::vector<std::string>{"Chord Viewer", "Metronome", "Practice Log"}));
}

// Loaded through the manager against the real host services (without a screen), each example
// starts, follows a short playback and opens its window action without a Lua error.
TEST(ShippedExamples, EachRunsAgainstTheRealHost)
{
    TempFolder tmp;
    const std::string pluginDir = (tmp.path() / "plugins").string();
    for (const Example& e : kExamples)
        ASSERT_TRUE(doInstallDir(exampleDir(e.folder), pluginDir).ok()) << e.folder;
    // Preferences are kept in memory and the config folder is placed under the temporary folder.
    core::EventBus bus;
    core::MemoryPreferences prefs;
    HostEnv env;
    env.bus = &bus;
    env.prefs = &prefs;
    env.configDir = (tmp.path() / "config").string();
    // The manager builds each plugin's services from env through hostServicesFactory.
    Manager manager(bus, hostServicesFactory(env), pluginDir);
    auto song = std::make_shared<core::SongInfo>();
    song->Title = "Etude";
    song->TrackNames = {"Guitar"};
    song->TrackTunings = {{64, 59, 55, 50, 45, 40}};
    // Every call hands out the same song, with one six-string track.
    manager.CurrentSongFn = [song] { return song; };

    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // LoadAll is expected to load every installed example; each is checked by its manifest name.
    manager.LoadAll();
    for (const Example& e : kExamples) {
        ASSERT_TRUE(manager.IsLoaded(e.name)) << e.name;
        // The window action runs only when a plugin registered one; an empty Action is skipped.
        if (Action open = manager.PluginOpenFn(e.name))
            open();
    }
    bus.Emit("file.open", core::makeEventData({{"song", core::EventMap{{"title", "Etude"}}}}));
    bus.Emit("playback.start", core::makeEventData({{"title", "Etude"}, {"tempo", 120}}));
    // Four beats of one 4/4 measure, each sending its beat, in-measure, metronome pulse and note
    // events in that order.
    for (int beat = 1; beat <= 4; ++beat) {
        bus.Emit("beat", core::makeEventData({{"beat_number", beat}, {"total_beats", 4}}));
        bus.Emit(
            "beat.in_measure",
            core::makeEventData({{"measure", 1}, {"beat_in_measure", beat}, {"beat_tick", 0}}));
        bus.Emit("beat.metronome_pulse",
                 core::makeEventData(
                     {{"measure", 1}, {"beat", beat}, {"numerator", 4}, {"denominator", 4}}));
        bus.Emit("note", core::makeEventData({{"track", 0}, {"string", 2}, {"fret", beat}}));
    }
    // The stop carries an empty payload, with no completed field.
    bus.Emit("playback.stop", core::makeEventData({}));
    // Shutdown happens while output is still captured, so anything written during shutdown is
    // checked too.
    manager.ShutdownAll();
    // Flushing pushes buffered C stdio output into the capture before it is read.
    std::fflush(stdout);
    std::fflush(stderr);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The run fails if "error" appears on stdout or if "skipping" or "shutdown" appears on stderr.
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
    EXPECT_EQ(log.find("skipping"), std::string::npos) << log;
    EXPECT_EQ(log.find("shutdown"), std::string::npos) << log;
}

} // namespace
} // namespace corvanta::plugin::testing
