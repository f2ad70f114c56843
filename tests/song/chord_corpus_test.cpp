#include "corpus_expectations.h"
#include "song/gp_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace corvanta::song {
namespace {

using corvanta::testing::corpusAvailable;
using corvanta::testing::readCorpusFile;

struct BeatChord
{
    std::int64_t measure = 0; // measure number, 1-based
    std::size_t beat = 0;     // beat of the first voice, grace beats folded away
    std::string name;

    bool operator==(const BeatChord&) const = default;
};

std::ostream& operator<<(std::ostream& os, const BeatChord& c)
{
    return os << "m" << c.measure << " b" << c.beat << " " << c.name;
}

// Every named beat of the track's measures `first` to `last` (numbers, inclusive).
std::vector<BeatChord> beatChords(const Track& track, std::int64_t first, std::int64_t last)
{
    std::vector<BeatChord> out;
    for (const auto& m : track.Measures) {
        if (m.Number < first || m.Number > last)
            continue;
        for (std::size_t b = 0; b < m.Beats.size(); ++b) {
            if (!m.Beats[b].Chord.empty())
                out.push_back({m.Number, b, m.Beats[b].Chord});
        }
    }
    return out;
}

// The chord names real files write over their beats, in the first track, over a stretch of
// measures: every named beat of the stretch, and no other. Several files name more than one
// chord in a measure; some name one on a rest or just after a grace beat.
TEST(ChordCorpus, EveryBeatKeepsTheChordItNames)
{
    if (!corpusAvailable())
        GTEST_SKIP() << "shared corpus not found at " << testing::corpusDir()
                     << "; the real-file check needs it";
    struct Case
    {
        const char* file;
        std::int64_t first;
        std::int64_t last;
        std::vector<BeatChord> chords;
    };
    const Case cases[] = {
        // GPIF: beats refer to the track's diagram items by identifier.
        {"gp/at__visual-tests__effects-and-annotations__chords.gp",
         1,
         4,
         {{1, 0, "Cm"}, {2, 0, "Csus2"}, {3, 0, "Gm"}}},
        {"gp/at__visual-tests__notation-legend__notation-legend.gp",
         88,
         89,
         {{88, 0, "C9"},
          {88, 1, "C"},
          {88, 3, "G"},
          {88, 5, "Fm6"},
          {89, 0, "C7sus4"},
          {89, 1, "C5"},
          {89, 2, "G(no5)/B"}}},
        // Grace beats come before the named beats of measure 2: the names stay on the beats
        // that take time.
        {"gp/mns__Supper_s_Ready.gp", 1, 2, {{1, 0, "Am6"}, {2, 0, "Bsus4"}, {2, 6, "B"}}},
        {"gp/mns__Supper_s_Ready.gp", 19, 19, {{19, 0, "F#sus4"}, {19, 2, "F#"}}},
        {"gp/sl__beams-stems-ledger-lines.gp", 1, 1, {{1, 0, "Dadd11/F#"}, {1, 8, "Gadd9/E"}}},
        // GP3-GP5: chord records on the beats. The name field keeps bytes of an older name
        // past its length ("Cm7" stored with length 1 is "C").
        {"gp3/sl__the-beatles-let_it_be.gp3",
         1,
         8,
         {{2, 0, "E"},
          {3, 0, "B7"},
          {4, 0, "C#m7"},
          {5, 0, "A6"},
          {6, 0, "E"},
          {7, 0, "B"},
          {8, 0, "A"},
          {8, 2, "Ab"},
          {8, 3, "F#m"}}},
        {"gp4/pgp__Chords.gp4",
         1,
         3,
         {{1, 0, "C"}, {1, 1, "C"}, {2, 0, "C7"}, {2, 1, "C5"}, {3, 0, "C9"}, {3, 1, "C9-"}}},
        {"gp5/at__guitarpro5__chords.gp5",
         1,
         2,
         {{1, 0, "C"},
          {1, 1, "Cm"},
          {1, 2, "C"},
          {1, 3, "Cm"},
          {2, 0, "D"},
          {2, 1, "Dm"},
          {2, 2, "D"},
          {2, 3, "Dm"}}},
        {"gp5/pgp__chord_without_notes.gp5", 1, 1, {{1, 0, "C"}}},
        // The same chords written by the later program.
        {"gpx/at__guitarpro6__chords.gpx",
         1,
         5,
         {{1, 0, "C"},
          {1, 1, "Cm"},
          {1, 2, "C"},
          {1, 3, "Cm"},
          {2, 0, "D"},
          {2, 1, "Dm"},
          {2, 2, "D"},
          {2, 3, "Dm"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto bytes = readCorpusFile(c.file);
        ASSERT_FALSE(bytes.empty()) << "cannot read the file";
        const auto song = parseGPFile(bytes);
        ASSERT_TRUE(song.ok()) << song.error().text();
        ASSERT_FALSE(song->Tracks.empty());
        const Track& track = song->Tracks.front();
        EXPECT_EQ(beatChords(track, c.first, c.last), c.chords);
        // The measure's own chord stays the first one its beats name.
        for (const auto& m : track.Measures) {
            if (m.Number < c.first || m.Number > c.last)
                continue;
            const auto named = beatChords(track, m.Number, m.Number);
            EXPECT_EQ(m.Chord, named.empty() ? std::string() : named.front().name)
                << "measure " << m.Number;
        }
    }
}

} // namespace
} // namespace corvanta::song
