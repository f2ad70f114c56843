// Pages of the multi-page view split a track where its staff breaks lines.
#include "app/page_plan.h"
#include "view/staff_layout.h"

#include <gtest/gtest.h>

namespace corvanta::app {
namespace {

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
            beat.Duration = 3840 / beats;
            song::NoteData n;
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
            ASSERT_FALSE(pages.empty());
            std::size_t next = 0;
            for (std::size_t p = 0; p < pages.size(); ++p) {
                const auto& page = pages[p];
                EXPECT_EQ(page.offset, next) << width << "/" << height << " page " << p;
                ASSERT_GT(page.count, 0u);
                next = page.offset + page.count;
                // The page's staff holds whole lines: laid out with the rest of the track
                // after it, its last measure still ends a line.
                const std::span<const song::MeasureData> rest =
                    std::span<const song::MeasureData>(track.Measures).subspan(page.offset);
                const view::StaffLayout withRest(rest, lines, width);
                const std::span<const song::MeasureData> shown = rest.first(page.count);
                const view::StaffLayout alone(shown, lines, width);
                const double pitch = alone.systemHeight() + view::kSystemGap;
                if (page.count < rest.size()) {
                    const int last = static_cast<int>(page.count) - 1;
                    EXPECT_NE(withRest.systemOf(last), withRest.systemOf(last + 1))
                        << width << "/" << height << " page " << p << " ends mid-line";
                }
                EXPECT_EQ(alone.numSystems(),
                          withRest.systemOf(static_cast<int>(page.count) - 1) + 1)
                    << width << "/" << height << " page " << p;
                // It fits the page unless a single line is already taller.
                const int room =
                    height - 16 - (p == 0 ? 70 : 0) + static_cast<int>(view::kSystemGap);
                if (alone.numSystems() > 1) {
                    EXPECT_LE(alone.numSystems() * pitch, room)
                        << width << "/" << height << " page " << p;
                }
            }
            EXPECT_EQ(next, track.Measures.size());
        }
    }
    EXPECT_TRUE(splitTrackIntoPages(song::Track{}, 800, 900, true).empty());
}

TEST(PageSplit, WiderPagesNeedFewerPages)
{
    const song::Track track = trackOf(120, 8);
    EXPECT_GT(splitTrackIntoPages(track, 800, 900, true).size(),
              splitTrackIntoPages(track, 1200, 900, true).size());
    EXPECT_GT(splitTrackIntoPages(track, 1000, 900, true).size(),
              splitTrackIntoPages(track, 1000, 900, false).size())
        << "rows without rhythm are shorter";
}

TEST(PageSplit, HeaderLinesNameWhatTheSongHas)
{
    song::Song full;
    full.Title = "Title";
    full.Subtitle = "Sub";
    full.Artist = "Band";
    full.Album = "Record";
    full.TempoText = "Moderato";
    full.Tempo = 96;
    song::Song bare;
    bare.Tempo = 0;
    struct Case
    {
        const char* what;
        const song::Song* song;
        std::vector<HeaderLine> want;
    };
    const std::vector<Case> cases = {
        {"everything",
         &full,
         {{"Title", 1.8, true},
          {"Sub", 1.25, false},
          {"Band", 1.1, false},
          {"Record", 1, false},
          {"Moderato  \u2669 = 96", 0.9, false}}},
        {"nothing but an untitled song", &bare, {{"Untitled", 1.8, true}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(headerLines(*c.song), c.want) << c.what;
}

} // namespace
} // namespace corvanta::app
