/*
 * Checks the song model's fixed helpers: MIDI note names, the default track, and the fallbacks for
 * tempo and duration.
 */
#include "song/song.h"

#include <gtest/gtest.h>

using namespace corvanta::song;

// Octaves count from -1 with floor division: 60 / 12 - 1 gives C4, and -1 falls to octave -2 as a
// B.
TEST(SongModel, NoteNamesUseSharpsAndOctaveFromMinusOne)
{
    const struct
    {
        std::int64_t midi;
        const char* name;
    } cases[] = {{0, "C-1"}, {11, "B-1"}, {12, "C0"}, {40, "E2"},  {59, "B3"},
                 {60, "C4"}, {61, "C#4"}, {64, "E4"}, {127, "G9"}, {-1, "B-2"}};
    for (const auto& c : cases)
        EXPECT_EQ(getNoteName(c.midi), c.name) << c.midi;
}

// Even very negative numbers, down to half of INT64_MIN, give a non-empty name.
TEST(SongModel, NegativeNoteNumbersStillGetAName)
{
    for (std::int64_t n : {std::int64_t{-1}, std::int64_t{-13}, std::int64_t{-1000},
                           std::numeric_limits<std::int64_t>::min() / 2})
        EXPECT_FALSE(getNoteName(n).empty()) << n;
}

TEST(SongModel, DefaultTrackIsAStandardGuitarWithoutMeasures)
{
    const Track t = defaultTrack();
    EXPECT_EQ(t.Name, "Guitar");
    EXPECT_EQ(t.Tuning, (std::vector<std::string>{"E4", "B3", "G3", "D3", "A2", "E2"}));
    EXPECT_EQ(t.TuningMIDI, (std::vector<std::int64_t>{64, 59, 55, 50, 45, 40}));
    EXPECT_TRUE(t.Measures.empty());
}

// Tempos of zero or below become 120, and a zero duration becomes 960.
TEST(SongModel, ZeroTempoAndDurationFallBack)
{
    EXPECT_EQ(effectiveTempo(0), 120);
    EXPECT_EQ(effectiveTempo(-5), 120);
    EXPECT_EQ(effectiveTempo(95), 95);
    EXPECT_EQ(effectiveDuration(0), 960);
    EXPECT_EQ(effectiveDuration(480), 480);
}
