#include "shell/staff_mark.h"

#include <gtest/gtest.h>

#include <vector>

using namespace corvanta::playback;
using namespace corvanta::shell;

TEST(StaffMark, MarkMovesOnlyOnTheStaffHoldingTheBeatAndRedrawsOnlyOnChange)
{
    struct Case
    {
        const char* name;
        Position mark;
        std::int64_t offset, count;
        Position target;
        bool changed;
        Position after;
    };
    const std::vector<Case> cases = {
        {"appears", {}, 4, 3, {5, 2}, true, {1, 2}},
        {"same beat again", {1, 2}, 4, 3, {5, 2}, false, {1, 2}},
        {"next beat", {1, 2}, 4, 3, {5, 3}, true, {1, 3}},
        {"moves to another staff", {1, 2}, 4, 3, {7, 0}, true, {}},
        {"before this staff, none shown", {}, 4, 3, {3, 0}, false, {}},
        {"cleared", {0, 0}, 0, 8, {-1, -1}, true, {}},
        {"cleared, none shown", {}, 0, 8, {-1, -1}, false, {}},
        {"first measure of the first staff", {}, 0, 8, {0, 0}, true, {0, 0}},
        {"empty staff", {}, 4, 0, {4, 0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position mark = c.mark;
        EXPECT_EQ(placeMark(mark, c.offset, c.count, c.target), c.changed);
        EXPECT_EQ(mark, c.after);
    }
}
