#pragma once

#include <optional>

namespace corvanta::shell {

// A stretch of the page view along one axis, in pixels from the content's start.
struct Span
{
    int start = 0;
    int length = 0;

    int end() const { return start + length; }
};

// Scroll position of the single-page view that keeps the playing line in the upper part of the
// view with the line after it in sight. The view stays where it is while that holds; otherwise
// the playing line is brought near the top, so that the view moves a line ahead of the music and
// not with it. The result lies within the content.
int followLine(int scroll, int viewLength, int contentLength, Span line,
               std::optional<Span> nextLine);

// Whether the playing beat, drawn at `position` on line `line` of a page's `lineCount` lines
// whose last line spans `lastLine` across the page, is in the second half of that last line:
// the moment to turn the page when the next one cannot be shown beside it.
bool lateOnLastLine(int line, int lineCount, Span lastLine, int position);

// Scroll position of the multi-page strip. The page being played is shown whole and, when the
// view is wide enough, the next page beside it; when it is not, the page is turned to the next
// one once `turnEarly` says the last line is nearly done. The result lies within the content.
int followPage(int scroll, int viewWidth, int contentWidth, Span page, std::optional<Span> nextPage,
               bool turnEarly);

} // namespace corvanta::shell
