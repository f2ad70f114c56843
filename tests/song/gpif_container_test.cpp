/*
 * Feeds ZIP archives, BCFS sector images and BCFZ compressed streams, built by fixture helpers, to
 * parseGP6File, parseGPFile or gpif::inflateBcfz, then checks either the song that comes out or
 * the exact error text. Most documents come from titled(), so the parsed title shows which
 * container entry the reader took. Failure cases compare the whole text, or only its start when
 * the expected text ends in ": ". In that case the actual text must also be longer than the
 * prefix, so a cause has to follow it.
 */
#include "gpif_fixture.h"
#include "song/gp6_reader.h"
#include "song/gp_file.h"
#include "song/gpif/gpx_container.h"

#include <gtest/gtest.h>

namespace corvanta::song {
namespace {

using testing::bcfsImage;
using testing::BcfzWriter;
using testing::bytesOf;
using testing::GpifBuilder;
using testing::zipArchive;

// Builds a one-bar GPIF document whose Title is `title`. The title reaches Song::Title, which is
// how each test tells which entry or container was read.
std::string titled(const std::string& title)
{
    GpifBuilder g = GpifBuilder::oneBar();
    g.score().add(testing::el("Title", title));
    return g.document();
}

// The VERSION entry comes first and is passed over. Getting "First" rather than "Second" shows
// that the earlier GPIF entry wins, even though the later one sits in another folder with an
// upper-case extension.
TEST(GpifContainer, ZipReadsTheFirstStoredGpifEntryWhereverItLies)
{
    const auto archive = zipArchive({{"VERSION", "7.0"},
                                     {"Content/score.gpif", titled("First")},
                                     {"Other/second.GPIF", titled("Second")}});
    const auto song = parseGP6File(archive);
    ASSERT_TRUE(song.ok()) << song.error().text();
    EXPECT_EQ(song->Title, "First");
    ASSERT_EQ(song->Tracks.size(), 1u);
    EXPECT_EQ(song->Tracks[0].Measures.size(), 1u);
}

TEST(GpifContainer, FailuresCarryTheirExactTexts)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> data;
        std::string error; // whole text, or its start when it ends in ": "
    };
    // The two BCFZ error cases trace as follows: after the 2-byte literal "ab", a back-reference
    // with offset 5 points before the data. A declared size of 0xFFFFFFFF trips the size cap
    // before any output is made.
    const std::vector<Case> cases = {
        {"archive without a GPIF entry", zipArchive({{"Content/readme.txt", "x"}}),
         "no GPIF content found in GP6/GP7 file"},
        {"bytes that are no archive", bytesOf("PK\x03\x04 not really a zip"),
         "the file is damaged or cut short: not a valid GP6/GP7 ZIP: "},
        {"document that is not XML", zipArchive({{"score.gpif", "<GPIF><Score></GPIF>"}}),
         "failed to parse GPIF XML: "},
        {"empty document", zipArchive({{"score.gpif", ""}}), "failed to parse GPIF XML: "},
        {"BCFS without score.gpif", bcfsImage({{"misc.xml", "<x/>"}}),
         "no GPIF content found in GP6/GP7 file"},
        {"BCFZ back-reference before the data", BcfzWriter(10).literal("ab").copy(4, 5, 3).bytes(),
         "the file is damaged or cut short: not a valid GPX file: "},
        {"BCFZ declaring more than the size cap", BcfzWriter(0xFFFFFFFFu).literal("a").bytes(),
         "score too large: "},
        {"BCFZ header cut short", bytesOf("BCFZ\x01"),
         "the file is damaged or cut short: not a valid GPX file: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto song = parseGP6File(c.data);
        ASSERT_FALSE(song.ok());
        // A prefix match alone would also accept an error with no cause, so the length check makes
        // sure something follows the prefix.
        if (c.error.ends_with(": ")) {
            EXPECT_TRUE(song.error().text().starts_with(c.error)) << song.error().text();
            EXPECT_GT(song.error().text().size(), c.error.size()) << "cause missing";
        } else {
            EXPECT_EQ(song.error().text(), c.error);
        }
    }
}

TEST(GpifContainer, BcfsJoinsTheSectorsOfScoreGpifAndCutsThemToItsSize)
{
    // Long enough to span two sectors; padding in the last sector must be cut away.
    const std::string doc = titled(std::string(5000, 'x'));
    // misc.xml comes first so that score.gpif does not start in the first data sector.
    const auto image = bcfsImage({{"misc.xml", "<x/>"}, {"score.gpif", doc}});
    const auto plain = parseGP6File(image);
    ASSERT_TRUE(plain.ok()) << plain.error().text();
    EXPECT_EQ(plain->Title, std::string(5000, 'x'));

    // Compressing the same image must yield a Song equal to the plain one in every field, not just
    // the title.
    const auto compressed = parseGP6File(BcfzWriter::compress(image));
    ASSERT_TRUE(compressed.ok()) << compressed.error().text();
    EXPECT_EQ(*compressed, *plain);
}

// Worked traces: "abc" followed by a copy of offset 3 and length 2 gives "abcab". Length 9 at
// offset 3 stops after 3 bytes, giving "abcabc". Output stops at the declared size, and input that
// ends early is not an error. In these cases the copy's second argument acts as the offset and its
// third as the length.
TEST(GpifContainer, BcfzBackReferencesCopyAtMostTheirOffset)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> stream;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"copy shorter than its offset", BcfzWriter(5).literal("abc").copy(3, 3, 2).bytes(),
         "abcab"},
        {"copy longer than its offset stops at the offset",
         BcfzWriter(6).literal("abc").copy(4, 3, 9).bytes(), "abcabc"},
        {"output cut to the declared size", BcfzWriter(4).literal("abcdef").bytes(), "abcd"},
        {"input ending early leaves a short result", BcfzWriter(100).literal("ab").bytes(), "ab"},
        {"zero offset copies nothing",
         BcfzWriter(3).literal("a").copy(2, 0, 3).literal("b").bytes(), "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Calls the decompressor directly, so these cases check raw BCFZ output without any BCFS
        // or GPIF parsing on top.
        const auto out = gpif::inflateBcfz(c.stream);
        ASSERT_TRUE(out.ok()) << out.error().text();
        EXPECT_EQ(std::string(out->begin(), out->end()), c.expected);
    }
}

TEST(GpifContainer, BcfsSectorOutsideTheImageIsAnError)
{
    // The sector number 999 written here is repeated in the expected error text.
    auto image = bcfsImage({{"score.gpif", titled("T")}});
    // The entry sheet is sector 1; point its first data sector far past the end.
    testing::putU32(image, 4 + 4096 + 0x94, 999);
    const auto song = parseGP6File(image);
    ASSERT_FALSE(song.ok());
    EXPECT_EQ(song.error().text(),
              "the file is damaged or cut short: not a valid GPX file: sector 999 out of range");
}

// Each of the three containers carries the same document and must come back with the same title
// through the general format dispatch.
TEST(GpifContainer, FormatDispatchSendsEveryGpifContainerHere)
{
    const std::string doc = titled("Routed");
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> containers = {
        {"ZIP", zipArchive({{"Content/score.gpif", doc}})},
        {"BCFS", bcfsImage({{"score.gpif", doc}})},
        {"BCFZ", BcfzWriter::compress(bcfsImage({{"score.gpif", doc}}))},
    };
    for (const auto& [what, data] : containers) {
        SCOPED_TRACE(what);
        const auto song = parseGPFile(data);
        ASSERT_TRUE(song.ok()) << song.error().text();
        EXPECT_EQ(song->Title, "Routed");
    }
    // 64 'z' bytes start with no container or GP3/4/5 signature, so the dispatch returns its
    // unsupported-format text.
    const auto other = parseGPFile(bytesOf(std::string(64, 'z')));
    ASSERT_FALSE(other.ok());
    EXPECT_EQ(other.error().text(), "unsupported GP format (only GP3, GP4, GP5 supported)");
}

} // namespace
} // namespace corvanta::song
