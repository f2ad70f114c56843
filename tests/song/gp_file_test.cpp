/*
 * Tests the binary score entry point parseGPFile and gp::detectGpFormat against byte streams built
 * with GpWriter. The cases cover several behaviours: rejecting non-scores, handing on container
 * formats, detecting the version, and filling in defaults or clamping values when counts, tempo or
 * string counts fall outside their limits or the data ends early. Each result is either a Song
 * from parseOk or an error result whose text is compared exactly, so any change to an error
 * message must be matched here.
 */
#include "song/gp/gp_reader.h"
#include "song/gp_file.h"
#include "song/gp_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace corvanta::song {
namespace {

using testing::GpWriter;
using testing::parseOk;
using testing::SongBlock;

// Copies the string's bytes and pads them with spaces up to size, or truncates them when the
// string is longer, so each case has a fixed length whatever its text.
std::vector<std::uint8_t> bytesOf(const std::string& s, std::size_t size)
{
    std::vector<std::uint8_t> v(s.begin(), s.end());
    v.resize(size, ' ');
    return v;
}

TEST(GpFile, RejectsDataThatIsNoBinaryScore)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> data;
        const char* error;
    };
    // The first two cases fail the size check (0 and 30 bytes). The last three pass it and fail
    // format detection. The last one lacks the byte that comes before the version text, so the
    // text sits one position early.
    const Case cases[] = {
        {"empty", {}, "file too small to be a valid GP file"},
        {"30 bytes of a GP5 version text",
         bytesOf("\x18"
                 "FICHIER GUITAR PRO v5.00",
                 30),
         "file too small to be a valid GP file"},
        {"unknown text",
         bytesOf("\x18"
                 "FICHIER GUITAR PRO v6.00",
                 64),
         "unsupported GP format (only GP3, GP4, GP5 supported)"},
        {"XML named .gpx", bytesOf("<?xml version=\"1.0\"?><GPIF></GPIF>", 64),
         "unsupported GP format (only GP3, GP4, GP5 supported)"},
        {"version text one byte early", bytesOf("FICHIER GUITAR PRO v5.00", 64),
         "unsupported GP format (only GP3, GP4, GP5 supported)"},
    };
    for (const auto& c : cases) {
        const auto result = parseGPFile(c.data);
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error().text(), c.error) << c.what;
    }
}

TEST(GpFile, HandsGp6AndGp7ContainersOnWithoutReadingThemAsBinary)
{
    for (const std::string& magic :
         {std::string("PK\x03\x04", 4), std::string("BCFZ"), std::string("BCFS")}) {
        // Only four bytes are given, well under the 31 a binary score needs. Since neither
        // binary-path error appears, these signatures must be recognised before the size check.
        const auto result = parseGPFile(bytesOf(magic, 4));
        ASSERT_FALSE(result.ok()) << magic;
        EXPECT_NE(result.error().text(), "file too small to be a valid GP file");
        EXPECT_NE(result.error().text(), "unsupported GP format (only GP3, GP4, GP5 supported)");
    }
}

TEST(GpFile, DetectsVersionAndGp5Layout)
{
    struct Case
    {
        std::string text;
        std::optional<gp::GpFormat> format;
    };
    using gp::GpVersion;
    const Case cases[] = {
        {"FICHIER GUITAR PRO v3.00", gp::GpFormat{GpVersion::GP3, false}},
        {"FICHIER GUITAR PRO v4.00", gp::GpFormat{GpVersion::GP4, false}},
        {"FICHIER GUITAR PRO v4.06", gp::GpFormat{GpVersion::GP4, false}},
        {"FICHIER GUITAR PRO v5.00", gp::GpFormat{GpVersion::GP5, false}},
        {"FICHIER GUITAR PRO v5.10", gp::GpFormat{GpVersion::GP5, true}},
        {"FICHIER GUITAR PRO L5.10", gp::GpFormat{GpVersion::GP5, true}},
        {"FICHIER GUITAR PRO v2.21", std::nullopt},
    };
    for (const auto& c : cases) {
        // The writer's version does not matter here, because only the padded text is inspected.
        // Version 5.10 in either spelling selects the later GP5 layout, while 2.21 is not
        // recognised.
        const auto data = GpWriter(GpVersion::GP3).padded(c.text, 30).bytes();
        EXPECT_EQ(gp::detectGpFormat(data), c.format) << c.text;
    }
}

TEST(GpFile, VersionTextAloneGivesTheDefaultSong)
{
    const auto data = GpWriter(gp::GpVersion::GP5).versionText().bytes();
    // One leading byte plus 30 bytes of text is the smallest input that passes the size check. It
    // yields a song with the default title and tempo, no time signature and one default track.
    ASSERT_EQ(data.size(), 31u);
    const Song song = parseOk(data);
    EXPECT_EQ(song.Title, "Unknown Song");
    EXPECT_EQ(song.Tempo, 120);
    EXPECT_EQ(song.TimeSignature, "");
    ASSERT_EQ(song.Tracks.size(), 1u);
    EXPECT_EQ(song.Tracks[0], defaultTrack());
}

TEST(GpFile, ReadsSongInformationInEveryVersion)
{
    for (auto version : {gp::GpVersion::GP3, gp::GpVersion::GP4, gp::GpVersion::GP5}) {
        // Every version is written in both layouts, giving six combinations.
        for (bool layout510 : {false, true}) {
            GpWriter w(version, layout510);
            w.songBlock(SongBlock()
                            .title(std::string(" Ti\0tle ", 8))
                            .artist("Artist")
                            .tempo(87)
                            .notice({"line 1", "line 2"}))
                .plainHeader()
                .track("Lead", 6)
                .measureStart()
                .voice(1)
                .noteBeat(2, 5)
                .secondVoice();
            const Song song = parseOk(w.bytes());
            // Gives each version and layout pair its own number in failure output.
            SCOPED_TRACE(static_cast<int>(version) * 2 + layout510);
            EXPECT_EQ(song.Title, "Title");
            EXPECT_EQ(song.Artist, "Artist");
            EXPECT_EQ(song.Tempo, 87);
            // The time signature comes from the plain measure header that was written.
            EXPECT_EQ(song.TimeSignature, "4/4");
            ASSERT_EQ(song.Tracks.size(), 1u);
            EXPECT_EQ(song.Tracks[0].Name, "Lead");
            ASSERT_EQ(song.Tracks[0].Measures.size(), 1u);
            const auto& beats = song.Tracks[0].Measures[0].Beats;
            ASSERT_EQ(beats.size(), 1u);
            ASSERT_EQ(beats[0].Notes.size(), 1u);
            EXPECT_EQ(beats[0].Notes[0].String, 2);
            EXPECT_EQ(beats[0].Notes[0].Fret, 5);
        }
    }
}

TEST(GpFile, TempoOutsideItsRangeBecomes120)
{
    // The stored range 30 to 500 is inclusive; 29, 501 and negative values become 120.
    const std::pair<std::int32_t, std::int64_t> cases[] = {
        {29, 120}, {30, 30}, {500, 500}, {501, 120}, {-5, 120}};
    for (const auto& [stored, expected] : cases) {
        GpWriter w(gp::GpVersion::GP4);
        // Zero measures is outside the count limits, yet the tempo is still read, as the count
        // test below also relies on.
        w.songBlock(SongBlock().tempo(stored).measures(0));
        EXPECT_EQ(parseOk(w.bytes()).Tempo, expected) << stored;
    }
}

TEST(GpFile, ReadsOnly256NoticeLines)
{
    // 300 lines are announced; the bytes after line 256 are taken as the following fields, so a
    // tempo written there is what the reader finds.
    GpWriter w(gp::GpVersion::GP3);
    w.versionText();
    // Eight empty text fields come before the notice line count.
    for (int i = 0; i < 8; ++i)
        w.str("");
    w.i32(300);
    for (int i = 0; i < 256; ++i)
        w.str("notice");
    w.songBlockAfterNotice(SongBlock().tempo(77)).plainHeader().guitarTrack().voice(0);
    const Song song = parseOk(w.bytes());
    EXPECT_EQ(song.Tempo, 77);
    EXPECT_EQ(song.Tracks[0].Measures.size(), 1u);
}

TEST(GpFile, CountsOutsideTheirLimitsKeepOnlyTheSongInformation)
{
    // Pairs of measure and track counts. The cases bound the valid ranges to 1 to 2000 measures
    // and 1 to 100 tracks. A count outside them keeps title and tempo but drops everything after,
    // leaving one default track and no time signature, even though a valid header, track and
    // measure follow.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {2001, 1}, {0, 1}, {-1, 1}, {1, 0}, {1, 101}};
    for (const auto& [measures, tracks] : cases) {
        GpWriter w(gp::GpVersion::GP5);
        w.songBlock(SongBlock().title("Kept").tempo(90).measures(measures).tracks(tracks));
        w.plainHeader().guitarTrack().measureStart().voice(1).noteBeat(1, 1).secondVoice();
        const Song song = parseOk(w.bytes());
        EXPECT_EQ(song.Title, "Kept");
        EXPECT_EQ(song.Tempo, 90);
        EXPECT_EQ(song.TimeSignature, "");
        ASSERT_EQ(song.Tracks.size(), 1u);
        EXPECT_EQ(song.Tracks[0], defaultTrack()) << measures << " " << tracks;
    }
}

TEST(GpFile, StringCountOutsideOneToSevenGivesSixStrings)
{
    // Seven tuning values are always written; the string count decides how many the track keeps.
    const std::vector<std::int32_t> tuning = {64, 59, 55, 50, 45, 40, 35};
    // Counts 0, 8 and -3 fall back to six strings, so the track keeps the first six values, while
    // 4 and 7 are kept as given.
    const std::pair<std::int32_t, std::size_t> cases[] = {{0, 6}, {8, 6}, {-3, 6}, {4, 4}, {7, 7}};
    for (const auto& [count, strings] : cases) {
        GpWriter w(gp::GpVersion::GP4);
        w.songBlock({}).plainHeader().track("Bass", count, tuning).voice(0);
        const Song song = parseOk(w.bytes());
        const auto& t = song.Tracks.at(0);
        EXPECT_EQ(t.TuningMIDI, std::vector<std::int64_t>(
                                    tuning.begin(), tuning.begin() + static_cast<long>(strings)))
            << count;
        ASSERT_EQ(t.Tuning.size(), strings);
        // 64 is the first tuning value, named E4.
        EXPECT_EQ(t.Tuning.front(), "E4");
        EXPECT_EQ(t.Tuning.back(), getNoteName(tuning[strings - 1]));
    }
}

TEST(GpFile, EveryTrackGetsEveryMeasureEvenWhenTheDataEndsEarly)
{
    GpWriter w(gp::GpVersion::GP5);
    w.songBlock(SongBlock().measures(3).tracks(2));
    // Measure 2 sets 3/8 with flags 0x03 followed by four zero beam bytes. Measure 3 is plain and
    // inherits both parts.
    w.plainHeader().raw({0x03, 3, 8}).raw({0, 0, 0, 0}).headerEnd().plainHeader();
    w.guitarTrack().track("Bass", 4);
    // Only the first of six measure blocks (three measures times two tracks) is written.
    w.measureStart().voice(1).noteBeat(1, 3).secondVoice(); // measure 1, track 1; then nothing
    const Song song = parseOk(w.bytes());
    ASSERT_EQ(song.Tracks.size(), 2u);
    for (const auto& t : song.Tracks) {
        ASSERT_EQ(t.Measures.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(t.Measures[i].Number, static_cast<std::int64_t>(i) + 1);
        EXPECT_EQ(t.Measures[1].Numerator, 3);
        EXPECT_EQ(t.Measures[1].Denominator, 8);
        EXPECT_EQ(t.Measures[2].Denominator, 8);
    }
    EXPECT_EQ(song.Tracks[0].Measures[0].Beats.size(), 1u);
    // Measures without data still exist, numbered and timed, but hold no beats.
    EXPECT_TRUE(song.Tracks[1].Measures[2].Beats.empty());
}

// Cutting a real-looking file anywhere must neither fail nor lose the measure structure.
TEST(GpFile, EveryPrefixOfAFileReadsToACompleteStructure)
{
    for (auto version : {gp::GpVersion::GP3, gp::GpVersion::GP4, gp::GpVersion::GP5}) {
        GpWriter w(version);
        w.songBlock(SongBlock().title("Cut").measures(2).tracks(2));
        w.plainHeader().plainHeader().guitarTrack().track("Bass", 4);
        // Two measures times two tracks gives four measure blocks, each holding a note beat and
        // then a rest.
        for (int m = 0; m < 4; ++m)
            w.measureStart().voice(2).noteBeat(1, 3).restBeat().secondVoice();
        const auto& full = w.bytes();
        // Starts at 31, the smallest size that passes the size check, and cuts at every byte up to
        // the full file.
        for (std::size_t size = 31; size <= full.size(); ++size) {
            const std::vector<std::uint8_t> prefix(full.begin(),
                                                   full.begin() + static_cast<long>(size));
            const auto result = parseGPFile(prefix);
            ASSERT_TRUE(result.ok()) << size;
            const auto& tracks = result->Tracks;
            ASSERT_FALSE(tracks.empty());
            // Fewer than two tracks means the cut fell before the track list was complete and the
            // default track was used. When both tracks were read, both must still have two
            // measures.
            if (tracks.size() == 2) {
                EXPECT_EQ(tracks[0].Measures.size(), 2u) << size;
                EXPECT_EQ(tracks[1].Measures.size(), 2u) << size;
            }
        }
        // Only the full file reads the last block completely: track 2, measure 2, both beats.
        EXPECT_EQ(parseOk(full).Tracks[1].Measures[1].Beats.size(), 2u);
    }
}

} // namespace
} // namespace corvanta::song
