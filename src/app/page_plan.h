#pragma once

#include "song/song.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvanta::app {

// Text of the song header: title block between two rules, tempo, signatures and track list.
std::string headerText(const song::Song& song);

// Text of a track's heading; `index` counts from 0.
std::string trackHeadingText(std::size_t index, const song::Track& track);

// A run of a track's measures shown on one page of the multi-page view.
struct PageRange
{
    std::size_t offset = 0;
    std::size_t count = 0;
};

// Window heights below this mean the window is not laid out yet.
inline constexpr int kMinLaidOutHeight = 200;
inline constexpr int kAssumedWindowHeight = 900;

// Splits `measureCount` measures of a track with `strings` string lines into pages
// `pageHeight` tall. The first page also holds the track heading, so it may take fewer rows
// than the others. Every page holds at least one row of four measures; a track without
// measures has no pages.
std::vector<PageRange> splitTrackIntoPages(std::size_t measureCount, std::size_t strings,
                                           int pageHeight);

// Splits a track into pages `pageHeight` tall for a staff `staffWidth` wide, where the staff
// breaks its lines: every page holds whole systems of the track's layout, as many as fit (at
// least one), and the first page leaves room for the track heading. A page never starts in
// the middle of a measure that runs over two systems. A track without measures has no pages.
std::vector<PageRange> splitTrackIntoPages(const song::Track& track, double staffWidth,
                                           int pageHeight, bool showRhythm);

// Height of one staff system for `strings` string lines (0 means the default six).
int staffSystemHeight(std::size_t strings);

} // namespace corvanta::app
