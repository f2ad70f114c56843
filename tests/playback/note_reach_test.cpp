#include "playback/playback_rig.h"
#include "playback/song_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

using namespace corvanta::playback;
using namespace corvanta::playback::testing;
namespace song = corvanta::song;

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;
// A tick's length is whole nanoseconds, so beats come out a few microseconds short.
constexpr std::int64_t kSlack = 10'000;

song::NoteData note(std::int64_t string, std::int64_t fret)
{
    song::NoteData n;
    n.String = string;
    n.Fret = fret;
    return n;
}

song::NoteData tied(std::int64_t string)
{
    song::NoteData n = note(string, 0); // as the GP3-GP5 readers leave it: no fret of its own
    n.TieDestination = true;
    return n;
}

song::NoteData sliding(std::int64_t string, std::int64_t fret, std::int64_t type)
{
    song::NoteData n = note(string, fret);
    n.SlideType = type;
    return n;
}

song::BeatData beatOf(std::int64_t duration, std::vector<song::NoteData> notes)
{
    song::BeatData b;
    b.Duration = duration;
    b.Notes = std::move(notes);
    return b;
}

// At 120 BPM a half note on string 1 (fret 7) is tied over the bar line into two quarters of
// the next measure, which plays at 60 BPM. Beside it, string 2 (fret 9) is followed by a tied
// note on string 3 only, which is not its continuation.
song::SongPtr tiedSong()
{
    auto m1 = measure(4, 4,
                      {beatOf(960, {note(1, 3)}), beatOf(960, {note(1, 5)}),
                       beatOf(1920, {note(1, 7), note(2, 9)})});
    auto m2 = measure(
        4, 4,
        {beatOf(960, {tied(1), tied(3)}), beatOf(960, {tied(1)}), beatOf(1920, {note(1, 0)})});
    auto s = std::make_shared<song::Song>(*oneTrackSong({m1, m2}, 120));
    s->TempoChanges.push_back({1, 0, 60});
    return s;
}

// The `note` payload of the first note played at `measure`.`beat` on `string` (1-based).
std::optional<corvanta::core::EventMap> playedNote(const Rig& rig, std::int64_t measure,
                                                   std::int64_t beat, std::int64_t string)
{
    for (const EventLog::Entry& e : rig.log.named(kNoteEvent))
        if (intField(e.data, "measure") == measure && intField(e.data, "beat") == beat &&
            intField(e.data, "string") == string)
            return *e.data;
    return std::nullopt;
}

std::int64_t intOf(const corvanta::core::EventMap& m, const char* key)
{
    return m.at(key).asInt();
}

} // namespace

// A tied note sounds until its last continuation ends, across the bar line and through the
// tempo change, at whatever tempo actually plays: the song's, the user's, or the trainer's
// share of it. Only continuations on the note's own string count.
TEST(NoteReach, TiedNoteSoundsThroughItsContinuationsAtThePlayingTempo)
{
    struct Case
    {
        const char* name;
        std::int64_t customBPM;
        std::optional<TrainerSettings> trainer;
        std::int64_t half;     // the half note alone
        std::int64_t sounding; // with its two tied quarters at the changed tempo
    };
    const std::vector<Case> cases = {
        {"song tempo", 0, std::nullopt, kSecond, 3 * kSecond},
        {"user tempo doubles every tempo", 240, std::nullopt, kSecond / 2, 3 * kSecond / 2},
        {"trainer at half speed", 0, TrainerSettings{50, 10, 1, 100}, 2 * kSecond, 6 * kSecond},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.playback.SetCustomBPM(c.customBPM);
        rig.playback.SetTrainer(c.trainer);
        rig.playAll(tiedSong());

        const auto origin = playedNote(rig, 1, 3, 1);
        ASSERT_TRUE(origin);
        EXPECT_NEAR(intOf(*origin, "length_ns"), c.half, kSlack);
        EXPECT_NEAR(intOf(*origin, "sounding_ns"), c.sounding, kSlack);
        // String 2's note is followed by a tie on string 3: it keeps its own length.
        const auto beside = playedNote(rig, 1, 3, 2);
        ASSERT_TRUE(beside);
        EXPECT_NEAR(intOf(*beside, "sounding_ns"), c.half, kSlack);
        // A note with no tie after it sounds for its beat.
        const auto plain = playedNote(rig, 1, 1, 1);
        ASSERT_TRUE(plain);
        EXPECT_NEAR(intOf(*plain, "sounding_ns"), c.half / 2, kSlack);
    }
}

// A tie carries on a sound only where its first note was heard: started on a continuation, or
// tied from nothing on its string, the note is struck.
TEST(NoteReach, TieIsHeldOnlyAfterItsFirstNoteSounded)
{
    struct Case
    {
        const char* name;
        std::int64_t fromMeasure, fromBeat; // where the run starts (0-based)
        std::int64_t measure, beat, string; // the tied note (1-based)
        bool held;
    };
    const std::vector<Case> cases = {
        {"continuation after its first note", 0, 0, 2, 1, 1, true},
        {"a further continuation", 0, 0, 2, 2, 1, true},
        {"tied from nothing on its string", 0, 0, 2, 1, 3, false},
        {"the run starts on the continuation", 1, 0, 2, 1, 1, false},
        {"the continuation after that start", 1, 0, 2, 2, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.playAll(tiedSong(), c.fromMeasure, c.fromBeat);
        const auto n = playedNote(rig, c.measure, c.beat, c.string);
        ASSERT_TRUE(n);
        EXPECT_TRUE(n->at("tie_destination").asBool()); // the file's tie is reported as it is
        EXPECT_EQ(n->at("tie_held").asBool(), c.held);
    }
}

// Shift and legato slides glide to the next note on the same string; the note a legato slide
// runs into is marked so that it is not struck again, unless the run starts on it.
TEST(NoteReach, SlidesGlideToTheNextNoteOnTheirString)
{
    auto m = measure(4, 4,
                     {beatOf(960, {sliding(1, 5, 2)}), beatOf(960, {note(1, 7)}),
                      beatOf(960, {sliding(1, 9, 1), sliding(3, 2, 1)}),
                      beatOf(960, {note(1, 4), note(2, 2)})});
    const auto s = oneTrackSong({m}, 120);
    Rig rig;
    rig.playAll(s);

    const auto legato = playedNote(rig, 1, 1, 1);
    ASSERT_TRUE(legato);
    EXPECT_EQ(intOf(*legato, "slide_to"), 2);
    // The legato slide carries the sound on through the note it reaches.
    EXPECT_NEAR(intOf(*legato, "sounding_ns"), kSecond, kSlack);
    const auto& glide = legato->at("glide").asList();
    ASSERT_EQ(glide.size(), 1u);
    EXPECT_NEAR(glide[0].at("at_ns").asInt(), kSecond / 2, kSlack);
    EXPECT_EQ(glide[0].at("semitones").asInt(), 2);
    EXPECT_TRUE(playedNote(rig, 1, 2, 1)->at("slide_destination").asBool());

    const auto shift = playedNote(rig, 1, 3, 1);
    ASSERT_TRUE(shift);
    EXPECT_EQ(intOf(*shift, "slide_to"), -5);
    EXPECT_NEAR(intOf(*shift, "sounding_ns"), kSecond / 2, kSlack);
    EXPECT_FALSE(playedNote(rig, 1, 4, 1)->at("slide_destination").asBool());

    // String 3 has no note after its slide: nothing to glide to.
    const auto lone = playedNote(rig, 1, 3, 3);
    ASSERT_TRUE(lone);
    EXPECT_FALSE(lone->contains("slide_to"));
    EXPECT_FALSE(lone->contains("glide"));

    // Started on the legato slide's target, the run strikes it.
    Rig fromTarget;
    fromTarget.playAll(s, 0, 1);
    const auto target = playedNote(fromTarget, 1, 2, 1);
    ASSERT_TRUE(target);
    EXPECT_FALSE(target->at("slide_destination").asBool());
}

// A looped passage cuts a tie that runs past its end: the next thing heard is the passage's
// start, not the continuation.
TEST(NoteReach, LoopedPassageCutsTheTieAtItsEnd)
{
    Rig rig;
    rig.playback.SetLoop(LoopRange{{0, 0}, {0, 2}});
    // Two passes of three beats, then stop.
    std::atomic<int> beats{0};
    const auto id = rig.bus.On(kBeatInMeasureEvent, [&](const corvanta::core::EventData&) {
        if (++beats == 7)
            rig.playback.Stop();
    });
    rig.playAll(tiedSong());
    rig.bus.Off(kBeatInMeasureEvent, id);
    const auto origin = playedNote(rig, 1, 3, 1);
    ASSERT_TRUE(origin);
    EXPECT_NEAR(intOf(*origin, "sounding_ns"), kSecond, kSlack);
}
