/*
 * Tests how measure headers are read in each GP version: which flag brings which bytes and in what
 * order, how repeats, endings and keys become the model's values, and how a key carries over. Most
 * tests use measuresAfter, which wraps caller-written headers in a one-track song and then checks
 * each measure's single note. A header read with the wrong number of bytes therefore shows up as a
 * measure out of step, in addition to any wrong field.
 */
#include "song/gp/gp_reader.h"
#include "song/gp_writer.h"

#include <gtest/gtest.h>

namespace corvanta::song {
namespace {

using gp::GpVersion;
using testing::GpWriter;
using testing::parseOk;
using testing::SongBlock;

// A one-track song whose measure headers the caller writes. Measure i holds one note at fret
// i + 1, which shows that the reader is still in step after the headers.
template <typename WriteHeaders>
std::vector<MeasureData> measuresAfter(GpVersion version, int count, WriteHeaders writeHeaders)
{
    GpWriter w(version);
    // The header count must equal the number of headers writeHeaders writes, and the same number
    // of measure blocks follows.
    w.songBlock(SongBlock().measures(count));
    writeHeaders(w);
    w.guitarTrack();
    for (int i = 0; i < count; ++i)
        w.measureStart().voice(1).noteBeat(1, i + 1).secondVoice();
    const Song song = parseOk(w.bytes());
    // Returns no measures when no track was read.
    if (song.Tracks.empty())
        return {};
    const auto& measures = song.Tracks[0].Measures;
    // Measure i must hold one beat with one note at fret i + 1. If a header consumed too many or
    // too few bytes, the measure blocks are misread and this check fails before the field checks.
    for (std::size_t i = 0; i < measures.size(); ++i) {
        const auto& beats = measures[i].Beats;
        EXPECT_TRUE(beats.size() == 1 && beats[0].Notes.size() == 1 &&
                    beats[0].Notes[0].Fret == static_cast<std::int64_t>(i) + 1)
            << "measure " << i + 1 << " is out of step";
    }
    return measures;
}

TEST(GpMeasureHeader, Gp3AndGp4StoreTheEndingBeforeTheMarker)
{
    for (auto version : {GpVersion::GP3, GpVersion::GP4}) {
        const auto measures = measuresAfter(version, 1, [](GpWriter& w) {
            // Flags 0x30 bring an ending and a marker. The ending byte 1 comes first, then the
            // marker text and four more bytes.
            w.u8(0x30).u8(1).str("Intro").raw({255, 0, 0, 0});
        });
        ASSERT_EQ(measures.size(), 1u);
        EXPECT_EQ(measures[0].Direction, "Intro");
        // Ending 1 becomes bit 0 of the ending set, value 1.
        EXPECT_EQ(measures[0].RepeatAlternative, 1);
    }
}

TEST(GpMeasureHeader, Gp5StoresBeamsThenAnEndingSetThatIsAlwaysPresent)
{
    const auto measures = measuresAfter(GpVersion::GP5, 2, [](GpWriter& w) {
        // Time signature, ending, marker and key: numerator, marker, key, beams, ending set.
        w.u8(0x71).u8(3).str("Verse").raw({0, 0, 0, 0}).raw({2, 0}).raw({2, 2, 2, 0});
        w.u8(0x04).u8(0).u8(0); // ending set 4 (ending 3), triplet feel, padding
        // No ending flag: the ending byte is still there, and does not count.
        w.u8(0x02).u8(8).raw({2, 2, 2, 2}).u8(0x02).u8(0).u8(0);
    });
    ASSERT_EQ(measures.size(), 2u);
    // measures[1] keeps the numerator 3 from measure 1, because its flags 0x02 change only the
    // denominator.
    EXPECT_EQ(measures[0].Numerator, 3);
    EXPECT_EQ(measures[0].Denominator, 4);
    EXPECT_EQ(measures[0].Direction, "Verse");
    // GP5 stores the ending set directly, so byte 0x04 is read as 4.
    EXPECT_EQ(measures[0].RepeatAlternative, 4);
    EXPECT_EQ(measures[1].Numerator, 3);
    EXPECT_EQ(measures[1].Denominator, 8);
    EXPECT_EQ(measures[1].RepeatAlternative, 0);
}

TEST(GpMeasureHeader, DoubleBarCarriesNoData)
{
    for (auto version : {GpVersion::GP3, GpVersion::GP4, GpVersion::GP5}) {
        const auto measures = measuresAfter(version, 2, [](GpWriter& w) {
            // Flag 0x80 adds no bytes, so the next header starts right after it. That header sets
            // numerator 5 and, in GP5, is followed by beam bytes, as after every time signature
            // change in these tests.
            w.u8(0x80).headerEnd();
            w.u8(0x01).u8(5);
            if (w.isGP5())
                w.raw({2, 2, 2, 2});
            w.headerEnd();
        });
        ASSERT_EQ(measures.size(), 2u);
        EXPECT_EQ(measures[1].Numerator, 5);
    }
}

TEST(GpMeasureHeader, RepeatCloseIsTheNumberOfPlaysInEveryVersion)
{
    // GP3/GP4 store the number of repeats, GP5 the number of plays.
    const std::tuple<GpVersion, int, std::int64_t> cases[] = {{GpVersion::GP3, 1, 2},
                                                              {GpVersion::GP4, 3, 4},
                                                              {GpVersion::GP4, 0, 1},
                                                              {GpVersion::GP5, 2, 2},
                                                              {GpVersion::GP5, 4, 4}};
    for (const auto& [version, stored, plays] : cases) {
        const auto measures = measuresAfter(version, 2, [stored](GpWriter& w) {
            // Measure 1 opens the repeat with 0x04, and measure 2 closes it with 0x08 and the
            // stored count.
            w.u8(0x04).headerEnd();
            w.u8(0x08).u8(stored).headerEnd();
        });
        ASSERT_EQ(measures.size(), 2u);
        EXPECT_TRUE(measures[0].RepeatOpen);
        EXPECT_EQ(measures[0].RepeatClose, 0);
        EXPECT_FALSE(measures[1].RepeatOpen);
        EXPECT_EQ(measures[1].RepeatClose, plays) << static_cast<int>(version) << " " << stored;
    }
}

TEST(GpMeasureHeader, Gp3AndGp4EndingNumbersBecomeTheEndingsNotYetTaken)
{
    for (auto version : {GpVersion::GP3, GpVersion::GP4}) {
        const auto measures = measuresAfter(version, 7, [](GpWriter& w) {
            w.u8(0x04);             // repeat start
            w.u8(0x18).u8(0).u8(1); // repeat end, ending 1
            w.u8(0x10).u8(2);       // ending 2
            w.u8(0x04);             // a new repeat start frees the endings
            w.u8(0x10).u8(2);       // endings 1 and 2
            w.u8(0x10).u8(5);       // endings 3 to 5
            w.u8(0x00);
        });
        std::vector<std::int64_t> endings;
        for (const auto& m : measures)
            endings.push_back(m.RepeatAlternative);
        // RepeatAlternative is a bit set, with bit n-1 for ending n. A stored number N gives the
        // endings up to N not yet taken since the last repeat start. Measure 3 gives {2} = 2
        // because ending 1 is taken. After the new start, measure 5 gives {1,2} = 3 and measure 6
        // gives {3,4,5} = 4+8+16 = 28.
        EXPECT_EQ(endings, (std::vector<std::int64_t>{0, 1, 2, 0, 3, 28, 0}));
    }
}

TEST(GpMeasureHeader, KeyNamesCountSharpsAndFlats)
{
    // Positive keys count sharps, negative ones flats, and mode 1 means minor. The tonic comes
    // from the count alone and the mode only changes the word, so -3 with mode 1 gives "Eb minor".
    // Counts -8 and 14 lie outside -7 to 7 and give "F major" here.
    const std::tuple<int, int, const char*> cases[] = {
        {0, 0, "C major"},   {0, 1, "C minor"},  {2, 0, "D major"},   {6, 0, "F# major"},
        {7, 0, "C# major"},  {-1, 0, "F major"}, {-2, 0, "Bb major"}, {-3, 1, "Eb minor"},
        {-7, 0, "Cb major"}, {-8, 0, "F major"}, {14, 0, "F major"}};
    for (const auto& [key, mode, name] : cases)
        EXPECT_EQ(gp::keySignatureName(key, mode), name) << key << " " << mode;
}

TEST(GpMeasureHeader, SongKeyIsTheFirstKeyStated)
{
    for (auto version : {GpVersion::GP3, GpVersion::GP4, GpVersion::GP5}) {
        GpWriter w(version);
        w.songBlock(SongBlock().measures(3));
        w.plainHeader();
        // 0xFE is read as the signed value -2.
        w.u8(0x40).u8(0xFE).u8(0).headerEnd(); // two flats
        w.u8(0x40).u8(3).u8(1).headerEnd();
        w.guitarTrack();
        for (int i = 0; i < 3; ++i)
            w.measureStart().voice(0).secondVoice();
        // Measure 3 states a different key, but the song key stays the first one stated, which is
        // from measure 2; measure 1 states none.
        EXPECT_EQ(parseOk(w.bytes()).KeySignature, "Bb major");
    }
}

TEST(GpMeasureHeader, EveryMeasureKeepsTheKeyInForce)
{
    // Headers state the key only where it changes; the measures between keep it.
    for (auto version : {GpVersion::GP3, GpVersion::GP4, GpVersion::GP5}) {
        GpWriter w(version);
        w.songBlock(SongBlock().measures(5));
        w.plainHeader();
        w.u8(0x40).u8(0xFE).u8(0).headerEnd(); // two flats
        w.plainHeader();
        w.u8(0x40).u8(3).u8(1).headerEnd(); // three sharps, minor
        w.plainHeader();
        w.guitarTrack();
        for (int i = 0; i < 5; ++i)
            w.measureStart().voice(0).secondVoice();
        const Song song = parseOk(w.bytes());
        ASSERT_EQ(song.Tracks.size(), 1u);
        std::vector<std::string> keys;
        for (const auto& m : song.Tracks[0].Measures)
            keys.push_back(m.Key);
        // Measure 1 comes before any stated key and gets an empty name. Three sharps with mode 1
        // gives "A minor" by the naming rule above.
        EXPECT_EQ(keys,
                  (std::vector<std::string>{"", "Bb major", "Bb major", "A minor", "A minor"}))
            << static_cast<int>(version);
    }
}

} // namespace
} // namespace corvanta::song
