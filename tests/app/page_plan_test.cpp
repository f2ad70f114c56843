#include "app/centered_fixed_width.h"
#include "app/h_page_layout.h"
#include "app/page_plan.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace corvanta::app {
namespace {

std::vector<std::pair<std::size_t, std::size_t>> ranges(const std::vector<PageRange>& pages)
{
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const auto& p : pages)
        out.emplace_back(p.offset, p.count);
    return out;
}

TEST(PagePlan, TrackSplitFollowsThePageHeight)
{
    using R = std::vector<std::pair<std::size_t, std::size_t>>;
    struct Case
    {
        std::size_t measures;
        std::size_t strings;
        int height;
        R want;
    };
    const Case cases[] = {
        // 4 rows of 210 on every page at 900.
        {40, 6, 900, R{{0, 16}, {16, 16}, {32, 8}}},
        // One row per page at 300.
        {10, 6, 300, R{{0, 4}, {4, 4}, {8, 2}}},
        // No strings given: the default six.
        {17, 0, 900, R{{0, 16}, {16, 1}}},
        // Seven strings (228 per row): 3 rows on the first page at 900, 4 after it.
        {30, 7, 900, R{{0, 12}, {12, 16}, {28, 2}}},
        // A window too short for even one row still shows a row per page.
        {5, 6, 210, R{{0, 4}, {4, 1}}},
        {3, 6, 900, R{{0, 3}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ranges(splitTrackIntoPages(c.measures, c.strings, c.height)), c.want)
            << c.measures << " measures, " << c.strings << " strings, height " << c.height;
}

TEST(PagePlan, HeaderTextOfAFullSong)
{
    song::Song s;
    s.Title = "Title";
    s.Subtitle = "Sub";
    s.Artist = "Band";
    s.Album = "Record";
    s.TempoText = "Moderato";
    s.Tempo = 96;
    s.TimeSignature = "3/4";
    s.KeySignature = "G major";
    s.Tracks = {testing::namedTrack("Lead"), testing::namedTrack("Bass")};
    std::string rule;
    for (int i = 0; i < 43; ++i)
        rule += "═";
    EXPECT_EQ(headerText(s), rule + "\nTitle\nSub\nby Band\nAlbum: Record\n" + rule +
                                 "\nModerato\n♩ = 96\n3/4  |  G major\nTracks (2):\n"
                                 "  1. Lead\n  2. Bass\n");
}

TEST(PagePlan, HeaderTextOfAnEmptySong)
{
    std::string rule;
    for (int i = 0; i < 43; ++i)
        rule += "═";
    EXPECT_EQ(headerText(song::Song{}), rule + "\n\n" + rule + "\nTracks (0):\n");
    song::Song onlyKey;
    onlyKey.KeySignature = "D minor";
    EXPECT_EQ(headerText(onlyKey), rule + "\n\n" + rule + "\nD minor\nTracks (0):\n");
}

TEST(PagePlan, TrackHeadingText)
{
    std::string rule;
    for (int i = 0; i < 40; ++i)
        rule += "━";
    const song::Track t = testing::namedTrack("Bass", {"G2", "D2", "A1", "E1"});
    EXPECT_EQ(trackHeadingText(2, t),
              "\n" + rule + "\nTrack 3: Bass\n" + rule + "\nTuning: G2 D2 A1 E1\n");
    EXPECT_EQ(trackHeadingText(0, testing::namedTrack("Drums")),
              "\n" + rule + "\nTrack 1: Drums\n" + rule + "\n");
}

TEST(PageLayouts, CenteredColumnTakesItsWidthOrAllThereIs)
{
    testing::qtApp();
    QWidget host;
    auto* layout = new CenteredFixedWidth(800, &host);
    auto* child = new QWidget();
    layout->addWidget(child);
    EXPECT_EQ(layout->sizeHint().width(), 800);

    layout->setGeometry(QRect(0, 0, 1200, 500));
    EXPECT_EQ(child->geometry(), QRect(200, 0, 800, 500));
    layout->setGeometry(QRect(0, 0, 600, 300));
    EXPECT_EQ(child->geometry(), QRect(0, 0, 600, 300));
}

TEST(PageLayouts, PagesSitSideBySideWithGaps)
{
    testing::qtApp();
    QWidget host;
    auto* layout = new HPageLayout(1000, 16, &host);
    EXPECT_EQ(layout->minimumSize(), QSize(0, 0));
    QWidget* pages[3];
    for (auto*& p : pages) {
        p = new QWidget();
        layout->addWidget(p);
    }
    EXPECT_EQ(layout->minimumSize(), QSize(3 * 1000 + 2 * 16, 0));
    layout->setGeometry(QRect(0, 0, 5000, 700));
    EXPECT_EQ(pages[0]->geometry(), QRect(0, 0, 1000, 700));
    EXPECT_EQ(pages[2]->geometry(), QRect(2032, 0, 1000, 700));
}

} // namespace
} // namespace corvanta::app
