/*
 * Checks the payload builders against exact key sets and values: the beat.in_measure and note
 * maps, the nested maps for optional effects, and the run events. kindOf and kinds reduce a
 * payload to key-to-kind pairs, so one comparison catches a missing key, an extra key or a value
 * of the wrong type. Zero-based measure and beat indices passed to the builders come out counted
 * from one, while counters and tempos pass through unchanged.
 */
#include "playback/payloads.h"

#include "playback/song_builder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace corvanta;
using namespace corvanta::playback;
using namespace corvanta::playback::testing;

namespace {

enum class Kind { Int, Bool, String, Map, List };

// The checks run in order, and any value that is not an int, bool, string or map is reported as
// List.
Kind kindOf(const core::Value& v)
{
    if (v.isInt())
        return Kind::Int;
    if (v.isBool())
        return Kind::Bool;
    if (v.isString())
        return Kind::String;
    if (v.isMap())
        return Kind::Map;
    return Kind::List;
}

// Comparing two std::maps compares keys and kinds together, so a renamed key fails just as a wrong
// type does.
std::map<std::string, Kind> kinds(const core::EventMap& m)
{
    std::map<std::string, Kind> out;
    for (const auto& [k, v] : m)
        out.emplace(k, kindOf(v));
    return out;
}

// The fourteen keys of a beat.in_measure payload for a beat without a tremolo bar.
const std::map<std::string, Kind> kBeatInMeasureKinds = {
    {"duration", Kind::Int},     {"fade_in", Kind::Bool},           {"slap", Kind::Int},
    {"stroke_down", Kind::Int},  {"stroke_up", Kind::Int},          {"pick_stroke", Kind::Int},
    {"measure", Kind::Int},      {"beat_in_measure", Kind::Int},    {"beat_tick", Kind::Int},
    {"numerator", Kind::Int},    {"denominator", Kind::Int},        {"repeat_open", Kind::Bool},
    {"repeat_close", Kind::Int}, {"repeat_alternative", Kind::Int},
};

// The twenty-six scalar keys of a note with no optional effects; each effect adds one nested map
// on top of these.
const std::map<std::string, Kind> kNoteKinds = {
    {"track", Kind::Int},
    {"measure", Kind::Int},
    {"beat", Kind::Int},
    {"string", Kind::Int},
    {"fret", Kind::Int},
    {"duration", Kind::Int},
    {"fade_in", Kind::Bool},
    {"slap", Kind::Int},
    {"stroke_down", Kind::Int},
    {"stroke_up", Kind::Int},
    {"hammer_on", Kind::Bool},
    {"pull_off", Kind::Bool},
    {"slide_type", Kind::Int},
    {"vibrato", Kind::Bool},
    {"harmonic", Kind::Int},
    {"palm_mute", Kind::Bool},
    {"let_ring", Kind::Bool},
    {"staccato", Kind::Bool},
    {"tapping", Kind::Bool},
    {"dead_note", Kind::Bool},
    {"ghost_note", Kind::Bool},
    {"tie_origin", Kind::Bool},
    {"tie_destination", Kind::Bool},
    {"tremolo_pick", Kind::Int},
    {"accentuated_note", Kind::Bool},
    {"heavy_accentuated_note", Kind::Bool},
};

// Type 1, value 50 and three points, each given as position, value and vibrato, as the check on
// points[1] shows.
song::BendEnvelope curve()
{
    return song::BendEnvelope{1, 50, {{0, 0, 0}, {30, 100, 2}, {60, 50, 0}}};
}

} // namespace

TEST(Payloads, BeatInMeasureHasFourteenKeysAndTheTremoloBarAsFifteenth)
{
    // The stored 0/-2 signature is expected back as numerator 4 and denominator 4.
    song::MeasureData m = measure(0, -2, {beat(960), beat(0)});
    m.RepeatOpen = true;
    m.RepeatClose = 3;
    m.RepeatAlternative = 6;
    m.Beats[1].Slap = 2;
    m.Beats[1].PickStroke = 1;
    m.Beats[1].StrokeDown = 30;

    // Measure index 4 and beat index 1 become measure 5 and beat_in_measure 2; beat_tick is the
    // 960 passed in.
    const core::EventData plain = beatInMeasurePayload(m, 4, 1, 960);
    EXPECT_EQ(plain->size(), 14u);
    EXPECT_EQ(kinds(*plain), kBeatInMeasureKinds);
    // The stored duration of 0 is reported as it is, not replaced by a quarter's length.
    const core::EventMap expected = {
        {"duration", 0},     {"fade_in", false},        {"slap", 2},        {"stroke_down", 30},
        {"stroke_up", 0},    {"pick_stroke", 1},        {"measure", 5},     {"beat_in_measure", 2},
        {"beat_tick", 960},  {"numerator", 4},          {"denominator", 4}, {"repeat_open", true},
        {"repeat_close", 3}, {"repeat_alternative", 6},
    };
    EXPECT_EQ(*plain, expected);

    // A tremolo bar adds one key, a nested map, which gives the fifteenth.
    m.Beats[1].TremoloBar = curve();
    const core::EventData whammy = beatInMeasurePayload(m, 4, 1, 960);
    EXPECT_EQ(whammy->size(), 15u);
    const core::EventMap& bar = whammy->at("tremolo_bar").asMap();
    EXPECT_EQ(bar.at("type").asInt(), 1);
    EXPECT_EQ(bar.at("value").asInt(), 50);
    const core::EventList& points = bar.at("points").asList();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1], (core::EventMap{{"position", 30}, {"value", 100}, {"vibrato", 2}}));
}

TEST(Payloads, PlainNoteHasTwentySixScalarKeys)
{
    song::BeatData b = beat(480, {7});
    b.FadeIn = true;
    b.PickStroke = 2; // belongs to beat.in_measure only
    b.Notes[0].String = 3;
    b.Notes[0].HammerOn = true;
    b.Notes[0].Harmonic = 2;
    // Track 0 stays 0, while measure and beat indices 0 are reported as 1.
    const core::EventData d = notePayload(0, 0, 0, b, b.Notes[0]);
    EXPECT_EQ(d->size(), 26u);
    EXPECT_EQ(kinds(*d), kNoteKinds);
    EXPECT_EQ(d->at("track").asInt(), 0);
    EXPECT_EQ(d->at("measure").asInt(), 1);
    EXPECT_EQ(d->at("beat").asInt(), 1);
    EXPECT_EQ(d->at("string").asInt(), 3);
    EXPECT_EQ(d->at("fret").asInt(), 7);
    EXPECT_EQ(d->at("duration").asInt(), 480);
    EXPECT_TRUE(d->at("fade_in").asBool());
    EXPECT_TRUE(d->at("hammer_on").asBool());
    EXPECT_EQ(d->at("harmonic").asInt(), 2);
    // The beat's pick stroke never reaches the note payload.
    EXPECT_EQ(d->count("pick_stroke"), 0u);
}

TEST(Payloads, NoteCarriesItsOptionalEffectsAsMaps)
{
    song::BeatData b = beat(960, {5});
    b.TremoloBar = curve();
    song::NoteData& n = b.Notes[0];
    n.Bend = song::BendEnvelope{6, 100, {{0, 0, 0}, {60, 100, 0}}};
    n.Trill = song::TrillData{7, 16};
    n.GraceNote = song::GraceNoteData{3, 6, 32, true};
    const core::EventData d = notePayload(2, 3, 1, b, n);
    // Four effects on top of the 26 scalar keys: tremolo_bar, bend, trill and grace_note, so 26 +
    // 4 = 30.
    EXPECT_EQ(d->size(), 30u);
    EXPECT_EQ(d->at("track").asInt(), 2);
    EXPECT_EQ(d->at("tremolo_bar").asMap().at("points").asList().size(), 3u);
    EXPECT_EQ(d->at("bend").asMap().at("type").asInt(), 6);
    EXPECT_EQ(d->at("bend").asMap().at("points").asList().size(), 2u);
    EXPECT_EQ(d->at("trill").asMap(), (core::EventMap{{"fret", 7}, {"duration", 16}}));
    EXPECT_EQ(d->at("grace_note").asMap(),
              (core::EventMap{{"fret", 3}, {"dynamic", 6}, {"duration", 32}, {"on_beat", true}}));
}

TEST(Payloads, RunEventsCarryTheirKeysCountedFromOne)
{
    song::Song s;
    s.Title = "T";
    s.Artist = "A";
    s.Album = "B";
    s.TimeSignature = "6/8";
    s.KeySignature = "G major";
    // The tempo is the 95 passed in, and start measure and beat 0 become 1.
    EXPECT_EQ(*playbackStartPayload(s, 95, 0, 0),
              (core::EventMap{{"song", core::EventMap{{"title", "T"},
                                                      {"artist", "A"},
                                                      {"album", "B"},
                                                      {"tempo", 95},
                                                      {"time_signature", "6/8"},
                                                      {"key_signature", "G major"}}},
                              {"start_measure", 1},
                              {"start_beat", 1}}));
    // Beat number and total are passed through unchanged.
    EXPECT_EQ(*beatPayload(3, 48), (core::EventMap{{"beat_number", 3}, {"total_beats", 48}}));
    // Measure index 1 becomes 2, but musical_beat 4 is kept as given.
    EXPECT_EQ(*metronomePulsePayload(1, 4, 6, 8),
              (core::EventMap{
                  {"measure", 2}, {"musical_beat", 4}, {"numerator", 6}, {"denominator", 8}}));
    EXPECT_EQ(*playbackStopPayload(true), (core::EventMap{{"completed", true}}));
    // Seek indices 4 and 2 become measure 5 and beat 3.
    EXPECT_EQ(*playbackSeekPayload(4, 2), (core::EventMap{{"measure", 5}, {"beat", 3}}));
}
