#include "corpus_expectations.h"
#include "song/gp_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvanta::song {
namespace {

using corvanta::testing::corpusAvailable;
using corvanta::testing::readCorpusFile;

// A real file that walks through the keys, one per master bar: each measure of every track
// carries the key of its master bar, so a view can tell where the key changes.
TEST(KeyCorpus, EveryMeasureCarriesTheKeyOfItsMasterBar)
{
    if (!corpusAvailable())
        GTEST_SKIP() << "shared corpus not found at " << testing::corpusDir()
                     << "; the real-file check needs it";
    const auto parsed =
        parseGPFile(readCorpusFile("gp/at__visual-tests__music-notation__key-signatures.gp"));
    ASSERT_TRUE(parsed.ok()) << parsed.error().text();
    // The file's master bars name 0, 0, 6 ... 1 sharps, then 1 to 7 flats; seven flats have
    // no name in the key tables, so that measure's key is unknown.
    const std::vector<std::string> expected = {
        "C major", "C major",  "F# major", "B major",  "E major",  "A major",  "D major", "G major",
        "F major", "Bb major", "Eb major", "Ab major", "Db major", "Gb major", ""};
    ASSERT_FALSE(parsed->Tracks.empty());
    for (const auto& track : parsed->Tracks) {
        std::vector<std::string> keys;
        for (const auto& m : track.Measures)
            keys.push_back(m.Key);
        EXPECT_EQ(keys, expected) << track.Name;
    }
    EXPECT_EQ(parsed->KeySignature, "C major");
}

// GP4 and GP5 files that step through every key: C, then one to seven sharps, one to seven
// flats, first major and then minor, closing in C minor. The headers state each new key; the
// measures after the last statement keep it.
TEST(KeyCorpus, MeasuresOfBinaryFilesFollowTheirHeadersKeys)
{
    if (!corpusAvailable())
        GTEST_SKIP() << "shared corpus not found at " << testing::corpusDir()
                     << "; the real-file check needs it";
    const std::vector<std::string> tonics = {"C", "G",  "D",  "A",  "E",  "B",  "F#", "C#",
                                             "F", "Bb", "Eb", "Ab", "Db", "Gb", "Cb"};
    std::vector<std::string> expected;
    for (const char* mode : {" major", " minor"}) {
        for (const auto& t : tonics)
            expected.push_back(t + mode);
    }
    expected.push_back("C minor");
    expected.push_back("C minor");
    for (const char* file : {"gp4/sl__keysig.gp4", "gp5/sl__keysig.gp5"}) {
        const auto parsed = parseGPFile(readCorpusFile(file));
        ASSERT_TRUE(parsed.ok()) << file << ": " << parsed.error().text();
        ASSERT_EQ(parsed->Tracks.size(), 1u) << file;
        std::vector<std::string> keys;
        for (const auto& m : parsed->Tracks[0].Measures)
            keys.push_back(m.Key);
        EXPECT_EQ(keys, expected) << file;
    }
}

} // namespace
} // namespace corvanta::song
