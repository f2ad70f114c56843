// Hostile and damaged files: every fixture is small and made here, and each must give a clean
// error or a bounded song.
#include "gpif_fixture.h"
#include "song/gp_file.h"
#include "song/gp_writer.h"
#include "song/gpif/gpx_container.h"
#include "song/song_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvanta::song {
namespace {

using corvanta::testing::bcfsImage;
using corvanta::testing::BcfzWriter;
using corvanta::testing::el;
using corvanta::testing::GpifBuilder;
using corvanta::testing::readGpif;
using corvanta::testing::Xml;
using corvanta::testing::zipArchive;
using gp::GpVersion;
using testing::GpWriter;

// Wraps the built GPIF document as the one score entry of a ZIP archive, which parseGPFile reads
// as a GP7 file; most fixtures below go through it.
std::vector<std::uint8_t> gp7(const GpifBuilder& g)
{
    return zipArchive({{"Content/score.gpif", g.document()}});
}

// Gives n copies of word, each followed by a space, e.g. ("0", 3) gives "0 0 0 ", the
// space-separated id lists and tunings the builders take; the reserve makes even 300000 words a
// single allocation.
std::string repeatWords(const std::string& word, std::size_t n)
{
    std::string s;
    s.reserve((word.size() + 1) * n);
    for (std::size_t i = 0; i < n; ++i)
        s += word + ' ';
    return s;
}

// Sums the notes of every beat of every measure of every track; the budget test prints it when a
// hostile file parses instead of failing, to show how far it expanded.
std::uint64_t noteCount(const Song& s)
{
    std::uint64_t n = 0;
    for (const auto& t : s.Tracks)
        for (const auto& m : t.Measures)
            for (const auto& b : m.Beats)
                n += b.Notes.size();
    return n;
}

// The expected outputs give one replacement character (EF BF BD) per byte of an invalid sequence:
// the cut E2 82 gives two, the overlong pair two, the surrogate three and the four bytes past
// U+10FFFF four, while valid two- and four-byte sequences pass unchanged.
TEST(SongText, InvalidUtf8IsReplacedSequenceBySequence)
{
    struct Case
    {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xF0\x9F\x8E\xB8 riff", "\xF0\x9F\x8E\xB8 riff"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},         // sequence cut short
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong '/'
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // past U+10FFFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(validUtf8(c.in), c.out) << c.in;
}

// Puts a bad byte into each kind of text the GPIF reader keeps, including a lone lead byte as the
// whole artist; Measures[2] is the third master bar, the one carrying the Directions element.
TEST(SongText, EveryGpifTextLeavesTheReaderAsUtf8)
{
    GpifBuilder g;
    g.score().add(el("Title", "Bad \xFF title")).add(el("Artist", "\xC3"));
    g.track("Guitar", "40 45 50 55 59 64");
    g.track("Lead \xFE", "40 45 50 55 59 64");
    g.masterBar("0", "4/4\xFF");
    g.masterBar("0");
    g.masterBar("0").add(Xml("Directions").add(el("Jump", "DaCapo\x80")));
    const auto song = parseGPFile(gp7(g));
    ASSERT_TRUE(song.ok()) << song.error().text();
    EXPECT_EQ(song->Title, "Bad \xEF\xBF\xBD title");
    EXPECT_EQ(song->Artist, "\xEF\xBF\xBD");
    EXPECT_EQ(song->TimeSignature, "4/4\xEF\xBF\xBD");
    ASSERT_EQ(song->Tracks.size(), 2u);
    EXPECT_EQ(song->Tracks[1].Name, "Lead \xEF\xBF\xBD");
    EXPECT_EQ(song->Tracks[0].Measures[2].Direction, "DaCapo\xEF\xBF\xBD");
}

// Pieces are joined in order, an empty CDATA adds nothing, and an empty Title element gives
// "Untitled".
TEST(SongText, ElementTextJoinsAllTextAndCdataChildren)
{
    struct Case
    {
        const char* markup;
        const char* title;
    };
    const Case cases[] = {
        {"<![CDATA[]]><![CDATA[Marooned]]>", "Marooned"},
        {"<![CDATA[Wish ]]>You<![CDATA[ Were Here]]>", "Wish You Were Here"},
        {"<![CDATA[One]]>", "One"},
        {"", "Untitled"},
    };
    for (const auto& c : cases) {
        GpifBuilder g = GpifBuilder::oneBar();
        g.score().add(el("Title", c.markup));
        EXPECT_EQ(readGpif(g).Title, c.title) << c.markup;
    }
}

// Beat 0 uses rhythm 1, a quarter stretched by the tuplet, and is held to kMaxBeatTicks; beat 1's
// negative tuplet is held to 0. The second master bar's INT64_MAX numerator and denominator 3 come
// out as kMaxNumerator and 2.
TEST(ReaderClamps, GpifDurationsAndMetresStayWithinMusic)
{
    GpifBuilder g = GpifBuilder::oneBar("0 1 2");
    g.masterBar("0", "9223372036854775807/3");
    g.beat("0", "1");
    g.beat("1", "2");
    g.beat("2", "3");
    // A tuplet "1:10^15" would last near 10^18 ticks; a negative one less than nothing.
    g.rhythm("1", "Quarter")
        .add(Xml("PrimaryTuplet").attr("num", "1").attr("den", "1000000000000000"));
    g.rhythm("2", "Whole").add(Xml("PrimaryTuplet").attr("num", "1").attr("den", "-5"));
    g.rhythm("3", "Long").add(Xml("AugmentationDot").attr("count", "3"));
    const Song s = readGpif(g);
    const MeasureData& m = s.Tracks.at(0).Measures.at(0);
    ASSERT_EQ(m.Beats.size(), 3u);
    EXPECT_EQ(m.Beats[0].Duration, kMaxBeatTicks);
    EXPECT_EQ(m.Beats[1].Duration, 0);
    // A Long lasts 15360 ticks here; three dots add half, a quarter and an eighth of it: 15360 +
    // 7680 + 3840 + 1920 = 28800.
    EXPECT_EQ(m.Beats[2].Duration, 15360 + 7680 + 3840 + 1920);
    const MeasureData& big = s.Tracks.at(0).Measures.at(1);
    EXPECT_EQ(big.Numerator, kMaxNumerator);
    EXPECT_EQ(big.Denominator, 2);
}

// As the cases show, numerators below 1 become 0 and larger ones stop at 64, while denominators
// below 1 become 0 and others drop to the largest power of two not above them, at most 128: 3
// gives 2, 255 gives 128.
TEST(ReaderClamps, NumbersOfTheMetre)
{
    struct Case
    {
        std::int64_t in, numerator, denominator;
    };
    const Case cases[] = {{0, 0, 0},        {-3, 0, 0},     {1, 1, 1},
                          {3, 3, 2},        {64, 64, 64},   {65, 64, 64},
                          {128, 64, 128},   {255, 64, 128}, {INT64_MAX, 64, 128},
                          {INT64_MIN, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(clampNumerator(c.in), c.numerator) << c.in;
        EXPECT_EQ(clampDenominator(c.in), c.denominator) << c.in;
    }
    EXPECT_EQ(clampBeatTicks(INT64_MAX), kMaxBeatTicks);
    EXPECT_EQ(clampBeatTicks(INT64_MIN), 0);
}

// The expected 64/2 is what clampNumerator and clampDenominator give for 255 and 3, and the song's
// TimeSignature text follows the clamped first measure.
TEST(ReaderClamps, Gp5TimeSignatureBytes)
{
    GpWriter w(GpVersion::GP5);
    w.songBlock(testing::SongBlock().measures(1).tracks(1));
    w.raw({0x03, 255, 3}).raw({0, 0, 0, 0}).headerEnd();
    w.guitarTrack().measureStart().voice(1).noteBeat(1, 3).secondVoice();
    const Song s = testing::parseOk(w.bytes());
    ASSERT_FALSE(s.Tracks.at(0).Measures.empty());
    EXPECT_EQ(s.Tracks[0].Measures[0].Numerator, 64);
    EXPECT_EQ(s.Tracks[0].Measures[0].Denominator, 2);
    EXPECT_EQ(s.TimeSignature, "64/2");
}

// INT64_MIN is the one int64 whose negation does not fit; the reader must still give no key name
// for it.
TEST(ReaderClamps, MostNegativeKeyCountNamesNoKey)
{
    GpifBuilder g = GpifBuilder::oneBar();
    g.masterBar("0").add(Xml("Key").add(el("AccidentalCount", "-9223372036854775808")));
    EXPECT_EQ(readGpif(g).KeySignature, "");
}

// A tuning of 100000 strings keeps only its first kMaxTrackStrings.
TEST(ReaderClamps, TuningLongerThanAnyInstrumentIsCut)
{
    GpifBuilder g;
    g.track("Harp", repeatWords("40", 100000));
    g.masterBar("0");
    const Song s = readGpif(g);
    EXPECT_EQ(s.Tracks.at(0).TuningMIDI.size(), kMaxTrackStrings);
}

// Fan-out and bomb shapes: a few kilobytes that would expand without bound. Each must stop at
// the budget with the error that names it.
TEST(ReadBudgets, HostileGpifShapesStopWithScoreTooLarge)
{
    // errorStart is a prefix the error text must begin with, so the counts named after it may
    // vary.
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string errorStart;
    };
    std::vector<Case> cases;
    {
        // One voice naming the same beat, which names the same notes, over and over.
        GpifBuilder g = GpifBuilder::oneBar(repeatWords("0", 300000));
        // One beat record with 8 notes, named 300000 times by the voice, would give 2.4 million
        // notes from a one-note record.
        g.beat("0", "0", repeatWords("0", 8));
        g.note("0", "3", "5");
        cases.push_back({"beats and notes fan out", gp7(g), "score too large: more than"});
    }
    {
        // Grace beats waiting for a beat that takes time, all pointing at one record.
        GpifBuilder g = GpifBuilder::oneBar(repeatWords("1", 200000) + "0");
        g.beat("0", "0", "0");
        g.beat("1", "0", repeatWords("0", 4)).add(el("GraceNotes", "BeforeBeat"));
        g.note("0", "3", "5");
        cases.push_back({"pending grace beats", gp7(g), "score too large: more than"});
    }
    {
        // Many tracks times many master bars.
        GpifBuilder g;
        // 1500 tracks times 1500 master bars would make 2,250,000 measures, more than the 1000000
        // that even the largest budget allows.
        for (int t = 0; t < 1500; ++t)
            g.track("T");
        for (int m = 0; m < 1500; ++m)
            g.masterBar("");
        cases.push_back({"tracks times master bars", gp7(g), "score too large: more than"});
    }
    {
        // Empty elements by the hundred thousand.
        GpifBuilder g = GpifBuilder::oneBar();
        g.score().raw(repeatWords("<a/>", 400000));
        cases.push_back({"empty XML nodes", gp7(g), "score too large: more than"});
    }
    {
        // Text that unpacks far beyond what its archive could honestly hold.
        GpifBuilder g = GpifBuilder::oneBar();
        // 8 MiB of spaces compresses to very little in the ZIP, so the unpacked size must be
        // checked, not the archive's.
        g.score().add(el("Notices", std::string(8u << 20, ' ')));
        cases.push_back(
            {"deflate bomb", gp7(g), "score too large: the score document unpacks to more than"});
    }
    {
        // Several candidate entries: together they may not exceed the budget either.
        const std::string big(3u << 20, ' ');
        // Each 3 MiB entry may fit alone; the three together, 9 MiB, must not.
        cases.push_back({"several candidates",
                         zipArchive({{"a.gpif", big}, {"b.gpif", big}, {"c.gpif", big}}),
                         "score too large: the score document unpacks to more than"});
    }
    {
        // A BCFZ stream declaring 400 MB.
        BcfzWriter w(400u << 20);
        w.literal("BCFS");
        cases.push_back({"BCFZ bomb", w.bytes(), "score too large: the score document unpacks"});
    }
    {
        // The same fan-out in a plain GPX container, which cannot rely on compression.
        GpifBuilder g = GpifBuilder::oneBar(repeatWords("0", 30000));
        g.beat("0", "0", repeatWords("0", 64));
        g.note("0", "3", "5");
        cases.push_back({"GPX fan-out", bcfsImage({{"score.gpif", g.document()}}),
                         "score too large: more than"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto song = parseGPFile(c.bytes);
        // The dereference runs only when the parse wrongly succeeded, to report how many notes
        // came out of how few bytes.
        ASSERT_FALSE(song.ok()) << noteCount(*song) << " notes from " << c.bytes.size() << " bytes";
        // rfind(prefix, 0) == 0 is a starts-with test.
        EXPECT_EQ(song.error().text().rfind(c.errorStart, 0), 0u) << song.error().text();
    }
}

// For 1000 bytes the note limit is 100000 + 4000; a 2^40-byte file reaches the 500000-note and
// 1000000-measure caps.
TEST(ReadBudgets, BudgetGrowsWithTheFileAndStopsAtItsCap)
{
    ReadBudget small(1000);
    EXPECT_EQ(small.maxNotes(), 100000u + 4000u);
    // Reaching the limit exactly is allowed; only one note past it fails and fills what().
    EXPECT_TRUE(small.addNotes(small.maxNotes()));
    EXPECT_FALSE(small.exceeded());
    EXPECT_FALSE(small.addNotes(1));
    EXPECT_EQ(small.what(), "score too large: more than 104000 notes");
    // Once exceeded, the budget refuses further adds of any kind.
    EXPECT_FALSE(small.addBeats(1)) << "the first excess ends the read";

    const ReadBudget huge(std::size_t{1} << 40);
    EXPECT_EQ(huge.maxNotes(), 500000u);
    EXPECT_EQ(huge.maxMeasures(), 1000000u);
}

// A file that ends before its declared content keeps its readable part and says what is
// missing; one that ends where it should reads without a warning.
TEST(DamagedFiles, TruncatedGp5NamesTheFirstMissingMeasure)
{
    // Three GP5 measures of two beats each on one track; measure i has frets 5 + i.
    GpWriter w(GpVersion::GP5);
    w.songBlock(testing::SongBlock().measures(3).tracks(1));
    w.plainHeader().plainHeader().plainHeader().guitarTrack();
    // Byte offset where the measure data starts, after the headers and track.
    const std::size_t measuresStart = w.bytes().size();
    for (int i = 0; i < 3; ++i)
        w.measureStart().voice(2).noteBeat(1, 5 + i).noteBeat(2, 5 + i).secondVoice();
    const auto whole = w.bytes();
    const Song full = testing::parseOk(whole);
    EXPECT_EQ(full.ReadWarning, "");

    auto withTrailing = whole;
    // Bytes after the last measure are ignored without a warning.
    withTrailing.insert(withTrailing.end(), {1, 2, 3});
    EXPECT_EQ(testing::parseOk(withTrailing).ReadWarning, "") << "trailing bytes are accepted";

    // Cut in the middle of the second measure.
    const std::size_t perMeasure = (whole.size() - measuresStart) / 3;
    const std::vector<std::uint8_t> cut(
        whole.begin(),
        whole.begin() + static_cast<std::ptrdiff_t>(measuresStart + perMeasure * 3 / 2));
    const Song part = testing::parseOk(cut);
    EXPECT_EQ(part.ReadWarning, "the file ends early: measures 2… are missing");
    // Measures lost to the cut stay present, so every track keeps the declared number of measures.
    ASSERT_EQ(part.Tracks.at(0).Measures.size(), 3u) << "the structure stays complete";
    ASSERT_EQ(part.Tracks[0].Measures[0].Beats.size(), 2u) << "the readable part is kept";
    EXPECT_EQ(part.Tracks[0].Measures[0].Beats[1].Notes.at(0).Fret, 5);

    // Cutting exactly where the measures start leaves none readable, so the warning starts at
    // measure 1.
    const std::vector<std::uint8_t> noMeasures(
        whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(measuresStart));
    EXPECT_EQ(testing::parseOk(noMeasures).ReadWarning,
              "the file ends early: measures 1… are missing");
}

TEST(DamagedFiles, BrokenContainersSayTheFileIsDamaged)
{
    // The byte pattern searched for in the archive to place the second flipped byte.
    static constexpr std::uint8_t kCentral[] = {'P', 'K', 1, 2};
    GpifBuilder g = GpifBuilder::oneBar();
    // The long title makes the archive large enough that the fixed offsets below land inside it.
    g.score().add(el("Title", std::string(20000, 'x')));
    const auto archive = gp7(g);

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string errorStart;
    };
    std::vector<Case> cases;
    {
        // Each case corrupts its own copy of the one archive.
        auto broken = archive;
        // Inside the compressed data of the only entry: broken deflate data or a CRC mismatch.
        for (std::size_t i = 60; i < 90; ++i)
            broken[i] ^= 0x5A;
        cases.push_back({"damaged entry", broken,
                         "the file is damaged or cut short: not a valid GP6/GP7 ZIP: "});
    }
    {
        // Intact data under a checksum that does not match it.
        auto crc = archive;
        // Offset of the first kCentral match; the loop flips the byte at offset 14 and the one 16
        // bytes past this match, so the stored checksums no longer match the intact data.
        const auto central =
            std::search(crc.begin(), crc.end(), std::begin(kCentral), std::end(kCentral)) -
            crc.begin();
        for (std::size_t at : {std::size_t{14}, static_cast<std::size_t>(central) + 16})
            crc[at] ^= 0xFF;
        cases.push_back({"CRC mismatch", crc,
                         "the file is damaged or cut short: not a valid GP6/GP7 ZIP: CRC error"});
    }
    // Half the archive: the parse must fail with the damaged-file prefix.
    cases.push_back(
        {"ZIP cut short",
         std::vector<std::uint8_t>(archive.begin(), archive.begin() + archive.size() / 2),
         "the file is damaged or cut short: not a valid GP6/GP7 ZIP: "});
    const auto image = bcfsImage({{"score.gpif", g.document()}});
    // The GPX image cut at 4 + 4096 + 2000 bytes; the error must name a sector.
    cases.push_back({"GPX cut short",
                     std::vector<std::uint8_t>(image.begin(), image.begin() + 4 + 4096 + 2000),
                     "the file is damaged or cut short: not a valid GPX file: sector "});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto song = parseGPFile(c.bytes);
        ASSERT_FALSE(song.ok());
        EXPECT_EQ(song.error().text().rfind(c.errorStart, 0), 0u) << song.error().text();
    }
}

} // namespace
} // namespace corvanta::song
