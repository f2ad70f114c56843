/*
 * Tests how a beat on one track maps to the beat sounding at the same moment on another track,
 * where the end of a passage lands when mapped, and how keyboard moves walk the start position
 * through a song. Each test runs a table of cases under SCOPED_TRACE so that a failure names its
 * case, and the songs are built with the playback testing helpers. A result of {-1, -1} stands for
 * no position, and beat -1 marks a whole measure.
 */
#include "shell/beat_map.h"
#include "shell/navigation.h"

#include "playback/song_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvanta;
using namespace corvanta::shell;
using namespace corvanta::playback::testing;
using playback::Position;

namespace {

// Track 1 in quarters, track 2 in eighths, track 3 a whole note, in two 4/4 measures; track 3
// has no second measure.
song::SongPtr threeRhythms()
{
    // An eighth is 480 ticks, so a quarter is 960 and the whole note of 3840 fills a 4/4 measure;
    // the tick numbers traced below follow from these.
    std::vector<song::BeatData> eighths(8, beat(480));
    return makeSong({track({quarters(4, 4, 4), quarters(4, 4, 4)}),
                     track({measure(4, 4, eighths), measure(4, 4, eighths)}),
                     track({measure(4, 4, {beat(3840)})})});
}

} // namespace

TEST(BeatMap, BeatOfAnotherTrackSoundingAtTheSameMoment)
{
    const auto song = threeRhythms();
    struct Case
    {
        std::int64_t from, to;
        Position at;
        Position expected;
    };
    // Worked case: quarter 2 of track 0 starts at tick 1920, which is eighth 4 of track 1 (4 ×
    // 480); eighth 5 starts at 2400, inside quarter 2 (1920 to 2880), so it maps back to beat 2.
    const std::vector<Case> cases = {
        {0, 1, {0, 2}, {0, 4}}, // third quarter = fifth eighth
        {1, 0, {0, 5}, {0, 2}}, // an eighth off the quarter grid: the quarter sounding
        {1, 2, {0, 7}, {0, 0}}, // the whole note holds all measure
        {2, 0, {0, 0}, {0, 0}},   {0, 2, {1, 0}, {-1, -1}}, // no second measure on track 3
        {0, 1, {0, 9}, {-1, -1}},                           // no such beat
        {0, 5, {0, 0}, {-1, -1}},                           // no such track
        {0, 0, {1, 3}, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to) + " at " +
                     std::to_string(c.at.measure) + "." + std::to_string(c.at.beat));
        EXPECT_EQ(mapBeat(*song, c.from, c.to, c.at), c.expected);
    }
    // The three eighths before beat 3 make 3 × 480 = 1440.
    EXPECT_EQ(beatTick(song->Tracks[1], 0, 3), 1440);
    // Ticks outside the measure are clamped rather than failing: -10 gives the first beat and
    // 99999 gives beat 7, the last eighth.
    EXPECT_EQ(beatAtTick(song->Tracks[1], 0, -10), 0);
    EXPECT_EQ(beatAtTick(song->Tracks[1], 0, 99999), 7);
}

TEST(BeatMap, PassageEndIsTheLastBeatStartingBeforeTheEndedBeatStops)
{
    const auto song = threeRhythms();
    struct Case
    {
        const char* name;
        std::int64_t from, to;
        Position at;
        Position expected;
    };
    // Worked case: quarter 2 ends at tick 2880, and the eighth at 2400 (beat 5) is the last to
    // start before then, so the passage ends there. The whole note starts at 0, before quarter 0
    // ends at 960, so its end maps to beat 0.
    const std::vector<Case> cases = {
        {"third quarter ends after the sixth eighth", 0, 1, {0, 2}, {0, 5}},
        {"last quarter ends with the measure", 0, 1, {1, 3}, {1, 7}},
        {"an eighth ends inside a quarter", 1, 0, {0, 4}, {0, 2}},
        {"the whole note starts before any quarter ends", 0, 2, {0, 0}, {0, 0}},
        {"whole measure stays whole", 0, 1, {1, -1}, {1, -1}},
        {"whole measure of a missing measure", 0, 2, {1, -1}, {-1, -1}},
        {"no such beat", 0, 1, {0, 9}, {-1, -1}},
        {"no such track", 0, 5, {0, 0}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mapBeatEnd(*song, c.from, c.to, c.at), c.expected);
    }
}

TEST(Navigation, KeysMoveTheStartPositionByBeatAndMeasure)
{
    // Measure 2 has no beats; the last has two.
    const auto song =
        oneTrackSong({quarters(4, 4, 3), measure(4, 4, {}), quarters(4, 4, 4), quarters(2, 4, 2)});
    struct Case
    {
        const char* name;
        Position from;
        Move move;
        Position expected;
    };
    // Moves skip measures without beats, so from {0, 2} the next beat is {2, 0}. A position out of
    // range is first pulled in, {0, 9} to {0, 2} and {9, 0} to measure 3, and then moved; with no
    // position, moves begin at {0, 0}, and Last goes to {3, 1}, the second beat of the 2/4
    // measure.
    const std::vector<Case> cases = {
        {"right within a measure", {0, 0}, Move::NextBeat, {0, 1}},
        {"right over an empty measure", {0, 2}, Move::NextBeat, {2, 0}},
        {"right stops at the end", {3, 1}, Move::NextBeat, {3, 1}},
        {"left over an empty measure", {2, 0}, Move::PreviousBeat, {0, 2}},
        {"left stops at the start", {0, 0}, Move::PreviousBeat, {0, 0}},
        {"ctrl+right", {0, 2}, Move::NextMeasure, {2, 0}},
        {"ctrl+right in the last measure", {3, 1}, Move::NextMeasure, {3, 0}},
        {"ctrl+left from mid-measure", {3, 1}, Move::PreviousMeasure, {2, 0}},
        {"ctrl+left over an empty measure", {2, 3}, Move::PreviousMeasure, {0, 0}},
        {"home", {2, 2}, Move::First, {0, 0}},
        {"end", {0, 0}, Move::Last, {3, 1}},
        {"no position: right goes to the start", {-1, -1}, Move::NextBeat, {0, 0}},
        {"no position: end", {-1, -1}, Move::Last, {3, 1}},
        {"a beat past its measure counts as its last", {0, 9}, Move::NextBeat, {2, 0}},
        {"a measure past the song counts as its last", {9, 0}, Move::PreviousBeat, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(movePosition(*song, c.from, c.move), c.expected);
    }
    // A song whose only measure is empty, and a song with no tracks, have no beat to land on, so
    // the move yields the empty Position{}.
    const auto empty = oneTrackSong({measure(4, 4, {})});
    EXPECT_EQ(movePosition(*empty, {0, 0}, Move::NextBeat), Position{});
    EXPECT_EQ(movePosition(*makeSong({}), {0, 0}, Move::Last), Position{});
}
