/*
 * Tests the default voice, which turns "note" events from the bus into notes on a voice engine.
 * The Voice fixture installs it with InitDefaultPlayback, a fake engine that records SoundFont
 * loads and played notes, and a song getter that reads the fixture's shared SongInfo when each
 * note arrives, so a test can change the song or drop it between notes. The second half calls
 * voiceRequestFor directly on a payload and a song and checks the request it returns: key,
 * velocity, length, instrument, pitch curve and due time.
 */
#include "audio/default_voice.h"
#include "audio/note_render.h"

#include <gtest/gtest.h>

#include <vector>

using corvanta::audio::InitDefaultPlayback;
using corvanta::audio::VoiceEngine;
using corvanta::audio::VoiceNote;
using corvanta::core::Error;
using corvanta::core::EventBus;
using corvanta::core::EventMap;
using corvanta::core::makeEventData;
using corvanta::core::SongInfo;
using corvanta::core::Status;

namespace {

// Records what the voice asks of the engine.
struct FakeEngine final : VoiceEngine
{
    // Read by the voice at install time and again for every note, so flipping it later silences
    // later notes.
    bool IsPluginOverride() const override { return override; }
    Status LoadSoundfontBytes(std::span<const std::uint8_t> bytes) override
    {
        loads.emplace_back(bytes.begin(), bytes.end());
        // Every call is recorded in loads first, so a failing load still shows up there.
        if (failLoad)
            return Error("audio: parse soundfont: not a SoundFont 2 file");
        return {};
    }
    void PlayNote(int note, double velocity, std::int64_t durationMs) override
    {
        played.push_back({note, velocity, durationMs});
    }

    bool override = false;
    bool failLoad = false;
    std::vector<std::vector<std::uint8_t>> loads;
    std::vector<VoiceNote> played;
};

SongInfo guitarSong(std::int64_t tempo)
{
    SongInfo s;
    s.Tempo = tempo;
    s.TrackNames = {"Guitar", "Bass"};
    // String 1 of the guitar is 64, so the default payload (string 1, fret 3) plays 67; the bass
    // has only four strings.
    s.TrackTunings = {{64, 59, 55, 50, 45, 40}, {43, 38, 33, 28}};
    return s;
}

// A plain quarter note on string 1, fret 3 of the first track, with `extra` keys added.
EventMap notePayload(EventMap extra = {})
{
    // A duration of 960 is a quarter note: at tempo 120 it lasts 500 ms, which is the length most
    // cases expect.
    EventMap m = {{"track", 0},          {"measure", 1},
                  {"beat", 1},           {"string", 1},
                  {"fret", 3},           {"duration", 960},
                  {"harmonic", 0},       {"slap", 0},
                  {"dead_note", false},  {"staccato", false},
                  {"palm_mute", false},  {"let_ring", false},
                  {"tie_origin", false}, {"tie_destination", false}};
    // Keys in extra replace the defaults, so a case can override any field, including setting one
    // to a wrongly typed value.
    for (auto& [k, v] : extra)
        m[k] = v;
    return m;
}

const std::vector<std::uint8_t> kFont = {'s', 'f'};

struct Voice
{
    // The getter captures this and returns current, which is still empty while InitDefaultPlayback
    // runs and is set only afterwards; notes read it when they arrive, not at install time.
    explicit Voice(std::int64_t tempo = 120) : song(guitarSong(tempo))
    {
        auto status = InitDefaultPlayback(
            bus, engine, [this] { return current; }, kFont);
        EXPECT_TRUE(status.ok());
        current = std::make_shared<SongInfo>(song);
    }
    std::vector<VoiceNote> play(const EventMap& payload)
    {
        // Cleared first so each call returns only what this one emitted note played.
        engine.played.clear();
        bus.Emit("note", makeEventData(payload));
        return engine.played;
    }

    EventBus bus;
    FakeEngine engine;
    SongInfo song;
    std::shared_ptr<SongInfo> current;
};

} // namespace

TEST(DefaultVoice, PitchVelocityAndLengthFollowTheNote)
{
    struct Case
    {
        const char* name;
        std::int64_t tempo;
        EventMap extra;
        VoiceNote expected;
    };
    // Worked lengths at tempo 120: palm mute scales 500 to 275, and a sixteenth (240, 125 ms)
    // gives 68.75, truncated to 68; at tempo 200, 120 ticks is 37.5 ms, and the 40 ms floor wins.
    // Staccato quarters 500 to 125 and floors at 30. A tie origin doubles and let ring triples the
    // length. A fret of 60 gives 124, too high to raise an octave. Track 1, string 4, fret 0 gives
    // 28.
    const std::vector<Case> cases = {
        {"plain quarter", 120, {}, {67, 0.78, 500}},
        {"harmonic 1 an octave up", 120, {{"harmonic", 1}}, {79, 0.69, 500}},
        {"harmonic 4 an octave up", 120, {{"harmonic", 4}}, {79, 0.69, 500}},
        {"harmonic 5 unraised", 120, {{"harmonic", 5}}, {67, 0.69, 500}},
        {"harmonic near the top unraised", 120, {{"harmonic", 2}, {"fret", 60}}, {124, 0.69, 500}},
        {"heavy accent beats ghost",
         120,
         {{"heavy_accentuated_note", true}, {"ghost_note", true}},
         {67, 0.94, 500}},
        {"accent", 120, {{"accentuated_note", true}, {"ghost_note", true}}, {67, 0.86, 500}},
        {"ghost", 120, {{"ghost_note", true}, {"palm_mute", true}}, {67, 0.43, 275}},
        {"palm mute quarter", 120, {{"palm_mute", true}}, {67, 0.57, 275}},
        {"palm mute sixteenth", 120, {{"palm_mute", true}, {"duration", 240}}, {67, 0.57, 68}},
        {"palm mute floor", 200, {{"palm_mute", true}, {"duration", 120}}, {67, 0.57, 40}},
        {"hammer-on", 120, {{"hammer_on", true}, {"tapping", true}}, {67, 0.64, 500}},
        {"pull-off", 120, {{"pull_off", true}}, {67, 0.64, 500}},
        {"tapping", 120, {{"tapping", true}, {"slap", 1}}, {67, 0.63, 500}},
        {"slap", 120, {{"slap", 1}}, {67, 0.88, 500}},
        {"pop", 120, {{"slap", 2}}, {67, 0.85, 500}},
        {"slap 3 is plain", 120, {{"slap", 3}}, {67, 0.78, 500}},
        {"dead note with accent",
         120,
         {{"dead_note", true}, {"accentuated_note", true}},
         {67, 0.35, 40}},
        {"staccato quarter", 120, {{"staccato", true}}, {67, 0.78, 125}},
        {"staccato sixteenth", 120, {{"staccato", true}, {"duration", 240}}, {67, 0.78, 31}},
        {"staccato sixteenth at 200", 200, {{"staccato", true}, {"duration", 240}}, {67, 0.78, 30}},
        {"staccato beats palm mute",
         120,
         {{"staccato", true}, {"palm_mute", true}},
         {67, 0.57, 125}},
        {"tied origin", 120, {{"tie_origin", true}}, {67, 0.78, 1000}},
        {"let ring", 120, {{"let_ring", true}}, {67, 0.78, 1500}},
        {"tie origin beats let ring",
         120,
         {{"tie_origin", true}, {"let_ring", true}},
         {67, 0.78, 1000}},
        {"quarter at 200", 200, {}, {67, 0.78, 300}},
        {"zero duration is a quarter", 120, {{"duration", 0}}, {67, 0.78, 500}},
        {"zero tempo is 120", 0, {}, {67, 0.78, 500}},
        {"eighth triplet truncates", 120, {{"duration", 320}}, {67, 0.78, 166}},
        {"second track, string 4",
         120,
         {{"track", 1}, {"string", 4}, {"fret", 0}},
         {28, 0.78, 500}},
        {"wrongly typed keys read as zero",
         120,
         {{"harmonic", "1"}, {"staccato", 1}, {"duration", 480.0}},
         {67, 0.78, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Voice per case, so an earlier case's bus or engine state cannot leak into this
        // one.
        Voice v(c.tempo);
        const auto played = v.play(notePayload(c.extra));
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].pitch, c.expected.pitch);
        EXPECT_DOUBLE_EQ(played[0].velocity, c.expected.velocity);
        EXPECT_EQ(played[0].lengthMs, c.expected.lengthMs);
    }
}

TEST(DefaultVoice, SkipsNotesThatCannotBePlaced)
{
    struct Case
    {
        const char* name;
        EventMap extra;
    };
    // The negative-pitch case gives 64 minus 65, which is -1; track 1 has four strings, so string
    // 5 is out of range.
    const std::vector<Case> cases = {
        {"tied continuation", {{"tie_destination", true}}},
        {"track beyond the song", {{"track", 2}}},
        {"negative track", {{"track", -1}}},
        {"string 0", {{"string", 0}}},
        {"string beyond the tuning", {{"track", 1}, {"string", 5}}},
        {"negative pitch", {{"fret", -65}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Voice v;
        EXPECT_TRUE(v.play(notePayload(c.extra)).empty());
    }

    Voice noSong;
    // With the getter returning null, there is no song to place the note in.
    noSong.current.reset();
    EXPECT_TRUE(noSong.play(notePayload()).empty());
    Voice missingKeys; // no track, string or fret: string 0 cannot be placed
    EXPECT_TRUE(missingKeys.play({}).empty());
    // A null payload reaches the same installed handler and must play nothing.
    noSong.bus.Emit("note", nullptr);
    EXPECT_TRUE(noSong.engine.played.empty());
}

TEST(DefaultVoice, InstallLoadsTheSoundFontOnceAndReportsItsError)
{
    EventBus bus;
    FakeEngine engine;
    ASSERT_TRUE(
        InitDefaultPlayback(
            bus, engine, [] { return std::make_shared<const SongInfo>(guitarSong(120)); }, kFont)
            .ok());
    ASSERT_EQ(engine.loads.size(), 1u);
    EXPECT_EQ(engine.loads[0], kFont);
    bus.Emit("note", makeEventData(notePayload()));
    EXPECT_EQ(engine.played.size(), 1u);

    EventBus bus2;
    FakeEngine broken;
    broken.failLoad = true;
    // A failed SoundFont load makes InitDefaultPlayback return the engine's error unchanged and
    // install no handler, which the later emit checks.
    const Status s = InitDefaultPlayback(
        bus2, broken, [] { return std::make_shared<const SongInfo>(guitarSong(120)); }, kFont);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().text(), "audio: parse soundfont: not a SoundFont 2 file");
    bus2.Emit("note", makeEventData(notePayload()));
    EXPECT_TRUE(broken.played.empty()); // no handler installed
}

TEST(DefaultVoice, PluginOverrideSilencesTheVoice)
{
    // Taken over before installation: the built-in SoundFont is never loaded, the handler is
    // installed and stays silent.
    EventBus bus;
    FakeEngine engine;
    engine.override = true;
    ASSERT_TRUE(
        InitDefaultPlayback(
            bus, engine, [] { return std::make_shared<const SongInfo>(guitarSong(120)); }, kFont)
            .ok());
    // With the override already set at install time, no load is attempted at all.
    EXPECT_TRUE(engine.loads.empty());
    bus.Emit("note", makeEventData(notePayload()));
    EXPECT_TRUE(engine.played.empty());

    // Taken over later: read afresh for every note.
    Voice v;
    EXPECT_EQ(v.play(notePayload()).size(), 1u);
    v.engine.override = true;
    EXPECT_TRUE(v.play(notePayload()).empty());
}

TEST(DefaultVoice, ReadsTheSongAfreshForEveryNote)
{
    Voice v(120);
    EXPECT_EQ(v.play(notePayload())[0].lengthMs, 500);
    // The fixture's current is the same object the getter returns, so these edits take effect on
    // the next note: tempo 60 makes the quarter 1000 ms, and the first string tuned to 62 plus
    // fret 3 gives 65.
    v.current->Tempo = 60;
    v.current->TrackTunings[0][0] = 62;
    const auto played = v.play(notePayload());
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].lengthMs, 1000);
    EXPECT_EQ(played[0].pitch, 65);
}

namespace {

using corvanta::audio::bendCurve;
using corvanta::audio::NoteRequest;
using corvanta::audio::PitchPoint;
using corvanta::audio::voiceRequestFor;
using corvanta::audio::VoiceSound;
using corvanta::core::EventList;

SongInfo bandSong()
{
    // Adds a third track, the drum kit, at index 2, whose tuning is all zeros, so a drum's key
    // cannot come from tuning plus fret.
    SongInfo s = guitarSong(120);
    s.TrackNames.push_back("Drums");
    s.TrackTunings.push_back({0, 0, 0, 0, 0, 0});
    return s;
}

EventMap drumHit(std::int64_t drum, EventMap extra = {})
{
    // Track 2 is the kit; the fret of 92 is there so that a key taken from the fret would differ
    // from the drum.
    EventMap m = notePayload({{"track", 2},
                              {"string", 3},
                              {"fret", 92},
                              {"drum", drum},
                              {"percussion", true},
                              {"program", 0},
                              {"volume", 90},
                              {"pan", 40}});
    for (auto& [k, v] : extra)
        m[k] = v;
    return m;
}

} // namespace

// The track's instrument travels with every note: drums strike their drum on the kit, the bass
// plays its own program, and the struck key, loudness and length rules stay the voice's.
TEST(DefaultVoice, NotesCarryTheirTracksInstrument)
{
    struct Case
    {
        const char* name;
        EventMap payload;
        int key;
        double velocity;
        std::int64_t lengthMs;
        VoiceSound sound;
    };
    // The bass key 33 comes from tuning 28 plus fret 5. A drum of -1 falls back to the fret,
    // giving 42. With no instrument keys, the sound defaults to volume 100, pan 64, not
    // percussion.
    const std::vector<Case> cases = {
        {"bass note",
         notePayload({{"track", 1}, {"string", 4}, {"fret", 5}, {"program", 33}, {"volume", 96}}),
         33,
         0.78,
         500,
         {33, 0, false, 96, 64}},
        {"drum hit: the drum, not the fret", drumHit(46), 46, 0.78, 500, {0, 0, true, 90, 40}},
        {"harmonic on the kit does not move the drum",
         drumHit(38, {{"harmonic", 1}}),
         38,
         0.78,
         500,
         {0, 0, true, 90, 40}},
        {"dead note on the kit is short and quiet",
         drumHit(38, {{"dead_note", true}}),
         38,
         0.35,
         40,
         {0, 0, true, 90, 40}},
        {"drum on a string the kit lacks still sounds",
         drumHit(36, {{"string", 9}}),
         36,
         0.78,
         500,
         {0, 0, true, 90, 40}},
        {"percussion without a drum plays the fret",
         drumHit(-1, {{"fret", 42}}),
         42,
         0.78,
         500,
         {0, 0, true, 90, 40}},
        {"no instrument keys: the piano as before",
         notePayload(),
         67,
         0.78,
         500,
         {0, 0, false, 100, 64}},
    };
    const SongInfo song = bandSong();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = voiceRequestFor(c.payload, song);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->key, c.key);
        EXPECT_DOUBLE_EQ(r->velocity, c.velocity);
        EXPECT_EQ(r->durationMs, c.lengthMs);
        EXPECT_EQ(r->sound, c.sound);
    }
}

TEST(DefaultVoice, MutedAndTiedNotesAreNotStruck)
{
    const SongInfo song = bandSong();
    // A muted flag suppresses the strike on drums and pitched notes alike, and a false muted flag
    // still plays.
    EXPECT_FALSE(voiceRequestFor(drumHit(38, {{"muted", true}}), song));
    EXPECT_FALSE(voiceRequestFor(notePayload({{"muted", true}}), song));
    EXPECT_FALSE(voiceRequestFor(drumHit(38, {{"tie_destination", true}}), song));
    EXPECT_TRUE(voiceRequestFor(notePayload({{"muted", false}}), song));
}

// Bends, the tremolo bar and slides become one pitch curve over the note (fifty bend steps to
// the semitone, positions 0..60 across the note); drums never bend.
TEST(DefaultVoice, BendsAndSlidesBecomeThePitchCurve)
{
    // Builds a bend map whose points hold position, value and a zero vibrato; the type and value
    // fields are fixed for every curve.
    auto curve = [](std::vector<std::pair<std::int64_t, std::int64_t>> points) {
        EventList list;
        for (auto [pos, value] : points)
            list.push_back({{"position", pos}, {"value", value}, {"vibrato", std::int64_t{0}}});
        return EventMap{{"type", std::int64_t{1}}, {"value", std::int64_t{100}}, {"points", list}};
    };
    // A full bend (two semitones) reached halfway, held.
    EXPECT_EQ(bendCurve(curve({{0, 0}, {30, 100}, {60, 100}})),
              (std::vector<PitchPoint>{{0.0, 0.0}, {0.5, 2.0}, {1.0, 2.0}}));
    // A flat curve needs no wheel.
    EXPECT_TRUE(bendCurve(curve({{0, 0}, {60, 0}})).empty());

    const SongInfo song = bandSong();
    // Bend and tremolo bar add up: +50 (one semitone) and -100 (two semitones) end at -1.0 over
    // the whole note.
    const auto bent = voiceRequestFor(notePayload({{"bend", curve({{0, 0}, {60, 50}})},
                                                   {"tremolo_bar", curve({{0, 0}, {60, -100}})},
                                                   {"vibrato", true}}),
                                      song);
    ASSERT_TRUE(bent);
    EXPECT_EQ(bent->pitch, (std::vector<PitchPoint>{{0.0, 0.0}, {1.0, -1.0}}));
    EXPECT_TRUE(bent->vibrato);
    const auto slid = voiceRequestFor(notePayload({{"slide_type", 3}}), song);
    ASSERT_TRUE(slid);
    // Slide type 3 gives a fixed approach: it starts two semitones below and reaches the written
    // pitch at 0.15 of the note.
    EXPECT_EQ(slid->pitch, (std::vector<PitchPoint>{{0.0, -2.0}, {0.15, 0.0}}));
    const auto drum = voiceRequestFor(drumHit(38, {{"bend", curve({{0, 0}, {60, 100}})}}), song);
    ASSERT_TRUE(drum);
    EXPECT_TRUE(drum->pitch.empty());
    // The due_ns value is carried through unchanged as the request's due time.
    EXPECT_EQ(voiceRequestFor(notePayload({{"due_ns", 123456789}}), song)->due.count(), 123456789);
}

// The sequencer's sounding length ("sounding_ns", ties included, at the tempo that plays) wins
// over the beat's length at the song's tempo; the effects still shape it.
TEST(DefaultVoice, SoundingLengthFromTheSequencerDecidesHowLongTheNoteRings)
{
    struct Case
    {
        const char* name;
        EventMap extra;
        std::int64_t lengthMs;
    };
    // The effects scale the sequencer's length: palm mute turns 1000 into 550 and let ring turns
    // 400 into 1200. A sounding_ns of zero falls back to the beat length at the song's tempo,
    // which is 500 ms.
    const std::vector<Case> cases = {
        {"tied through two more beats: not doubled again",
         {{"tie_origin", true}, {"sounding_ns", 3'000'000'000}},
         3000},
        {"tie found by the sequencer without the origin flag",
         {{"sounding_ns", 2'250'000'000}},
         2250},
        {"slower tempo than the song's", {{"sounding_ns", 800'000'000}}, 800},
        {"palm mute shortens it", {{"palm_mute", true}, {"sounding_ns", 1'000'000'000}}, 550},
        {"let ring stretches it", {{"let_ring", true}, {"sounding_ns", 400'000'000}}, 1200},
        {"zero falls back to the song's tempo", {{"sounding_ns", 0}}, 500},
    };
    const SongInfo song = bandSong();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = voiceRequestFor(notePayload(c.extra), song);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->durationMs, c.lengthMs);
    }
}

// A slide to the next note glides over the end of the note and arrives at the next note's
// pitch when the sliding note's own part ends; a legato slide's target is not struck; a slide
// with nothing to glide to keeps the written slide alone.
TEST(DefaultVoice, SlidesGlideToTheNextNote)
{
    // Each glide point gives the time from the note's start in nanoseconds and the pitch offset in
    // semitones reached there.
    auto glide = [](std::vector<std::pair<std::int64_t, std::int64_t>> points) {
        EventList list;
        for (auto [at, semis] : points)
            list.push_back({{"at_ns", at}, {"semitones", semis}});
        return list;
    };
    const SongInfo song = bandSong();
    // A legato slide up two frets, arriving at 500 ms of a sound that carries on to 1 s.
    const auto legato = voiceRequestFor(notePayload({{"slide_type", 2},
                                                     {"length_ns", 500'000'000},
                                                     {"sounding_ns", 1'000'000'000},
                                                     {"slide_to", 2},
                                                     {"glide", glide({{500'000'000, 2}})}}),
                                        song);
    ASSERT_TRUE(legato);
    EXPECT_EQ(legato->durationMs, 1000);
    using corvanta::audio::NoteRender;
    // Curve positions are fractions of the 1 s sounding length: the glide arrives at 500 ms, which
    // is position 0.5, and holds to the end; at 0.2 it has not yet moved.
    EXPECT_DOUBLE_EQ(NoteRender::curveAt(legato->pitch, 0.2), 0.0);
    EXPECT_DOUBLE_EQ(NoteRender::curveAt(legato->pitch, 0.5), 2.0);
    EXPECT_DOUBLE_EQ(NoteRender::curveAt(legato->pitch, 1.0), 2.0);
    const double halfway = NoteRender::curveAt(legato->pitch, 0.43);
    EXPECT_GT(halfway, 0.0);
    EXPECT_LT(halfway, 2.0);

    // Two legato slides in a row: up three, then down one, each arriving at its part's end.
    const auto chain =
        voiceRequestFor(notePayload({{"slide_type", 2},
                                     {"sounding_ns", 1'500'000'000},
                                     {"glide", glide({{500'000'000, 3}, {1'000'000'000, 2}})}}),
                        song);
    ASSERT_TRUE(chain);
    // With 1.5 s sounding, the glide points at 500 ms and 1000 ms fall at positions 1/3 and 2/3,
    // so the pitch holds at 3 between them and reaches 2 at 2/3.
    EXPECT_DOUBLE_EQ(NoteRender::curveAt(chain->pitch, 1.0 / 3), 3.0);
    EXPECT_DOUBLE_EQ(NoteRender::curveAt(chain->pitch, 0.5), 3.0);
    EXPECT_DOUBLE_EQ(NoteRender::curveAt(chain->pitch, 2.0 / 3), 2.0);

    // The note the legato slide runs into is not struck; a shift slide's target is.
    EXPECT_FALSE(voiceRequestFor(notePayload({{"slide_destination", true}}), song));
    Voice v;
    // The same slide target also plays nothing through the installed handler, not only through
    // voiceRequestFor.
    EXPECT_TRUE(v.play(notePayload({{"slide_destination", true}})).empty());
    EXPECT_TRUE(voiceRequestFor(notePayload({{"slide_destination", false}}), song));

    // A tie is struck where the sequencer says its first note was not heard; a payload that
    // does not say (from a plugin) goes by the file's tie.
    EXPECT_TRUE(
        voiceRequestFor(notePayload({{"tie_destination", true}, {"tie_held", false}}), song));
    // When tie_held is present it decides; when it is absent, tie_destination alone suppresses the
    // note.
    EXPECT_FALSE(
        voiceRequestFor(notePayload({{"tie_destination", true}, {"tie_held", true}}), song));
    EXPECT_FALSE(voiceRequestFor(notePayload({{"tie_destination", true}}), song));

    // Nothing to glide to: a shift slide bends nothing, as before.
    const auto lone = voiceRequestFor(notePayload({{"slide_type", 1}}), song);
    ASSERT_TRUE(lone);
    EXPECT_TRUE(lone->pitch.empty());
}

// A bend belongs to the note's own beat: tied on, it is done by the time the tie begins.
TEST(DefaultVoice, BendStaysWithinTheNotesOwnBeatWhenTied)
{
    EventList points;
    for (auto [pos, value] : std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 0}, {60, 100}})
        points.push_back({{"position", pos}, {"value", value}, {"vibrato", std::int64_t{0}}});
    const EventMap bend{
        {"type", std::int64_t{1}}, {"value", std::int64_t{100}}, {"points", points}};
    // The bend is spread over length_ns (500 ms), which is 0.25 of the 2 s sounding length, so it
    // reaches two semitones at 0.25 and one semitone at 0.125.
    const auto r = voiceRequestFor(
        notePayload({{"bend", bend}, {"length_ns", 500'000'000}, {"sounding_ns", 2'000'000'000}}),
        bandSong());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->durationMs, 2000);
    EXPECT_DOUBLE_EQ(corvanta::audio::NoteRender::curveAt(r->pitch, 0.25), 2.0);
    EXPECT_DOUBLE_EQ(corvanta::audio::NoteRender::curveAt(r->pitch, 0.125), 1.0);
}
