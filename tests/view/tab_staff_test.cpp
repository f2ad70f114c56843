#include "staff_fixtures.h"

#include "view/draw_painter.h"
#include "view/staff_builder.h"
#include "view/staff_image.h"
#include "view/staff_palette.h"
#include "view/tab_staff.h"
#include "view/tab_staff_renderer.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

namespace corvanta::view {
namespace {

using namespace fixture;
using song::MeasureData;
using song::NoteData;

// Widgets need an application object. It must be gone before main returns: torn down among
// the other static objects at exit, it can crash after every test has passed.
class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (QApplication::instance() == nullptr)
            app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[11] = "view_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class WidgetTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(QApplication::instance(), nullptr); }
};

// A few measures with every kind of mark, so that a partial rebuild has something to get wrong.
std::vector<MeasureData> busyMeasures()
{
    std::vector<MeasureData> ms;
    for (int i = 0; i < 9; ++i) {
        MeasureData m = measure(i + 1, {}, i < 5 ? 4 : 3, 4);
        for (int b = 0; b < 4; ++b) {
            m.Beats.push_back(beat({note(1 + (b + i) % 6, b + i, [&](NoteData& n) {
                n.PalmMute = b < 2;
                n.TieOrigin = b == 1;
                n.HammerOn = b == 2;
                if (b == 3)
                    n.Bend = song::BendEnvelope{0, 0, {{0, 0, 0}, {60, 100, 0}}};
            })}));
        }
        m.RepeatOpen = i == 4 || i == 6;
        m.RepeatClose = i == 7 ? 2 : 0;
        m.RepeatAlternative = i == 8 ? 2 : 0;
        ms.push_back(std::move(m));
    }
    ms[3].Beats.clear();
    return ms;
}

TEST(TabStaffRenderer, HighlightMovesGiveTheSameListAsAFreshRebuild)
{
    const auto ms = busyMeasures();
    TabStaffFields f;
    f.Measures = ms;
    TabStaffRenderer r(f);
    r.Layout(700);
    ASSERT_EQ(r.Objects(), rebuild(f, 700));

    struct Move
    {
        int activeMeasure, activeBeat, selectedMeasure, selectedBeat;
    };
    const std::vector<Move> moves = {
        {0, 0, -1, -1}, {0, 1, -1, -1}, {0, 3, -1, -1},   {1, 0, -1, -1},
        {4, 2, 6, 1},   {4, 3, 6, 1},   {3, 0, 6, 2},     // measure 3 has no beats
        {8, 3, 0, 0},   {8, 9, 0, 0},   {-1, -1, -1, -1}, // 9 is past the last beat
        {42, 0, 2, 2},  {-5, 2, 2, 3},                    // measures outside the staff
    };
    for (const auto& m : moves) {
        f.ActiveMeasure = m.activeMeasure;
        f.ActiveBeat = m.activeBeat;
        f.SelectedMeasure = m.selectedMeasure;
        f.SelectedBeat = m.selectedBeat;
        r.Refresh(700);
        EXPECT_EQ(r.Objects(), rebuild(f, 700)) << m.activeMeasure << "/" << m.activeBeat << " "
                                                << m.selectedMeasure << "/" << m.selectedBeat;
    }
}

TEST(TabStaffRenderer, AHighlightMoveRepaintsOnlyTheSystemsInvolved)
{
    const auto ms = busyMeasures();
    TabStaffFields f;
    f.Measures = ms;
    TabStaffRenderer r(f);
    r.Layout(700);
    f.ActiveMeasure = 5;
    f.ActiveBeat = 0;
    auto dirty = r.Refresh(700);
    ASSERT_EQ(dirty.size(), 1u);
    // Measure 5 is the second of the second system: x 195.5 to 361, lines 288 to 378. The
    // area must hold the highlight cell and the start marker's place above the first line.
    EXPECT_LE(dirty[0].left, 195.5);
    EXPECT_GE(dirty[0].right, 361);
    EXPECT_LE(dirty[0].top, 288 - 9);
    EXPECT_GE(dirty[0].bottom, 378 + 2);
    EXPECT_GT(dirty[0].left, 30);
    EXPECT_LT(dirty[0].right, 430);
    EXPECT_GT(dirty[0].top, 182);

    EXPECT_TRUE(r.Refresh(700).empty()) << "nothing moved";

    f.ActiveMeasure = 0;
    EXPECT_EQ(r.Refresh(700).size(), 2u) << "old and new measure";
}

TEST(TabStaffRenderer, OtherChangesRebuildEverything)
{
    auto ms = busyMeasures();
    const auto other = plainMeasures(3);
    TabStaffFields f;
    f.Measures = ms;
    TabStaffRenderer r(f);
    r.Layout(700);

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"dark mode", [&] { f.DarkMode = true; }},
        {"tuning", [&] { f.Tuning = {"e", "B", "G", "D", "A", "E", "B"}; }},
        {"measures", [&] { f.Measures = other; }},
        {"no measures", [&] { f.Measures = {}; }},
    };
    for (const auto& [what, change] : changes) {
        change();
        const auto dirty = r.Refresh(700);
        EXPECT_EQ(r.Objects(), rebuild(f, 700)) << what;
        EXPECT_EQ(dirty.size(), 1u) << what;
    }
    f.Measures = ms;
    r.Refresh(900);
    EXPECT_EQ(r.Objects(), rebuild(f, 900)) << "width";

    // Same list, same place, different content: a song replaced in place.
    ms[0].Beats.push_back(beat({note(1, 9)}));
    r.Refresh(900);
    EXPECT_EQ(r.Objects(), rebuild(f, 900)) << "measures changed in place";
}

TEST(TabStaffRenderer, MinimumSize)
{
    const std::vector<MeasureData> none;
    const auto five = plainMeasures(5);
    struct Case
    {
        std::span<const MeasureData> measures;
        std::vector<std::string> tuning;
        StaffSize expected;
    };
    const std::vector<Case> cases = {
        {none, {}, {400, 40}},
        {five, {}, {400, 392}},
        {five, {"e", "B", "G", "D", "A", "E", "B"}, {400, 428}},
    };
    for (const auto& c : cases) {
        TabStaffFields f;
        f.Measures = c.measures;
        f.Tuning = c.tuning;
        EXPECT_EQ(TabStaffRenderer(f).MinSize(), c.expected);
    }
}

using TabStaffWidget = WidgetTest;

void click(QWidget& w, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
}

TEST_F(TabStaffWidget, ClickReportsTrackMeasureAndBeat)
{
    const auto ms = busyMeasures();
    std::optional<std::pair<int, int>> got;
    TabStaff staff(ms, {}, false, 12, [&](int m, int b) { got = {m, b}; });
    staff.resize(438, staff.MinSize().height());

    // Third measure of the first system: x 230 to 330, cells of 25.
    click(staff, {290, 100});
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, std::make_pair(14, 2));

    got.reset();
    click(staff, {100, 195}); // gap between systems
    click(staff, {290, 100}, Qt::RightButton);
    EXPECT_FALSE(got.has_value());
}

TEST_F(TabStaffWidget, ClickWithoutCallbackIsIgnored)
{
    const auto ms = plainMeasures(2);
    TabStaff staff;
    staff.Measures = ms;
    staff.resize(438, 182);
    click(staff, {100, 100});
    EXPECT_EQ(staff.beatAt(100, 100), (BeatHit{0, 0, true}));
}

TEST_F(TabStaffWidget, NarrowWidgetHitsWhatItDraws)
{
    // Drawn at 400 even when only 300 wide: four cells of 90.5 from x 30.
    const std::vector<MeasureData> ms = {measure(1, {beat(), beat(), beat(), beat()})};
    TabStaff staff(ms, {}, false, 0, {});
    staff.resize(300, 182);
    EXPECT_EQ(staff.beatAt(250, 100), (BeatHit{0, 2, true}));
}

TEST_F(TabStaffWidget, SizeFollowsTheMeasures)
{
    TabStaff staff;
    EXPECT_EQ(staff.MinSize(), QSize(400, 40));
    EXPECT_EQ(staff.minimumSizeHint(), QSize(400, 40));
    const auto ms = plainMeasures(5);
    staff.Measures = ms;
    staff.Refresh();
    EXPECT_EQ(staff.sizeHint(), QSize(400, 392));
}

TEST_F(TabStaffWidget, RefreshShowsTheMovedHighlight)
{
    const auto ms = busyMeasures();
    TabStaff staff(ms, {}, true, 0, {});
    staff.resize(700, staff.MinSize().height());
    const Color active = staffPalette(true).activeBeat;
    EXPECT_TRUE(rectsColoured(staff.renderer().Objects(), active).empty());
    staff.ActiveMeasure = 2;
    staff.ActiveBeat = 1;
    EXPECT_TRUE(rectsColoured(staff.renderer().Objects(), active).empty())
        << "highlight fields only show after Refresh";
    staff.Refresh();
    EXPECT_EQ(rectsColoured(staff.renderer().Objects(), active).size(), 1u);
    EXPECT_EQ(staff.renderer().Objects(), rebuild(staff, 700));
}

TEST_F(TabStaffWidget, PaintedEraseBoxHidesTheStringLine)
{
    const std::vector<MeasureData> ms = {measure(1, {beat({note(1, 1)})})};
    TabStaff staff(ms, {}, false, 0, {});
    staff.resize(438, 182);
    QImage img(438, 182, QImage::Format_ARGB32);
    img.fill(Qt::white);
    staff.render(&img);
    // String 1 is at y 78; the label's box runs from x 99 (anchor 102 - 3).
    const QColor onLine = img.pixelColor(300, 78);
    const QColor behindLabel = img.pixelColor(100, 78);
    EXPECT_LT(onLine.lightness(), 128) << "string line drawn";
    EXPECT_EQ(behindLabel, QColor(Qt::white)) << "erase box over the line";
}

TEST_F(TabStaffWidget, PainterSkipsObjectsOutsideTheExposedArea)
{
    const DrawList items = {RectItem{0, 0, 10, 10, {255, 0, 0, 255}},
                            RectItem{50, 50, 10, 10, {0, 0, 255, 255}}};
    QImage img(64, 64, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        paintDrawList(p, items, Bounds{40, 40, 64, 64});
    }
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(55, 55), QColor(0, 0, 255));
}

} // namespace
} // namespace corvanta::view

namespace corvanta::view {
namespace {

using StaffImage = WidgetTest;

TEST_F(StaffImage, CoversTheStaffOnThePageColour)
{
    const auto ms = fixture::plainMeasures(5);
    struct Case
    {
        int width;
        bool dark;
        QSize size;
    };
    const std::vector<Case> cases = {
        {800, false, {800, 392}},
        {800, true, {800, 392}},
        {120, false, {400, 392}}, // never narrower than the staff's minimum
    };
    for (const auto& c : cases) {
        TabStaffFields f;
        f.Measures = ms;
        f.DarkMode = c.dark;
        const QImage img = renderStaffImage(f, c.width);
        EXPECT_EQ(img.size(), c.size) << c.width;
        const Color bg = staffPalette(c.dark).background;
        // The gap between the two systems holds nothing but the page.
        EXPECT_EQ(img.pixelColor(200, 196), QColor(bg.r, bg.g, bg.b)) << c.width;
        // The first string line of the second system crosses the whole staff.
        EXPECT_NE(img.pixelColor(c.size.width() - 20, 288), QColor(bg.r, bg.g, bg.b)) << c.width;
    }
    TabStaffFields empty;
    EXPECT_EQ(renderStaffImage(empty, 800).size(), QSize(800, 40));
}

} // namespace
} // namespace corvanta::view
