// Pages of the multi-page view split a track where its staff breaks lines.
#include "app/page_plan.h"
#include "view/staff_layout.h"

#include <gtest/gtest.h>

namespace corvanta::app {
namespace {

// Builds a six-string track of this many 4/4 measures, numbered from 1. Each measure holds
// beatsEach one-note beats, except every fifth measure (indices 0, 5, 10, …), which holds four
// times as many.
song::Track trackOf(int measures, int beatsEach)
{
    song::Track t;
    t.Tuning = {"E4", "B3", "G3", "D3", "A2", "E2"};
    for (int i = 0; i < measures; ++i) {
        song::MeasureData m;
        m.Number = i + 1;
        m.Numerator = 4;
        m.Denominator = 4;
        // Busier measures every so often, so that lines hold different numbers of measures.
        const int beats = i % 5 == 0 ? 4 * beatsEach : beatsEach;
        for (int b = 0; b < beats; ++b) {
            song::BeatData beat;
            // The beats split 3840 ticks evenly: with beatsEach 8 that is 480 each, or 120 each in
            // a busy measure of 32.
            beat.Duration = 3840 / beats;
            song::NoteData n;
            // Strings cycle through 1 to 6 and frets through 10 to 16, so neighbouring beats
            // differ.
            n.String = 1 + b % 6;
            n.Fret = 10 + b % 7;
            beat.Notes.push_back(n);
            m.Beats.push_back(beat);
        }
        t.Measures.push_back(m);
    }
    return t;
}

TEST(PageSplit, PagesHoldWholeLinesOfTheStaff)
{
    const song::Track track = trackOf(70, 8);
    const view::StaffLines lines = view::stringLines(track.Tuning);
    for (double width : {800.0, 1000.0, 1200.0}) {
        for (int height : {300, 600, 900}) {
            const auto pages = splitTrackIntoPages(track, width, height, true);
            const view::StaffLayout whole(track.Measures, lines, width);
            // The vertical space one line of the whole staff takes, its gap included; it is used
            // below to check that a page's lines fit.
            const double pitch = whole.systemHeight() + view::kSystemGap;
            ASSERT_FALSE(pages.empty());
            std::size_t next = 0;
            for (std::size_t p = 0; p < pages.size(); ++p) {
                const auto& page = pages[p];
                // The pages must cover the measures in order with no gap or overlap: each page
                // starts where the previous one ended, and the last one ends at the track's end
                // (checked after the loop).
                EXPECT_EQ(page.offset, next) << width << "/" << height << " page " << p;
                ASSERT_GT(page.count, 0u);
                next = page.offset + page.count;
                // The page's own staff breaks where the whole track's staff does.
                const std::span<const song::MeasureData> shown =
                    std::span<const song::MeasureData>(track.Measures)
                        .subspan(page.offset, page.count);
                const view::StaffLayout alone(shown, lines, width);
                const int firstSystem = whole.systemOf(static_cast<int>(page.offset));
                // The page's first measure must open its first piece at the whole layout's left
                // margin, so a page never begins in the middle of a line.
                EXPECT_EQ(whole
                              .pieces()[static_cast<std::size_t>(
                                  whole.piecesOf(static_cast<int>(page.offset))[0])]
                              .x0,
                          whole.leftMargin())
                    << "a page starts a line";
                // Laid out on its own, each measure of the page must fall on the same line as in
                // the whole track, counted from the page's first line.
                for (int m = 0; m < alone.numMeasures(); ++m)
                    EXPECT_EQ(alone.systemOf(m),
                              whole.systemOf(static_cast<int>(page.offset) + m) - firstSystem)
                        << width << "/" << height << " page " << p << " measure " << m;
                // It fits the page unless a single line is already taller.
                const int room =
                    height - 16 - (p == 0 ? 70 : 0) + static_cast<int>(view::kSystemGap);
                // A page holding a single line may be taller than the room, so only pages of
                // several lines are checked.
                if (alone.numSystems() > 1) {
                    EXPECT_LE(alone.numSystems() * pitch, room)
                        << width << "/" << height << " page " << p;
                }
            }
            EXPECT_EQ(next, track.Measures.size());
        }
    }
    // A track without measures gives no pages at all.
    EXPECT_TRUE(splitTrackIntoPages(song::Track{}, 800, 900, true).empty());
}

TEST(PageSplit, WiderPagesNeedFewerPages)
{
    const song::Track track = trackOf(120, 8);
    EXPECT_GT(splitTrackIntoPages(track, 800, 900, true).size(),
              splitTrackIntoPages(track, 1200, 900, true).size());
    // With the last argument false the lines are shorter, so more of them fit on each page and
    // fewer pages are needed.
    EXPECT_GT(splitTrackIntoPages(track, 1000, 900, true).size(),
              splitTrackIntoPages(track, 1000, 900, false).size())
        << "rows without rhythm are shorter";
}

} // namespace
} // namespace corvanta::app
