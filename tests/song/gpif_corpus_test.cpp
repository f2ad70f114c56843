#include "corpus_expectations.h"
#include "song/gp_file.h"

#include <gtest/gtest.h>

#include <iostream>

namespace corvanta::song {
namespace {

std::int64_t graceNotes(const Track& track)
{
    std::int64_t n = 0;
    for (const auto& m : track.Measures)
        for (const auto& b : m.Beats)
            for (const auto& note : b.Notes)
                n += note.GraceNote ? 1 : 0;
    return n;
}

using corvanta::testing::corpusAvailable;
using corvanta::testing::loadCorpusExpectations;
using corvanta::testing::readCorpusFile;
using corvanta::testing::structuralMismatches;
using corvanta::testing::textMatches;

// Every GP6 (.gpx) and GP7/GP8 (.gp) file of the shared corpus, read through the format
// dispatch, agrees with the figures an independent reader recorded for it: grace beats are folded
// into the grace notes of the notes they ornament.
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

    // A grace note whose following beat strikes nothing on its string has no note to ornament
    // and is dropped with its beat, so grace-note records may fall short of the file's grace
    // notes, never exceed them.
    std::int64_t folded = 0;
    std::int64_t written = 0;
    for (auto& expected : expectations) {
        SCOPED_TRACE(expected.file);
        const auto bytes = readCorpusFile(expected.file);
        ASSERT_FALSE(bytes.empty()) << "cannot read the file";
        const auto song = parseGPFile(bytes);
        ASSERT_TRUE(song.ok()) << song.error().text();

        for (const auto& mismatch : structuralMismatches(*song, expected)) {
            // Checked below: not every grace note has a note to ornament.
            if (mismatch.find(" grace notes: ") == std::string::npos)
                ADD_FAILURE() << mismatch;
        }
        for (std::size_t t = 0; t < song->Tracks.size() && t < expected.tracks.size(); ++t) {
            const std::int64_t graces = graceNotes(song->Tracks[t]);
            EXPECT_LE(graces, expected.tracks[t].graceNotes) << "track " << t + 1;
            folded += graces;
            written += expected.tracks[t].graceNotes;
        }
        const std::string title = expected.title.empty() ? "Untitled" : expected.title;
        EXPECT_TRUE(textMatches(song->Title, title)) << song->Title;
        EXPECT_TRUE(textMatches(song->Artist, expected.artist)) << song->Artist;
        EXPECT_TRUE(textMatches(song->Album, expected.album)) << song->Album;
        EXPECT_EQ(song->Tempo, expected.tempo);
    }
    EXPECT_GT(folded, 0);
    std::cout << "grace notes folded into the notes they ornament: " << folded << " of " << written
              << "\n";
}

} // namespace
} // namespace corvanta::song

namespace corvanta::song {
namespace {

// Files named after one slide kind hold it on every slid note, read as that kind.
TEST(GpifCorpus, FilesNamedAfterASlideReadAsThatSlide)
{
    if (!corvanta::testing::corpusAvailable())
        GTEST_SKIP() << "shared corpus not found; the real-file check needs it";
    struct Case
    {
        const char* file;
        std::int64_t slide; // 1 shift, 2 legato, 3 in from below, 6 out upwards
    };
    for (const Case c : {Case{"gp/sl__shift-slide.gp", 1}, Case{"gp/sl__legato-slide.gp", 2},
                         Case{"gp/sl__slide-in-below.gp", 3}, Case{"gp/sl__slide-out-up.gp", 6}}) {
        SCOPED_TRACE(c.file);
        const auto parsed = parseGPFile(corvanta::testing::readCorpusFile(c.file));
        ASSERT_TRUE(parsed.ok()) << parsed.error().text();
        std::vector<std::int64_t> kinds;
        for (const auto& track : parsed->Tracks)
            for (const auto& m : track.Measures)
                for (const auto& b : m.Beats)
                    for (const auto& n : b.Notes)
                        if (n.SlideType != 0)
                            kinds.push_back(n.SlideType);
        ASSERT_FALSE(kinds.empty());
        for (const std::int64_t k : kinds)
            EXPECT_EQ(k, c.slide);
    }
}

} // namespace
} // namespace corvanta::song
