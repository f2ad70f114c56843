#include "song/gp/gp_reader.h"
#include "song/gp_writer.h"

#include <gtest/gtest.h>

namespace corvanta::song {
namespace {

using gp::GpVersion;
using testing::GpWriter;
using testing::parseOk;
using testing::SongBlock;

std::vector<DirectionKind> kindsOf(const MeasureData& m)
{
    std::vector<DirectionKind> kinds;
    for (const auto& d : m.Directions)
        kinds.push_back(d.Kind);
    return kinds;
}

} // namespace

// GP5 keeps its directions in a table of measure numbers after the page setup: every sign of a
// measure is kept, in the table's order, and numbers outside the song are left out.
TEST(GpRoadMarks, Gp5DirectionTableGivesEveryDirectionOfAMeasure)
{
    for (const bool layout510 : {true, false}) {
        SCOPED_TRACE(layout510);
        GpWriter w(GpVersion::GP5, layout510);
        // Coda 3, Double Coda 3, Segno 1, Segno Segno -1, Fine 3, ..., D.S. al Coda 2, ...,
        // To Coda 9 (past the end).
        std::vector<std::int16_t> table(19, -1);
        table[0] = 3;
        table[1] = 3;
        table[2] = 1;
        table[4] = 3;
        table[10] = 2;
        table[17] = 9;
        w.songBlock(SongBlock().measures(3).directions(table));
        for (int i = 0; i < 3; ++i)
            w.plainHeader();
        w.guitarTrack();
        for (int i = 0; i < 3; ++i)
            w.measureStart().voice(1).noteBeat(1, i + 1).secondVoice();
        const Song song = parseOk(w.bytes());
        ASSERT_EQ(song.Tracks[0].Measures.size(), 3u);
        const auto& ms = song.Tracks[0].Measures;
        EXPECT_EQ(kindsOf(ms[0]), std::vector<DirectionKind>{DirectionKind::Segno});
        EXPECT_EQ(kindsOf(ms[1]), std::vector<DirectionKind>{DirectionKind::DaSegnoAlCoda});
        EXPECT_EQ(kindsOf(ms[2]),
                  (std::vector<DirectionKind>{DirectionKind::Coda, DirectionKind::DoubleCoda,
                                              DirectionKind::Fine}));
        EXPECT_EQ(ms[1].Directions[0].Text, "D.S. al Coda");
        // The marker text stays the shown direction; the reader is still in step.
        EXPECT_EQ(ms[2].Direction, "");
        EXPECT_EQ(ms[2].Beats.at(0).Notes.at(0).Fret, 3);
    }
}

// A mix table that sets the tempo becomes a tempo change at its beat's tick, whichever voice
// or track holds it; -1 and values outside the song tempo's range change nothing.
TEST(GpRoadMarks, MixTableTemposBecomeTempoChangesAtTheirBeat)
{
    for (const GpVersion version : {GpVersion::GP3, GpVersion::GP4, GpVersion::GP5}) {
        SCOPED_TRACE(static_cast<int>(version));
        GpWriter w(version);
        w.songBlock(SongBlock().tempo(100).measures(2).tracks(2));
        w.plainHeader().plainHeader();
        w.guitarTrack().guitarTrack();
        // Measure 1: track 1 slows to 60 on its second beat; track 2 says the same there.
        w.measureStart()
            .voice(3)
            .noteBeat(1, 1)
            .tempoBeat(1, 2, 60)
            .tempoBeat(1, 3, -1)
            .secondVoice();
        w.measureStart().voice(2).noteBeat(2, 1).tempoBeat(2, 2, 60).secondVoice();
        // Measure 2: track 2 sets 140 on its first beat; track 1 has an unreadable 900.
        w.measureStart().voice(1).tempoBeat(1, 4, 900).secondVoice();
        w.measureStart().voice(1).tempoBeat(2, 4, 140).secondVoice();
        const Song song = parseOk(w.bytes());
        EXPECT_EQ(song.Tempo, 100);
        EXPECT_EQ(song.TempoChanges, (std::vector<TempoChange>{{0, 960, 60.0}, {1, 0, 140.0}}));
        // Still in step: the last beat's fret.
        EXPECT_EQ(song.Tracks.at(1).Measures.at(1).Beats.at(0).Notes.at(0).Fret, 4);
    }
}

} // namespace corvanta::song
