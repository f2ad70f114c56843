/*
 * Tests the scrolling that keeps the playing notation in sight: followLine for a vertical view of
 * lines, lateOnLastLine for telling when the last line of a page is half played, and followPage
 * for a horizontal strip of pages. Each function takes the current scroll, the view and content
 * sizes and the spans of the playing and next items, and returns a new scroll or a flag. An empty
 * next span marks the last item.
 */
#include "shell/follow_scroll.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace corvanta::shell;

// A view 600 high over 3000 of content with lines 200 high every 220.
TEST(FollowScroll, PlayingLineStaysInTheUpperPartWithTheNextInSight)
{
    auto line = [](int i) { return Span{i * 220, 200}; };
    struct Case
    {
        const char* name;
        int scroll;
        int playing;
        bool last; // no line after it
        int expected;
    };
    const std::vector<Case> cases = {
        {"first line at the top stays", 0, 0, false, 0},
        {"second line: the view moves so that the third comes into sight", 0, 1, false, 220 - 48},
        {"second line again: in the upper part with the third in sight, it stays", 172, 1, false,
         172},
        {"third line: the view moves a line ahead again", 172, 2, false, 440 - 48},
        {"line above the view comes back near the top", 1000, 1, false, 220 - 48},
        {"line far below the view", 0, 10, false, 2200 - 48},
        {"the end of the content is as far as the view goes", 2200, 13, true, 2400},
        {"the last line in the upper part stays", 2400, 12, true, 2400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Span> next =
            c.last ? std::nullopt : std::optional<Span>(line(c.playing + 1));
        EXPECT_EQ(followLine(c.scroll, 600, 3000, line(c.playing), next), c.expected);
    }
    // A view smaller than two lines still shows the playing one.
    EXPECT_EQ(followLine(0, 300, 3000, line(3), line(4)), 660 - 24);
}

TEST(FollowScroll, PageTurnsBeforeItsLastLineEnds)
{
    // Lines from x 30 to 800: the middle is at 415.
    const Span last{30, 770};
    struct Case
    {
        int line, lines, position;
        bool late;
    };
    const std::vector<Case> cases = {
        {3, 4, 200, false}, {3, 4, 414, false}, {3, 4, 415, true},
        {3, 4, 790, true},  {2, 4, 790, false}, {0, 1, 600, true},
        {0, 1, 100, false}, {4, 4, 790, false}, {0, 0, 790, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + " of " + std::to_string(c.lines) + " at " +
                     std::to_string(c.position));
        EXPECT_EQ(lateOnLastLine(c.line, c.lines, last, c.position), c.late);
    }
}

// Pages 800 wide with a 16 gap.
TEST(FollowScroll, MultipageShowsThePlayingPageAndTheNextWhenItCan)
{
    auto page = [](int i) { return Span{i * 816, 800}; };
    // Four pages with a gap between each pair but none after the last: 4 × 816 - 16 = 3248.
    const int content = 4 * 816 - 16;
    struct Case
    {
        const char* name;
        int scroll, viewWidth, playing;
        bool turnEarly;
        int expected;
    };
    // A 900 view holds one page; a 1700 view holds two, since page i together with page i+1 needs
    // 816 + 800 = 1616. The last page is clamped to 3248 - 900 = 2348 instead of its own start at
    // 2448.
    const std::vector<Case> cases = {
        {"narrow view: the page stays until late in its last line", 0, 900, 0, false, 0},
        {"narrow view: turned early to the next page", 0, 900, 0, true, 816},
        {"narrow view: a page out of sight comes into view", 0, 900, 2, false, 1632},
        {"wide view: the next page beside the playing one", 0, 1700, 1, false, 816},
        {"wide view: both already shown", 816, 1700, 1, false, 816},
        {"wide view: no early turn needed", 0, 1700, 0, true, 0},
        {"the last page stays at the end of the strip", 0, 900, 3, true, content - 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Span> next =
            c.playing < 3 ? std::optional<Span>(page(c.playing + 1)) : std::nullopt;
        EXPECT_EQ(followPage(c.scroll, c.viewWidth, content, page(c.playing), next, c.turnEarly),
                  c.expected);
    }
}
