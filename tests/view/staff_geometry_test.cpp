/*
 * Checks StaffGeometry's layout arithmetic from a string count and a measure count: the number of
 * systems and the heights, then measure widths, left edges and system tops.
 */
#include "staff_fixtures.h"

#include "view/staff_geometry.h"

#include <gtest/gtest.h>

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
    // The cases fit four measures per system, a system height of 74 plus 18 per string, and a gap
    // of 28: 3 x 92 + 2 x 28 = 332.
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
    // Full-system measures get 100 each, so measure 3 starts at 30 + 300 = 330; the lone last
    // measure gets 400.
    EXPECT_EQ(g.measureWidth(438, 0), 100);
    EXPECT_EQ(g.measureWidth(438, 1), 400);
    EXPECT_EQ(g.measureLeft(438, 3), 330);
    EXPECT_EQ(g.measureLeft(438, 4), 30);
    EXPECT_EQ(g.systemTop(1), 210);
}

} // namespace
} // namespace corvanta::view
