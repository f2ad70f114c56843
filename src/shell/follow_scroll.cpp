/*
 * Computes scroll positions that keep the playing music in view. followLine handles a single page
 * scrolled along one axis, followPage handles a strip of pages, and lateOnLastLine decides when
 * followPage turns early. Every result is clamped by `within`.
 */
#include "shell/follow_scroll.h"

#include <algorithm>

namespace corvanta::shell {

namespace {

// The upper part of the view the playing line is kept in, and the room left above it when the
// view moves, both as fractions of the view.
constexpr int kUpperPartPercent = 45;
constexpr int kRoomAbovePercent = 8;

int within(int scroll, int viewLength, int contentLength)
{
    // When the view is longer than its content, the upper bound is 0, so the scroll becomes 0.
    return std::clamp(scroll, 0, std::max(contentLength - viewLength, 0));
}

} // namespace

int followLine(int scroll, int viewLength, int contentLength, Span line,
               std::optional<Span> nextLine)
{
    // Example: with scroll 1000 and view 800, upper is 1360. A line at 1200 keeps the scroll if
    // the next line ends by 1800; otherwise the scroll becomes 1200 - 64.
    const int upper = scroll + viewLength * kUpperPartPercent / 100;
    const bool inUpperPart = line.start >= scroll && line.start <= upper;
    const bool nextInSight = !nextLine || nextLine->end() <= scroll + viewLength;
    if (inUpperPart && nextInSight)
        return within(scroll, viewLength, contentLength);
    return within(line.start - viewLength * kRoomAbovePercent / 100, viewLength, contentLength);
}

bool lateOnLastLine(int line, int lineCount, Span lastLine, int position)
{
    if (lineCount <= 0 || line != lineCount - 1)
        return false;
    return position >= lastLine.start + lastLine.length / 2;
}

int followPage(int scroll, int viewWidth, int contentWidth, Span page, std::optional<Span> nextPage,
               bool turnEarly)
{
    // Without a next page, bothFit is false, so nextShown holds and only the page itself must be
    // shown.
    const bool bothFit = nextPage && nextPage->end() - page.start <= viewWidth;
    if (nextPage && !bothFit && turnEarly)
        return within(nextPage->start, viewWidth, contentWidth);
    const bool pageShown = page.start >= scroll && page.end() <= scroll + viewWidth;
    const bool nextShown = !bothFit || nextPage->end() <= scroll + viewWidth;
    if (pageShown && nextShown)
        return within(scroll, viewWidth, contentWidth);
    return within(page.start, viewWidth, contentWidth);
}

} // namespace corvanta::shell
