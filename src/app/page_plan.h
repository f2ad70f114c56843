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

// Height of one staff system for `strings` string lines (0 means the default six).
int staffSystemHeight(std::size_t strings);

} // namespace corvanta::app
