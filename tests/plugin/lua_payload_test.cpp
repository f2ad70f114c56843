/*
 * Checks how event payload values reach Lua and how they turn into text. defaultText is tested
 * directly on lists, maps and numbers. The LuaPayload fixture's deliver subscribes a handler that
 * keeps its argument in the global e and emits one note on the host's real bus, and the cases then
 * read e back through eval. The last test builds a harness on NoopServices instead of FakeHost and
 * checks what each plugin function answers.
 */
#include "lua_harness.h"

#include "plugin/lua_payload.h"

#include <gtest/gtest.h>

#include <string>

namespace corvanta::plugin::testing {
namespace {

using core::EventList;
using core::EventMap;
using core::Value;

// Builds one bend point map; its three keys already print in sorted order as position, value,
// vibrato.
EventMap point(int position, int value, int vibrato)
{
    return EventMap{{"position", position}, {"value", value}, {"vibrato", vibrato}};
}

TEST(DefaultText, ListsAndMapsPrintBracketedAndSortedByKey)
{
    // The cases show maps printed as map[...] with keys sorted whatever the insertion order: "s",
    // "b", "a", "n" comes out a, b, n, s. Lists print in brackets separated by spaces. An int64 of
    // -(2^53+1), a value a double cannot hold, prints exactly. Integral doubles print bare (100.0
    // as "100"), and 1e6 switches to an exponent.
    const struct
    {
        Value value;
        const char* text;
    } cases[] = {
        {EventList{point(0, 0, 0), point(60, 100, 1)},
         "[map[position:0 value:0 vibrato:0] map[position:60 value:100 vibrato:1]]"},
        {EventList{}, "[]"},
        {EventList{EventMap{}}, "[map[]]"},
        {EventMap{{"s", "two words"}, {"b", true}, {"a", false}, {"n", -5}},
         "map[a:false b:true n:-5 s:two words]"},
        {EventList{EventMap{{"inner", EventList{point(1, 2, 3)}}, {"m", EventMap{{"k", 1}}}}},
         "[map[inner:[map[position:1 value:2 vibrato:3]] m:map[k:1]]]"},
        {Value(std::int64_t{-9007199254740993}), "-9007199254740993"},
        {Value(1.5), "1.5"},
        {Value(100.0), "100"},
        {Value(123456.0), "123456"},
        {Value(1e6), "1e+06"},
        {Value(-2.5e-7), "-2.5e-07"},
        {Value(0.0001), "0.0001"},
        {Value(0.1), "0.1"},
        {Value(0.0), "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(defaultText(c.value), c.text);
}

class LuaPayload : public ::testing::Test
{
protected:
    // Sends `payload` to a Lua handler that keeps it in the global `e`.
    void deliver(EventMap payload)
    {
        // Every call adds another subscription, so each test calls deliver only once.
        lua.run("plugin.on('note', function(t) e = t end)");
        host.bus.Emit("note", core::makeEventData(std::move(payload)));
    }

    FakeHost host;
    LuaHarness lua{host};
};

TEST_F(LuaPayload, ScalarsKeepTheirKindAndMapsNest)
{
    // name has an embedded zero byte and length 3, and big is 2^40 = 1099511627776, above 32 bits.
    deliver(EventMap{
        {"track", 0},
        {"fret", 12},
        {"big", std::int64_t{1} << 40},
        {"ratio", 0.25},
        {"vibrato", true},
        {"dead_note", false},
        {"name", std::string("a\0b", 3)},
        {"grace_note", EventMap{{"fret", 3}, {"on_beat", false}, {"deep", EventMap{{"x", "y"}}}}},
    });
    // type(e.track) confirms that an integer zero arrives as a number. The last case shows the
    // table has no metatable and nothing at index 1.
    const struct
    {
        const char* expr;
        const char* result;
    } cases[] = {
        {"type(e.track), e.track", "\"number\", 0"},
        {"e.fret, e.big", "12, 1099511627776"},
        {"e.ratio", "0.25"},
        {"e.vibrato, e.dead_note", "true, false"},
        {"#e.name, e.name:byte(2)", "3, 0"},
        {"type(e.grace_note), e.grace_note.fret, e.grace_note.on_beat, e.grace_note.deep.x",
         "\"table\", 3, false, \"y\""},
        {"getmetatable(e), rawget(e, 1)", "nil, nil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lua.eval(std::string("return ") + c.expr), c.result) << c.expr;
}

// A note with a bend: the bend is a table, its list of points arrives as one string.
TEST_F(LuaPayload, BendPointsArriveAsTheirTextForm)
{
    deliver(EventMap{
        {"string", 3},
        {"bend", EventMap{{"type", 1},
                          {"value", 100},
                          {"points", EventList{point(0, 0, 0), point(60, 100, 0)}}}},
        {"tremolo_bar", EventMap{{"type", 6}, {"value", -50}, {"points", EventList{}}}},
    });
    // An empty points list becomes the string "[]", the same as defaultText of an empty list.
    EXPECT_EQ(lua.eval("return type(e.bend), e.bend.type, e.bend.value, type(e.bend.points), "
                       "e.bend.points, e.tremolo_bar.points"),
              "\"table\", 1, 100, \"string\", "
              "\"[map[position:0 value:0 vibrato:0] map[position:60 value:100 vibrato:0]]\", "
              "\"[]\"");
}

TEST_F(LuaPayload, TheTwentySixKeyNotePayloadArrivesWhole)
{
    EventMap note;
    for (const char* k : {"track", "measure", "beat", "string", "fret", "duration", "slap",
                          "stroke_down", "stroke_up", "slide_type", "harmonic", "tremolo_pick"})
        note.emplace(k, 1);
    for (const char* k : {"fade_in", "hammer_on", "pull_off", "vibrato", "palm_mute", "let_ring",
                          "staccato", "tapping", "dead_note", "ghost_note", "tie_origin",
                          "tie_destination", "accentuated_note", "heavy_accentuated_note"})
        note.emplace(k, false);
    // 12 keys set to 1 plus 14 set to false make 26. emplace would silently skip a duplicate, so
    // this check guards the count the Lua loop must reach.
    ASSERT_EQ(note.size(), 26u);
    deliver(note);
    // Counts with pairs because # measures only the array part and gives 0 for a table keyed by
    // strings.
    EXPECT_EQ(lua.eval("local n = 0; for _ in pairs(e) do n = n + 1 end; return n"), "26");
}

// Validation runs the plugin against the do-nothing host: every function works and answers
// with its zero value.
TEST(LuaValidationHost, EveryFunctionAnswersWithItsZeroValue)
{
    NoopServices api;
    LuaHarness lua(api);
    // Calls that report a status answer true, and calls that hand back an id, a sample or a time
    // answer 0.
    const struct
    {
        const char* expr;
        const char* result;
    } cases[] = {
        {"type(plugin.new_label('x')), type(plugin.new_button('b', print)), "
         "type(plugin.new_entry('e')), type(plugin.new_slider(0, 1, 1, 0)), "
         "type(plugin.new_select({'a'})), type(plugin.new_mono_label('m')), "
         "type(plugin.new_vbox()), type(plugin.new_hbox()), type(plugin.new_neck_diagram('x'))",
         "\"userdata\", \"userdata\", \"userdata\", \"userdata\", \"userdata\", \"userdata\", "
         "\"userdata\", \"userdata\", \"userdata\""},
        {"plugin.current_song()", "nil"},
        {"plugin.get_pref('k'), plugin.read_data('f'), plugin.data_dir(), plugin.plugin_dir()",
         "\"\", \"\", \"\", \"\""},
        {"plugin.write_data('f', 'x'), plugin.load_soundfont('a'), plugin.open_file('s'), "
         "plugin.update_neck_diagram(plugin.new_label('x'), 'c')",
         "true, true, true, true"},
        {"plugin.on('beat', print), plugin.start_timer(10, print), plugin.start_metronome(1, 1), "
         "plugin.start_wav_metronome(1, 1, 1), plugin.load_wav('a'), plugin.now_unix()",
         "0, 0, 0, 0, 0, 0"},
    };
    // Each failing case streams its expression into the report, so the message names which call
    // differed.
    for (const auto& c : cases)
        EXPECT_EQ(lua.eval(std::string("return ") + c.expr), c.result) << c.expr;

    // Widgets that hold nothing still pass the checks, so a script using them validates.
    EXPECT_EQ(lua.eval(R"(
        local w = plugin.new_window("t")
        local l = plugin.new_label("x")
        plugin.window_set_content(w, plugin.new_vbox(l, plugin.new_label("y")))
        plugin.set_label_text(l, "z")
        plugin.window_on_closed(w, print)
        plugin.window_show(w); plugin.window_hide(w); plugin.window_close(w)
        plugin.off("beat", 1); plugin.set_pref("a", "b"); plugin.stop_timer(1)
        plugin.play_note(60); plugin.play_note_at(60); plugin.play_wav(1)
        plugin.stop_all_notes(); plugin.stop_metronome(1)
        plugin.add_toolbar_item("x", print)
        return "done"
    )"),
              "\"done\"");
}

} // namespace
} // namespace corvanta::plugin::testing
