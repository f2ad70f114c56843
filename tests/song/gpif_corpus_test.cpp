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

// Every GP6 (.gpx) and GP7/GP8 (.gp) file of the shared corpus, read through the format
// dispatch, agrees with the figures an independent reader recorded for it.
TEST(GpifCorpus, EveryGpifFileAgreesWithTheIndependentReader)
{
    if (!corpusAvailable())
        GTEST_SKIP() << "shared corpus not found at " << testing::corpusDir()
                     << "; the real-file check needs it";
    auto expectations = loadCorpusExpectations("gpx");
    const auto zips = loadCorpusExpectations("gpif-zip");
    ASSERT_FALSE(expectations.empty());
    ASSERT_FALSE(zips.empty());
    expectations.insert(expectations.end(), zips.begin(), zips.end());

    for (auto& expected : expectations) {
        SCOPED_TRACE(expected.file);
        const auto bytes = readCorpusFile(expected.file);
        ASSERT_FALSE(bytes.empty()) << "cannot read the file";
        const auto song = parseGPFile(bytes);
        ASSERT_TRUE(song.ok()) << song.error().text();

        // Grace beats still count as beats of their own here.
        for (auto& t : expected.tracks) {
            t.beats += t.graceBeats;
            t.notes += t.graceNotes;
            t.graceNotes = 0;
        }
        for (const auto& mismatch : structuralMismatches(*song, expected))
            ADD_FAILURE() << mismatch;
        const std::string title = expected.title.empty() ? "Untitled" : expected.title;
        EXPECT_TRUE(textMatches(song->Title, title)) << song->Title;
        EXPECT_TRUE(textMatches(song->Artist, expected.artist)) << song->Artist;
        EXPECT_TRUE(textMatches(song->Album, expected.album)) << song->Album;
        EXPECT_EQ(song->Tempo, expected.tempo);
    }
}

} // namespace
} // namespace corvanta::song
