#include "staff_fixtures.h"

#include "view/staff_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvanta::view {
namespace {

using namespace fixture;

TEST(StaffGeometry, HeightsFollowSystemsAndStrings)
{
    struct Case
    {
        std::size_t tuning;
        std::size_t measures;
        int systems;
        double systemHeight;
        double total;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 182, 0},                        // no measures: the widget reports 40 itself
        {0, 1, 1, 182, 182},                      // empty tuning means six strings
        {6, 4, 1, 182, 182}, {6, 5, 2, 182, 392}, // 2 x 182 + 28
        {7, 5, 2, 200, 428}, {1, 9, 3, 92, 332},
    };
    for (const auto& c : cases) {
        const StaffGeometry g(c.tuning, c.measures);
        EXPECT_EQ(g.numSystems(), c.systems) << c.tuning << "/" << c.measures;
        EXPECT_EQ(g.systemHeight(), c.systemHeight) << c.tuning << "/" << c.measures;
        EXPECT_EQ(g.totalHeight(), c.total) << c.tuning << "/" << c.measures;
    }
}

TEST(StaffGeometry, ShortLastSystemHasWiderMeasures)
{
    const StaffGeometry g(6, 5);
    EXPECT_EQ(g.measureWidth(438, 0), 100);
    EXPECT_EQ(g.measureWidth(438, 1), 400);
    EXPECT_EQ(g.measureLeft(438, 3), 330);
    EXPECT_EQ(g.measureLeft(438, 4), 30);
    EXPECT_EQ(g.systemTop(1), 210);
}

TEST(BeatAt, FindsTheBeatCellUnderThePoint)
{
    // Five measures at width 438: the first system has four measures of 100 (4 beats each, so
    // cells of 25), the second one measure of 400 with 2 beats (cells of 200). Measure 3 has
    // no beats. System 2 starts at y 210.
    std::vector<song::MeasureData> ms;
    for (int i = 0; i < 4; ++i)
        ms.push_back(measure(i + 1, {beat(), beat(), beat(), beat()}));
    ms[2].Beats.clear();
    ms.push_back(measure(5, {beat(), beat()}));
    struct Case
    {
        const char* what;
        double x, y;
        BeatHit expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"first beat on a string line", 31, 78, {0, 0, true}},
        {"above the string lines", 80, 5, {0, 2, true}},
        {"system top edge", 30, 0, {0, 0, true}},
        {"system bottom edge", 30, 182, {0, 0, true}},
        {"shared edge goes to the left measure", 130, 100, {0, 3, true}},
        {"just right of the edge", 130.5, 100, {1, 0, true}},
        {"far right edge of the last cell", 430, 300, {4, 1, true}},
        {"second system", 250, 300, {4, 1, true}},
        {"measure without beats", 250, 100, {}},
        {"gap between systems", 100, 195, {}},
        {"left of the opening bar line", 29, 100, {}},
        {"right of the last measure", 431, 100, {}},
        {"below the last system", 100, 393, {}},
        {"not a number", nan, 100, {}},
        {"not a number for y", 100, nan, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(beatAt(ms, 0, 438, c.x, c.y), c.expected) << c.what;
}

TEST(BeatAt, NothingWithoutMeasures)
{
    EXPECT_FALSE(beatAt({}, 0, 800, 100, 100).found);
}

TEST(BeatAt, TallerSystemsForSevenStrings)
{
    const auto ms = plainMeasures(5);
    // System height 200, so the second system starts at 228.
    EXPECT_EQ(beatAt(ms, 7, 438, 100, 215), BeatHit{});
    EXPECT_EQ(beatAt(ms, 7, 438, 100, 199), (BeatHit{0, 0, true}));
    EXPECT_EQ(beatAt(ms, 7, 438, 100, 230), (BeatHit{4, 0, true}));
}

} // namespace
} // namespace corvanta::view
