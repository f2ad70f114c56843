#include "corpus_expectations.h"
#include "song/gp/gp_reader.h"
#include "song/gp_file.h"

#include <gtest/gtest.h>

namespace corvanta::song {
namespace {

using corvanta::testing::corpusAvailable;
using corvanta::testing::loadCorpusExpectations;
using corvanta::testing::readCorpusFile;
using corvanta::testing::structuralMismatches;
using corvanta::testing::textMatches;

// Every GP3/GP4/GP5 file of the shared corpus agrees with the figures an independent reader
// recorded for it.
TEST(GpCorpus, EveryBinaryFileAgreesWithTheIndependentReader)
{
    if (!corpusAvailable())
        GTEST_SKIP() << "shared corpus not found at " << testing::corpusDir()
                     << "; the real-file check needs it";
    const auto expectations = loadCorpusExpectations("gp3-5");
    ASSERT_FALSE(expectations.empty());

    for (const auto& expected : expectations) {
        SCOPED_TRACE(expected.file);
        const auto bytes = readCorpusFile(expected.file);
        ASSERT_FALSE(bytes.empty()) << "cannot read the file";
        const auto song = parseGPFile(bytes);
        ASSERT_TRUE(song.ok()) << song.error().text();

        for (const auto& mismatch : structuralMismatches(*song, expected))
            ADD_FAILURE() << mismatch;
        const std::string title = expected.title.empty() ? "Unknown Song" : expected.title;
        EXPECT_TRUE(textMatches(song->Title, title)) << song->Title;
        EXPECT_TRUE(textMatches(song->Artist, expected.artist)) << song->Artist;
        EXPECT_TRUE(textMatches(song->Album, expected.album)) << song->Album;
        const std::int64_t tempo =
            expected.tempo < 30 || expected.tempo > 500 ? 120 : expected.tempo;
        EXPECT_EQ(song->Tempo, tempo);
    }
}

// A layout fault anywhere leaves the cursor off the end of the data, even when the counts still
// happen to agree. Some writers add up to four zero bytes after the last measure.
TEST(GpCorpus, EveryBinaryFileIsReadToItsLastByte)
{
    if (!corpusAvailable())
        GTEST_SKIP() << "shared corpus not found at " << testing::corpusDir()
                     << "; the real-file check needs it";
    for (const auto& expected : loadCorpusExpectations("gp3-5")) {
        SCOPED_TRACE(expected.file);
        const auto bytes = readCorpusFile(expected.file);
        const auto format = gp::detectGpFormat(bytes);
        ASSERT_TRUE(format.has_value());
        gp::GpReader reader(bytes, *format);
        reader.parseGPSong();
        ASSERT_LE(reader.position(), bytes.size());
        const std::vector<std::uint8_t> rest(bytes.begin() + static_cast<long>(reader.position()),
                                             bytes.end());
        EXPECT_LE(rest.size(), 4u);
        EXPECT_EQ(rest, std::vector<std::uint8_t>(rest.size(), 0));
    }
}

} // namespace
} // namespace corvanta::song
