/*
 * Tests the helpers that place marks on one staff of measures: placeMark for the playing beat and
 * placePassage for a selected passage. A staff is given by the song measure it starts at (offset)
 * and its count of measures, and marks are kept relative to the staff. Each helper updates its
 * positions in place and returns whether they changed, so a caller can redraw only then.
 */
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
    // Song measure 5 on a staff starting at 4 is staff measure 1, so {5, 2} gives {1, 2}. A target
    // outside measures 4 to 6, or a cleared target, empties the mark, and this counts as a change
    // only if a mark was shown.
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

TEST(StaffMark, PassageIsCutToTheStaffHoldingItsMeasures)
{
    // Ends that reach outside the staff are cut to its edges: a start before it becomes {0, 0} and
    // an end after it becomes {2, -1}, the whole last measure. A passage wholly outside the staff
    // shows nothing.
    struct Case
    {
        const char* name;
        std::int64_t offset, count;
        Position from, to;
        Position first, last;
    };
    // A staff of measures 4 to 6 of the song.
    const std::vector<Case> cases = {
        {"inside", 4, 3, {4, 1}, {5, 2}, {0, 1}, {1, 2}},
        {"one beat", 4, 3, {6, 3}, {6, 3}, {2, 3}, {2, 3}},
        {"starts before the staff", 4, 3, {2, 3}, {5, 0}, {0, 0}, {1, 0}},
        {"runs on after the staff", 4, 3, {5, 2}, {9, 1}, {1, 2}, {2, -1}},
        {"spans the staff", 4, 3, {0, 0}, {20, 0}, {0, 0}, {2, -1}},
        {"whole last measure", 4, 3, {4, 0}, {6, -1}, {0, 0}, {2, -1}},
        {"ends just before", 4, 3, {1, 0}, {3, -1}, {}, {}},
        {"starts just after", 4, 3, {7, 0}, {8, 0}, {}, {}},
        {"none", 4, 3, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position first{};
        Position last{};
        // Both ends start empty, so the call should report a change exactly when the expected ends
        // differ from empty.
        const bool shown = first != c.first || last != c.last;
        EXPECT_EQ(placePassage(first, last, c.offset, c.count, c.from, c.to), shown);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        EXPECT_FALSE(placePassage(first, last, c.offset, c.count, c.from, c.to))
            << "the same passage again needs no redraw";
    }
    Position first{0, 1};
    Position last{1, 2};
    EXPECT_TRUE(placePassage(first, last, 4, 3, {}, {})) << "a cleared passage redraws";
    EXPECT_EQ(first, Position{});
    EXPECT_EQ(last, Position{});
}
