#include "playback/road_map.h"

#include "playback/song_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

using namespace corvanta;
using namespace corvanta::playback;
using namespace corvanta::playback::testing;

namespace {

// A one-beat measure carrying the marks written in `marks`, separated by blanks: "|:" opens a
// repeat, ":|N" closes one played N times, "[1,3]" names its endings, and any other word is a
// direction kind by its file name ("Segno", "DaSegnoAlCoda", "DaCoda", "Coda", "Fine" ...).
song::MeasureData marked(const std::string& marks)
{
    song::MeasureData m = quarters(4, 4, 1);
    std::istringstream in(marks);
    std::string word;
    while (in >> word) {
        if (word == "|:") {
            m.RepeatOpen = true;
        } else if (word.rfind(":|", 0) == 0) {
            m.RepeatClose = std::stoll(word.substr(2));
        } else if (word.front() == '[') {
            std::istringstream endings(word.substr(1, word.size() - 2));
            std::string n;
            while (std::getline(endings, n, ','))
                m.RepeatAlternative |= std::int64_t{1} << (std::stoll(n) - 1);
        } else {
            const auto kind = song::directionKindFromName(word);
            EXPECT_TRUE(kind.has_value()) << word;
            if (kind)
                m.Directions.push_back({*kind, std::string(song::directionKindText(*kind))});
        }
    }
    return m;
}

song::SongPtr score(const std::vector<std::string>& measures)
{
    std::vector<song::MeasureData> ms;
    for (const auto& marks : measures)
        ms.push_back(marked(marks));
    return oneTrackSong(ms);
}

} // namespace

// The order a musician plays: each case's measures (1-based) as ranges of consecutive measures.
TEST(RoadMap, FollowsRepeatsEndingsAndJumpsInPlayingOrder)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> measures;
        const char* order;
    };
    const std::vector<Case> cases = {
        {"no marks", {"", "", ""}, "1-3"},
        {"repeat played twice", {"|:", "", ":|2", ""}, "1-3 1-4"},
        {"repeat played three times", {"|:", ":|3", ""}, "1-2 1-2 1-3"},
        {"repeat without its start goes back to the beginning", {"", ":|2", ""}, "1-2 1-3"},
        {"a second section begins after the first", {"|:", ":|2", "", ":|2"}, "1-2 1-4 3-4"},
        {"endings 1 and 2", {"|:", "", "[1] :|2", "[2]", ""}, "1-3 1-2 4-5"},
        {"endings 1,3 and 2", {"|:", "[1,3] :|3", "[2] :|3", ""}, "1-2 1 3 1-2 4"},
        {"two-measure first ending", {"|:", "[1]", "[1] :|2", "[2]", ""}, "1-3 1 4-5"},
        // As a real GP6 file writes it: the endings inside the section, the close after them.
        {"endings before the repeat close",
         {"|:", "[1,3]", "[2]", ":|4", ""},
         "1-2 4 1 3-4 1-2 4 1 4-5"},
        // As a real GP8 file writes it: the close only on the last ending.
        {"repeat close on the last ending only",
         {"|:", "", "[1]", "[2,3] :|3", ""},
         "1-3 1-2 4 1-2 4-5"},
        {"D.S. al Coda", {"", "Segno", "DaCoda", "", "DaSegnoAlCoda", "Coda", ""}, "1-5 2-3 6-7"},
        {"D.C. al Fine", {"", "Fine", "", "DaCapoAlFine"}, "1-4 1-2"},
        {"D.C. without Fine plays to the end once more", {"", "DaCapo"}, "1-2 1-2"},
        {"D.S.S. al Double Coda",
         {"", "SegnoSegno", "DaDoubleCoda", "DaSegnoSegnoAlDoubleCoda", "DoubleCoda"},
         "1-4 2-3 5"},
        // After the jump the repeat is played once, on its last pass: ending 2.
        {"repeat inside a D.S. al Coda",
         {"Segno |:", "[1] :|2", "[2] DaCoda", "DaSegnoAlCoda", "Coda"},
         "1-2 1 3-4 1 3 5"},
        // "To Coda" is only followed on the pass after the jump.
        {"To Coda on the first pass is passed by", {"DaCoda", "DaCapoAlCoda", "Coda"}, "1-2 1 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RoadMap map = buildRoadMap(*score(c.measures));
        EXPECT_EQ(describeSteps(map), c.order);
        EXPECT_TRUE(map.notes.empty()) << map.notes.front();
    }
}

TEST(RoadMap, StepsCarryThePassOfTheirRepeat)
{
    const RoadMap map = buildRoadMap(*score({"|:", "[1] :|2", "[2]"}));
    EXPECT_EQ(map.steps, (std::vector<RoadStep>{{0, 1}, {1, 1}, {0, 2}, {2, 2}}));
    EXPECT_EQ(map.firstStepOf(2), 3u);
    EXPECT_EQ(map.firstStepOf(7), map.steps.size());
}

// Marks that lead nowhere are ignored with a note, and the road map still ends.
TEST(RoadMap, MalformedMarksFallBackToASaneOrderWithANote)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> measures;
        const char* order;
        const char* note;
    };
    const std::vector<Case> cases = {
        {"ending without a repeat",
         {"", "[2]", ""},
         "1-3",
         "the ending at measure 2 closes no repeat and is played every time"},
        {"D.S. without a segno",
         {"", "DaSegnoAlCoda", ""},
         "1-3",
         "\"D.S. al Coda\" at measure 2 has no sign to go to and is ignored"},
        {"To Coda without a coda",
         {"", "DaCoda", "DaCapoAlCoda", ""},
         "1-3 1-4",
         "\"To Coda\" at measure 2 has no sign to go to and is ignored"},
        {"al Coda without a To Coda",
         {"Segno", "DaSegnoAlCoda", "Coda"},
         "1-2 1-3",
         "the jump from measure 2 found no \"To Coda\" sign and played on to the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RoadMap map = buildRoadMap(*score(c.measures));
        EXPECT_EQ(describeSteps(map), c.order);
        EXPECT_EQ(map.notes, std::vector<std::string>{c.note});
    }
}

// Endless loops cannot happen: each jump is taken once, and a count no one could play ends in
// written order within a bounded number of steps.
TEST(RoadMap, LoopingMarksEndWithinTheStepBound)
{
    const auto began = std::chrono::steady_clock::now();
    // Jumps back and forth on every measure: each is taken once.
    const RoadMap jumps = buildRoadMap(*score({"Segno", "DaSegno", "DaCapo"}));
    EXPECT_EQ(describeSteps(jumps), "1-2 1-3 1-3");

    const RoadMap huge = buildRoadMap(*score({"|:", ":|100000000", ""}));
    EXPECT_EQ(describeSteps(huge), "1-3");
    ASSERT_EQ(huge.notes.size(), 1u);
    EXPECT_EQ(huge.notes[0], "the repeats would play more than 1048576 measures; every measure "
                             "is played once in written order");
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));

    EXPECT_TRUE(buildRoadMap(*makeSong({})).steps.empty());
}
