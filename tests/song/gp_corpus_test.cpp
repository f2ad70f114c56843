#include "corpus_expectations.h"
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
        const std::int64_t tempo = expected.tempo < 30 || expected.tempo > 500 ? 120
                                                                                : expected.tempo;
        EXPECT_EQ(song->Tempo, tempo);
    }
}

} // namespace
} // namespace corvanta::song
