#pragma once

#include "song/song.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvanta::app {

// One line of the song header as it is shown: its text and its size relative to the
// application's font.
struct HeaderLine
{
    std::string text;
    double scale = 1;
    bool bold = false;

    bool operator==(const HeaderLine&) const = default;
};

// The song header: title, subtitle, artist, album and tempo, leaving out what the song lacks.
std::vector<HeaderLine> headerLines(const song::Song& song);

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

// Splits a track into pages `pageHeight` tall for a staff `staffWidth` wide, where the staff
// breaks its lines: every page holds whole systems of the track's layout, as many as fit (at
// least one), and the first page leaves room for the track heading. A page never starts in
// the middle of a measure that runs over two systems. A track without measures has no pages.
// `firstPageTaken` is room the first page gives to something else (the song header).
std::vector<PageRange> splitTrackIntoPages(const song::Track& track, double staffWidth,
                                           int pageHeight, bool showRhythm, int firstPageTaken = 0);

} // namespace corvanta::app
