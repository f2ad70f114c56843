/*
 * Checks the text that heads a track on a page, and the two Qt layouts the page view uses: one
 * centres a single fixed-width column, the other lines fixed-width pages up in a row with gaps
 * between them. The layout tests call testing::qtApp before making any widget. Each layout is
 * given the stack-held host widget as its parent, so the host owns the layout and the children
 * added to it.
 */
#include "app/centered_fixed_width.h"
#include "app/h_page_layout.h"
#include "app/page_plan.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace corvanta::app {
namespace {

TEST(PagePlan, TrackHeadingText)
{
    // The heading's rule is forty heavy dashes, built here so that whole strings can be compared.
    std::string rule;
    for (int i = 0; i < 40; ++i)
        rule += "━";
    const song::Track t = testing::namedTrack("Bass", {"G2", "D2", "A1", "E1"});
    // The index is zero-based and shown counted from one, so index 2 prints as Track 3; the Tuning
    // line lists the strings in the track's own order.
    EXPECT_EQ(trackHeadingText(2, t),
              "\n" + rule + "\nTrack 3: Bass\n" + rule + "\nTuning: G2 D2 A1 E1\n");
    EXPECT_EQ(trackHeadingText(0, testing::namedTrack("Drums")),
              "\n" + rule + "\nTrack 1: Drums\n" + rule + "\n");
    // A percussion track drops the Tuning line even though it has string names, just like a track
    // with no tuning at all.
    song::Track kit = testing::namedTrack("Drums", {"C-1", "C-1", "C-1", "C-1", "C-1", "C-1"});
    kit.Instrument.Percussion = true;
    EXPECT_EQ(trackHeadingText(5, kit), "\n" + rule + "\nTrack 6: Drums\n" + rule + "\n");
}

TEST(PageLayouts, CenteredColumnTakesItsWidthOrAllThereIs)
{
    testing::qtApp();
    QWidget host;
    auto* layout = new CenteredFixedWidth(800, &host);
    auto* child = new QWidget();
    layout->addWidget(child);
    EXPECT_EQ(layout->sizeHint().width(), 800);

    // At 1200 wide the 800 column sits at (1200 - 800) / 2 = 200. At 600 wide, narrower than the
    // column, the child takes the whole 600.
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
    // With no pages the minimum size is zero and holds no lone gap.
    EXPECT_EQ(layout->minimumSize(), QSize(0, 0));
    QWidget* pages[3];
    for (auto*& p : pages) {
        p = new QWidget();
        layout->addWidget(p);
    }
    EXPECT_EQ(layout->minimumSize(), QSize(3 * 1000 + 2 * 16, 0));
    layout->setGeometry(QRect(0, 0, 5000, 700));
    EXPECT_EQ(pages[0]->geometry(), QRect(0, 0, 1000, 700));
    // The third page starts at 2 * (1000 + 16) = 2032, and every page takes the full height. Width
    // beyond 3 * 1000 + 2 * 16 = 3032 is left unused.
    EXPECT_EQ(pages[2]->geometry(), QRect(2032, 0, 1000, 700));
}

} // namespace
} // namespace corvanta::app
