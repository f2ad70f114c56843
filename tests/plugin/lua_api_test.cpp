/*
 * Tests the Lua-facing plugin table against a FakeHost whose gmock expectations check each host
 * call that a Lua chunk makes. LuaHarness runs chunks either with run or with eval, and eval
 * returns the chunk's results joined by ", " with strings quoted, or "error: " followed by the
 * message. Errors carry the chunk name and line as "test:1:". The tests cover the table's shape,
 * argument checking, default values and number conversion, the nil-and-message form of failures,
 * and how widgets, windows and callbacks pass between Lua and the host. gtest builds a new fixture
 * for every test, so each test gets a new host and interpreter.
 */
#include "lua_harness.h"

#include "core/event_bus.h"
#include "plugin/lua_api.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace corvanta::plugin::testing {
namespace {

using ::testing::_;
using ::testing::DoubleEq;
using ::testing::ElementsAre;
using ::testing::Return;
using ::testing::UnorderedElementsAre;

// host is declared before lua, so it is already constructed when the harness is built with a
// reference to it.
class LuaApi : public ::testing::Test
{
protected:
    FakeHost host;
    LuaHarness lua{host};
};

// Every value in plugin must be a function, and the sorted key list and the count of 40 must match
// exactly, so adding or renaming a function means updating this expected text.
TEST_F(LuaApi, PluginTableHoldsTheFortyFunctionsAndNoMetatable)
{
    // pairs visits keys in no fixed order; sorting makes the joined list stable.
    const std::string names = lua.eval(R"(
        local names = {}
        for k, v in pairs(plugin) do
            if type(v) ~= "function" then error("not a function: " .. k) end
            names[#names + 1] = k
        end
        table.sort(names)
        return #names, table.concat(names, " "), getmetatable(plugin) == nil
    )");
    EXPECT_EQ(names,
              "40, \"add_toolbar_item current_song data_dir get_pref load_soundfont load_wav "
              "new_button new_entry new_hbox new_label new_mono_label new_neck_diagram "
              "new_select new_slider new_vbox new_window now_unix off on open_file play_note "
              "play_note_at play_wav plugin_dir read_data set_label_text set_pref "
              "start_metronome start_timer start_wav_metronome stop_all_notes stop_metronome "
              "stop_timer update_neck_diagram window_close window_hide window_on_closed "
              "window_set_content window_show write_data\", true");
}

// Widgets and windows have no metatable, and each is equal only to itself, so a widget never
// compares equal to a window.
TEST_F(LuaApi, WidgetsAndWindowsAreBareUserData)
{
    EXPECT_EQ(lua.eval(R"(
        local w = plugin.new_label("x")
        local win = plugin.new_window("t")
        return type(w), type(win), getmetatable(w), getmetatable(win), w == w, w == win
    )"),
              "\"userdata\", \"userdata\", nil, nil, true, false");
    // No fields or methods: indexing one is the interpreter's error.
    EXPECT_THAT(lua.eval("return plugin.new_label('x').text"),
                ::testing::StartsWith("error: test:1: attempt to index"));
}

// Wrong argument types: the interpreter's standard errors, and this API's own texts for values
// that are user data but not the right kind. Both arguments' types are checked before the held
// value is examined.
TEST_F(LuaApi, ArgumentErrorsNameTheArgumentAndWhatWasExpected)
{
    const struct
    {
        const char* call;
        const char* error;
    } cases[] = {
        {"plugin.on('beat', 'f')", "bad argument #2 to 'on' (function expected, got string)"},
        {"plugin.on(nil, function() end)", "bad argument #1 to 'on' (string expected, got nil)"},
        {"plugin.off('beat', 'x')", "bad argument #2 to 'off' (number expected, got string)"},
        {"plugin.add_toolbar_item('x')",
         "bad argument #2 to 'add_toolbar_item' (function expected, got no value)"},
        {"plugin.new_button('x', nil)",
         "bad argument #2 to 'new_button' (function expected, got nil)"},
        {"plugin.new_label({})", "bad argument #1 to 'new_label' (string expected, got table)"},
        {"plugin.new_slider(0, 10, 1)",
         "bad argument #4 to 'new_slider' (number expected, got no value)"},
        {"plugin.new_select('a', print)",
         "bad argument #1 to 'new_select' (table expected, got string)"},
        {"plugin.play_note('loud')",
         "bad argument #1 to 'play_note' (number expected, got string)"},
        {"plugin.play_note(60, true)",
         "bad argument #2 to 'play_note' (number expected, got boolean)"},
        {"plugin.play_wav(1, 'x')", "bad argument #2 to 'play_wav' (number expected, got string)"},
        {"plugin.start_timer(100)",
         "bad argument #2 to 'start_timer' (function expected, got no value)"},
        {"plugin.start_metronome(120)",
         "bad argument #2 to 'start_metronome' (number expected, got no value)"},
        {"plugin.window_show('w')",
         "bad argument #1 to 'window_show' (userdata expected, got string)"},
        {"plugin.window_show(plugin.new_label('x'))",
         "bad argument #1 to 'window_show' (expected a window created by plugin.new_window)"},
        {"plugin.window_hide(plugin.new_button('x', print))",
         "bad argument #1 to 'window_hide' (expected a window created by plugin.new_window)"},
        {"plugin.window_close(newproxy())",
         "bad argument #1 to 'window_close' (expected a window created by plugin.new_window)"},
        {"plugin.window_show(newproxy(true))",
         "bad argument #1 to 'window_show' (expected a window created by plugin.new_window)"},
        {"plugin.window_set_content(plugin.new_window('t'), plugin.new_window('u'))",
         "bad argument #2 to 'window_set_content' (expected a widget created by plugin.new_*)"},
        {"plugin.window_set_content(plugin.new_label('x'), plugin.new_label('y'))",
         "bad argument #1 to 'window_set_content' (expected a window created by "
         "plugin.new_window)"},
        {"plugin.window_set_content(plugin.new_label('x'), 'y')",
         "bad argument #2 to 'window_set_content' (userdata expected, got string)"},
        {"plugin.window_on_closed(plugin.new_label('x'), function() end)",
         "bad argument #1 to 'window_on_closed' (expected a window created by plugin.new_window)"},
        {"plugin.window_on_closed(plugin.new_label('x'), nil)",
         "bad argument #2 to 'window_on_closed' (function expected, got nil)"},
        {"plugin.set_label_text(plugin.new_window('t'), 'x')",
         "bad argument #1 to 'set_label_text' (expected a widget created by plugin.new_label)"},
        {"plugin.set_label_text(newproxy(), 'x')",
         "bad argument #1 to 'set_label_text' (expected a widget created by plugin.new_label)"},
        {"plugin.set_label_text(plugin.new_window('t'))",
         "bad argument #2 to 'set_label_text' (string expected, got no value)"},
        {"plugin.update_neck_diagram(plugin.new_window('t'), 'x')",
         "bad argument #1 to 'update_neck_diagram' (expected a widget created by "
         "plugin.new_neck_diagram)"},
        {"plugin.update_neck_diagram(1, 'x')",
         "bad argument #1 to 'update_neck_diagram' (userdata expected, got number)"},
    };
    // newproxy() makes a bare userdata and newproxy(true) one with a metatable; neither counts as
    // a window or widget, so user data is told apart by kind, not just by type.
    for (const auto& c : cases)
        EXPECT_EQ(lua.eval(c.call), std::string("error: test:1: ") + c.error) << c.call;
}

// pcall catches the argument error as a false result, and the next eval on the same interpreter
// still runs normally.
TEST_F(LuaApi, AnArgumentErrorAbortsOnlyUnprotectedCode)
{
    EXPECT_EQ(lua.eval("local ok, err = pcall(plugin.window_show, 1); return ok, err ~= nil"),
              "false, true");
    EXPECT_EQ(lua.eval("return 'still running'"), "\"still running\"");
}

// Lua's string checks accept numbers and convert them, so 3 arrives as "3" and 10 as "10".
TEST_F(LuaApi, StringArgumentsTakeNumbersInTheirStringForm)
{
    EXPECT_CALL(host, SetPref("volume", "3"));
    EXPECT_CALL(host, GetPref("10")).WillOnce(Return("ten"));
    EXPECT_EQ(lua.eval("plugin.set_pref('volume', 3); return plugin.get_pref(10)"), "\"ten\"");
}

// In the chunk, '\0' is Lua's escape for a zero byte, so three bytes are written, and the two
// bytes read back give a length of 2 rather than stopping at the zero.
TEST_F(LuaApi, StringsKeepEmbeddedZeroBytes)
{
    EXPECT_CALL(host, WriteData("a.bin", std::string("x\0y", 3)));
    EXPECT_CALL(host, ReadData("a.bin")).WillOnce(Return(std::string("\0z", 2)));
    EXPECT_EQ(lua.eval("plugin.write_data('a.bin', 'x\\0y'); return #plugin.read_data('a.bin')"),
              "2");
}

TEST_F(LuaApi, PlayNoteDefaultsAndTruncation)
{
    const struct
    {
        const char* call;
        int note;
        double velocity;
        std::int64_t duration;
    } cases[] = {
        {"plugin.play_note(60)", 60, 100.0 / 127, 500},
        {"plugin.play_note(60, nil, 250)", 60, 100.0 / 127, 250},
        {"plugin.play_note(64, 127, 1000)", 64, 1.0, 1000},
        {"plugin.play_note(61.9, 64.7, 99.9)", 61, 64.0 / 127, 99},
        {"plugin.play_note(-1.5, 0)", -1, 0.0, 500},
        {"plugin.play_note('62')", 62, 100.0 / 127, 500},
    };
    for (const auto& c : cases) {
        // Verifying and clearing after each case checks that case's call on its own, so a later
        // call cannot satisfy an earlier expectation.
        EXPECT_CALL(host, PlayNote(c.note, DoubleEq(c.velocity), c.duration));
        lua.run(c.call);
        ::testing::Mock::VerifyAndClearExpectations(&host);
    }
}

// The fourth argument is the delay, which defaults to 0; nil in the middle takes the same defaults
// as play_note.
TEST_F(LuaApi, PlayNoteAtPassesTheDelayWithTheSameDefaults)
{
    EXPECT_CALL(host, PlayNoteAt(60, DoubleEq(100.0 / 127), 500, 0));
    EXPECT_CALL(host, PlayNoteAt(60, DoubleEq(100.0 / 127), 500, 1000));
    EXPECT_CALL(host, PlayNoteAt(67, DoubleEq(90.0 / 127), 200, 30));
    lua.run("plugin.play_note_at(60); plugin.play_note_at(60, nil, nil, 1000)");
    lua.run("plugin.play_note_at(67, 90, 200, 30)");
}

// Arguments left out of start_metronome arrive as 84, 76, 100/127 and 70. start_wav_metronome
// fills in 0.0, 0.0 and 1.0, and play_wav fills in 1.0 and 0.0. The host's return values come back
// as the ids 1 to 4.
TEST_F(LuaApi, MetronomeAndWavDefaultsAreFilledInHere)
{
    // Zero bpm and beats are passed on as given: the host applies its fallbacks.
    EXPECT_CALL(host, StartMetronome(0, 0, 84, 76, DoubleEq(100.0 / 127), 70)).WillOnce(Return(1));
    // A velocity of 0 arrives as 0.0, so the fifth argument is scaled by 127 in the same way as
    // play_note's.
    EXPECT_CALL(host, StartMetronome(90, 3, 80, 70, DoubleEq(0.0), 40)).WillOnce(Return(2));
    EXPECT_CALL(host, StartWAVMetronome(100, 4, 7, 0.0, 0.0, 1.0)).WillOnce(Return(3));
    EXPECT_CALL(host, StartWAVMetronome(100, 4, 7, 2.5, -1.0, 0.5)).WillOnce(Return(4));
    EXPECT_CALL(host, PlayWAV(7, 1.0, 0.0));
    EXPECT_CALL(host, PlayWAV(7, 0.25, -12.0));
    EXPECT_EQ(lua.eval("return plugin.start_metronome(0, 0), "
                       "plugin.start_metronome(90, 3, 80, 70, 0, 40), "
                       "plugin.start_wav_metronome(100, 4, 7), "
                       "plugin.start_wav_metronome(100, 4, 7, 2.5, -1, 0.5)"),
              "1, 2, 3, 4");
    lua.run("plugin.play_wav(7); plugin.play_wav(7, 0.25, -12)");
}

// Values beyond the range clamp to it: 1e300 gives the int64 maximum, -1/0 (minus infinity) gives
// the minimum, and NaN gives 0. A note of 1e12 becomes the int maximum, and the duration default
// still applies.
TEST_F(LuaApi, IntegersSaturateInsteadOfOverflowing)
{
    EXPECT_CALL(host, StopTimer(std::numeric_limits<std::int64_t>::max()));
    EXPECT_CALL(host, StopTimer(std::numeric_limits<std::int64_t>::min()));
    EXPECT_CALL(host, StopTimer(0)); // not a number
    EXPECT_CALL(host, PlayNote(std::numeric_limits<int>::max(), _, 500));
    lua.run("plugin.stop_timer(1e300); plugin.stop_timer(-1/0); plugin.stop_timer(0/0)");
    lua.run("plugin.play_note(1e12)");
}

// 250.8 is cut to 250 for the host, and the ids and times the host returns come back as plain Lua
// integers, shown without a decimal point.
TEST_F(LuaApi, IdsAndTimesAreReturnedAsNumbers)
{
    EXPECT_CALL(host, StartTimer(250, _)).WillOnce(Return(1));
    EXPECT_CALL(host, StopTimer(1));
    EXPECT_CALL(host, StopMetronome(2));
    EXPECT_CALL(host, NowUnix()).WillOnce(Return(1765843200));
    EXPECT_CALL(host, PluginDir()).WillOnce(Return("/p/metro"));
    EXPECT_CALL(host, DataDir()).WillOnce(Return("/c/corvanta/plugin-data/Metro"));
    EXPECT_EQ(lua.eval("local id = plugin.start_timer(250.8, function() end); "
                       "plugin.stop_timer(id); plugin.stop_metronome(2); "
                       "return id, plugin.now_unix(), plugin.plugin_dir(), plugin.data_dir()"),
              "1, 1765843200, \"/p/metro\", \"/c/corvanta/plugin-data/Metro\"");
}

// Operations that can fail give true, or nil and the error's text; they never raise.
TEST_F(LuaApi, FailuresComeBackAsNilAndMessage)
{
    // An empty Status means success and shows as true; a value such as load_wav's id 3 is returned
    // as it is.
    EXPECT_CALL(host, WriteData("ok.txt", "x")).WillOnce(Return(core::Status{}));
    EXPECT_CALL(host, WriteData("../x", "x"))
        .WillOnce(Return(core::Error("write_data: name \"../x\" leaves the data folder")));
    EXPECT_CALL(host, LoadSoundfont("a.sf2")).WillOnce(Return(core::Error("load a.sf2: missing")));
    EXPECT_CALL(host, LoadWAV("click.wav")).WillOnce(Return(std::int64_t{3}));
    EXPECT_CALL(host, LoadWAV("bad.wav")).WillOnce(Return(core::Error("wav: not RIFF")));
    EXPECT_CALL(host, OpenFile("song.gp5")).WillOnce(Return(core::Status{}));
    EXPECT_CALL(host, OpenFile("x.gp5"))
        .WillOnce(Return(core::Error("open_file: not supported by this host")));
    EXPECT_CALL(host, ReadData("gone.txt")).WillOnce(Return(std::string()));
    EXPECT_CALL(host, ReadData("dir")).WillOnce(Return(core::Error("read dir: is a directory")));

    const struct
    {
        const char* call;
        const char* result;
    } cases[] = {
        {"plugin.write_data('ok.txt', 'x')", "true"},
        {"plugin.write_data('../x', 'x')",
         "nil, \"write_data: name \"../x\" leaves the data folder\""},
        {"plugin.load_soundfont('a.sf2')", "nil, \"load a.sf2: missing\""},
        {"plugin.load_wav('click.wav')", "3"},
        {"plugin.load_wav('bad.wav')", "nil, \"wav: not RIFF\""},
        {"plugin.open_file('song.gp5')", "true"},
        {"plugin.open_file('x.gp5')", "nil, \"open_file: not supported by this host\""},
        // A missing file reads as the empty string, with no second result.
        {"plugin.read_data('gone.txt')", "\"\""},
        {"plugin.read_data('dir')", "nil, \"read dir: is a directory\""},
    };
    // Putting "return " in front lets eval show every result of the call, including a second
    // result.
    for (const auto& c : cases)
        EXPECT_EQ(lua.eval(std::string("return ") + c.call), c.result) << c.call;
}

// update_neck_diagram rejects windows itself but passes any widget to the host, which here checks
// the kind. So a label gets nil and the host's message, while a real neck diagram gets true.
TEST_F(LuaApi, NeckDiagramResultsAndTheNotANeckDiagramError)
{
    EXPECT_CALL(host, NewNeckDiagram("bad"))
        .WillOnce(Return(core::Error("neck diagram: parse error")));
    EXPECT_CALL(host, NewNeckDiagram("frets = 4")); // the default: a neck diagram
    EXPECT_CALL(host, UpdateNeckDiagram(_, "frets = 5"))
        .WillOnce([](const WidgetPtr& w, const std::string&) -> core::Status {
            if (w->Kind() != WidgetKind::NeckDiagram)
                return core::Error("update_neck_diagram: widget is not a neck diagram");
            return {};
        })
        .WillOnce(Return(core::Status{}));
    EXPECT_EQ(lua.eval("return plugin.new_neck_diagram('bad')"),
              "nil, \"neck diagram: parse error\"");
    EXPECT_EQ(lua.eval("return plugin.update_neck_diagram(plugin.new_label('x'), 'frets = 5')"),
              "nil, \"update_neck_diagram: widget is not a neck diagram\"");
    EXPECT_EQ(lua.eval("local n = plugin.new_neck_diagram('frets = 4'); "
                       "return type(n), plugin.update_neck_diagram(n, 'frets = 5')"),
              "\"userdata\", true");
}

// Only widget user data is kept as a box child, in argument order. Strings, nil, windows, proxies,
// tables and numbers are dropped without error, and a nil in the middle does not stop the scan, so
// b after nil is still kept.
TEST_F(LuaApi, BoxesKeepOnlyWidgetArgumentsInOrder)
{
    std::vector<WidgetPtr> vbox, hbox, empty;
    EXPECT_CALL(host, NewVBox(_))
        .WillOnce([&](std::vector<WidgetPtr> c) {
            vbox = c;
            return std::make_shared<FakeWidget>(WidgetKind::VBox);
        })
        .WillOnce([&](std::vector<WidgetPtr> c) {
            empty = c;
            return std::make_shared<FakeWidget>(WidgetKind::VBox);
        });
    EXPECT_CALL(host, NewHBox(_)).WillOnce([&](std::vector<WidgetPtr> c) {
        hbox = c;
        return std::make_shared<FakeWidget>(WidgetKind::HBox);
    });
    lua.run(R"(
        local a, b = plugin.new_label("a"), plugin.new_button("b", function() end)
        local win = plugin.new_window("w")
        plugin.new_vbox(a, "text", nil, b)
        plugin.new_vbox()
        plugin.new_hbox(b, win, newproxy(), newproxy(true), {}, 5, a)
    )");
    // The sizes are asserted first, so the indexing below stays within the vectors.
    ASSERT_EQ(vbox.size(), 2u);
    EXPECT_EQ(fake(vbox[0])->text, "a");
    EXPECT_EQ(fake(vbox[1])->text, "b");
    EXPECT_TRUE(empty.empty());
    ASSERT_EQ(hbox.size(), 2u);
    EXPECT_EQ(fake(hbox[0])->text, "b");
    EXPECT_EQ(fake(hbox[1])->text, "a");
}

// host.windows lists windows in creation order, so index 0 is "Metronome".
TEST_F(LuaApi, WindowFunctionsReachTheWindowTheyAreGiven)
{
    lua.run(R"(
        win = plugin.new_window("Metronome")
        other = plugin.new_window("Other")
        label = plugin.new_label("120 bpm")
    )");
    ASSERT_EQ(host.windows.size(), 2u);
    auto& win = *host.windows[0];
    ::testing::InSequence order;
    EXPECT_CALL(win, SetContent(_)).WillOnce([](WidgetPtr w) {
        ASSERT_TRUE(w);
        EXPECT_EQ(fake(w)->text, "120 bpm");
    });
    EXPECT_CALL(win, Show());
    EXPECT_CALL(win, SetOnClosed(_));
    EXPECT_CALL(win, Hide());
    EXPECT_CALL(win, Close());
    // The other window must receive no call, which shows that each function acts on the window it
    // is given.
    EXPECT_CALL(*host.windows[1], Show()).Times(0);
    lua.run(R"(
        plugin.window_set_content(win, label)
        plugin.window_show(win)
        plugin.window_on_closed(win, function() end)
        plugin.window_hide(win)
        plugin.window_close(win)
    )");
}

// Any widget, not only a label, is passed through here; only windows are rejected earlier, and the
// host decides what to do with a non-label.
TEST_F(LuaApi, SetLabelTextPassesAnyWidgetToTheHostWhichIgnoresNonLabels)
{
    EXPECT_CALL(host, SetLabelText(_, "tick")).WillOnce([](const WidgetPtr& w, const std::string&) {
        EXPECT_EQ(w->Kind(), WidgetKind::MonoLabel);
    });
    EXPECT_CALL(host, SetLabelText(_, "pressed"))
        .WillOnce([](const WidgetPtr& w, const std::string&) {
            EXPECT_EQ(w->Kind(), WidgetKind::Button);
        });
    EXPECT_EQ(lua.eval("plugin.set_label_text(plugin.new_mono_label('x'), 'tick'); "
                       "plugin.set_label_text(plugin.new_button('b', print), 'pressed'); "
                       "return 'ok'"),
              "\"ok\"");
}

// With no song the result is nil. With a song, eight keys are exposed, and tracks holds the track
// names only.
TEST_F(LuaApi, CurrentSongIsNilWithoutASongAndAFreshTableWithOne)
{
    EXPECT_CALL(host, CurrentSong()).WillOnce(Return(nullptr));
    EXPECT_EQ(lua.eval("return plugin.current_song()"), "nil");

    auto song = std::make_shared<core::SongInfo>();
    song->Title = "Song";
    song->Artist = "Band";
    song->Album = "LP";
    song->Subtitle = "live";
    song->Tempo = 96;
    song->TimeSignature = "3/4";
    song->KeySignature = "G";
    song->TrackNames = {"Lead", "Bass"};
    song->TrackTunings = {{64, 59, 55, 50, 45, 40}, {43, 38, 33, 28}};
    // The song is asked for twice in the chunk, so the expectation must repeat.
    EXPECT_CALL(host, CurrentSong()).WillRepeatedly(Return(song));
    // Changing s.title does not affect the next current_song() result, which shows that each call
    // builds a new table.
    EXPECT_EQ(lua.eval(R"(
        local s = plugin.current_song()
        local keys = {}
        for k in pairs(s) do keys[#keys + 1] = k end
        table.sort(keys)
        s.title = "changed"
        return table.concat(keys, " "), plugin.current_song().title, s.artist, s.album,
            s.subtitle, s.tempo, s.time_signature, s.key_signature, #s.tracks, s.tracks[1],
            s.tracks[2]
    )"),
              "\"album artist key_signature subtitle tempo time_signature title tracks\", "
              "\"Song\", \"Band\", \"LP\", \"live\", 96, \"3/4\", \"G\", 2, \"Lead\", \"Bass\"");
}

// Only string values count as options: the sequence part comes first in order, then string values
// under other keys in no fixed order. {1, 2} therefore gives no options, and [10] = "ten" lies
// outside the sequence 1..4, so it comes in the unordered part.
TEST_F(LuaApi, SelectOptionsAreTheStringValuesSequenceFirst)
{
    std::vector<std::vector<std::string>> seen;
    EXPECT_CALL(host, NewSelect(_, _))
        .Times(3)
        .WillRepeatedly([&](std::vector<std::string> options, TextCallback) {
            seen.push_back(options);
            return std::make_shared<FakeWidget>(WidgetKind::Select);
        });
    lua.run(R"(
        plugin.new_select({"a", "b"}, function() end)
        plugin.new_select({1, 2}, function() end)
        plugin.new_select({"x", 5, "y", true, key = "k", [10] = "ten", [20] = 20})
    )");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_THAT(seen[0], ElementsAre("a", "b"));
    EXPECT_TRUE(seen[1].empty());
    ASSERT_EQ(seen[2].size(), 4u);
    EXPECT_THAT(std::vector<std::string>(seen[2].begin(), seen[2].begin() + 2),
                ElementsAre("x", "y"));
    EXPECT_THAT(std::vector<std::string>(seen[2].begin() + 2, seen[2].end()),
                UnorderedElementsAre("k", "ten"));
}

// Widget callbacks get their arguments; an optional callback that is not a function is a
// callback that does nothing, never an error.
TEST_F(LuaApi, WidgetCallbacksReceiveTheirValues)
{
    // The button callback is called with no arguments, so select("#", ...) gives 0. quiet gets 42
    // and quiet2 gets no callback at all.
    lua.run(R"(
        got = {}
        entry = plugin.new_entry("name", function(t) got[#got + 1] = "entry " .. t end)
        slider = plugin.new_slider(0, 10, 1, 5, function(v) got[#got + 1] = "slider " .. v end)
        sel = plugin.new_select({"a"}, function(o) got[#got + 1] = "select " .. o end)
        button = plugin.new_button("go", function(...) got[#got + 1] = "button " .. select("#", ...) end)
        quiet = plugin.new_entry("quiet", 42)
        quiet2 = plugin.new_slider(0, 1, 0.1, 0)
    )");
    // host.first returns the first built widget of the given kind, or null, which the assert below
    // checks.
    const auto entry = host.first(WidgetKind::Entry);
    const auto slider = host.first(WidgetKind::Slider);
    const auto select = host.first(WidgetKind::Select);
    const auto button = host.first(WidgetKind::Button);
    ASSERT_TRUE(entry && slider && select && button);
    entry->onText("abc");
    slider->onNumber(7.5);
    select->onText("a");
    button->action();
    // The second entry and slider were given no function.
    ASSERT_EQ(host.built.size(), 6u);
    // host.built keeps creation order: entry, slider, select, button, then quiet at 4 and quiet2
    // at 5. Their callbacks are set even though Lua gave no function.
    ASSERT_TRUE(host.built[4]->onText && host.built[5]->onNumber);
    host.built[4]->onText("ignored");
    host.built[5]->onNumber(1);
    // Calls to the callbacks that do nothing add nothing to got, so only the four real callbacks
    // appear.
    EXPECT_EQ(lua.eval("return table.concat(got, ', ')"),
              "\"entry abc, slider 7.5, select a, button 0\"");
}

} // namespace
} // namespace corvanta::plugin::testing
