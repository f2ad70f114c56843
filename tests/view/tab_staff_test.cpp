/*
 * Tests TabStaffRenderer, the TabStaff widget and the staff image export under Qt. After Layout,
 * every Refresh of the renderer must leave the same draw list a fresh rebuild gives, and must
 * return the areas to repaint: narrow ones for highlight and passage moves, one area for other
 * changes. The widget tests send mouse presses to check that clicks reach the callback as measure
 * and beat. They also check size hints against StaffLayout heights and paint into images to check
 * pixels. A global environment creates the QApplication that every widget fixture requires before
 * it runs.
 */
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

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    // Creates an application only when none exists, and owns it only then, so TearDown releases
    // only what SetUp made.
    void SetUp() override
    {
        if (QApplication::instance() == nullptr)
            app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    // QApplication keeps references to argc and argv, so both live in this object for as long as
    // the application does.
    int argc_ = 1;
    // Eleven chars hold the ten letters of "view_tests" plus the terminating null.
    char name_[11] = "view_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Registered during static initialisation. gtest takes ownership, calls SetUp before the first
// test and TearDown after the last.
[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class WidgetTest : public ::testing::Test
{
protected:
    // Stops a widget test early if no application exists, instead of letting it fail later on a
    // missing application.
    void SetUp() override { ASSERT_NE(QApplication::instance(), nullptr); }
};

// A few measures with every kind of mark, so that a partial rebuild has something to get wrong.
std::vector<MeasureData> busyMeasures()
{
    // Nine measures: 4/4 for the first five and 3/4 after. Each has four single-note beats whose
    // string and fret shift with beat and measure. Beats 0 and 1 are palm-muted, beat 1 starts a
    // tie, beat 2 is a hammer-on and beat 3 bends.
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
        // Repeats open on measures 4 and 6, RepeatClose is 2 on measure 7, and measure 8 carries
        // alternative 2. Measure 3 is emptied below, so an empty measure sits among full ones.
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
    // Right after Layout the list must equal a rebuild from scratch. This is the baseline every
    // later Refresh is held to.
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
        // Refresh reads the changed highlight fields, including empty, past-the-end and
        // out-of-staff positions. Whatever it updates in place must still match a full rebuild.
        r.Refresh(700);
        EXPECT_EQ(r.Objects(), rebuild(f, 700)) << m.activeMeasure << "/" << m.activeBeat << " "
                                                << m.selectedMeasure << "/" << m.selectedBeat;
    }
}

TEST(TabStaffRenderer, PassageChangesGiveTheSameListAsAFreshRebuildAndRepaintTheirBands)
{
    const auto ms = busyMeasures();
    TabStaffFields f;
    f.Measures = ms;
    f.ActiveMeasure = 5;
    f.ActiveBeat = 1;
    TabStaffRenderer r(f);
    r.Layout(700);

    struct Step
    {
        int firstMeasure, firstBeat, lastMeasure, lastBeat;
        bool loop;
    };
    const std::vector<Step> steps = {
        {1, 2, 1, 2, false},     {1, 2, 2, 0, false},  {1, 2, 6, 1, false},  // grows over lines
        {1, 2, 6, 1, true},      {2, 0, 6, 1, true},   {0, 0, 8, -1, true},  // the whole staff
        {4, 1, 4, -1, true},     {4, 1, 4, -1, false}, {3, 0, 3, -1, false}, // no beats in 3
        {-1, -1, -1, -1, false},
    };
    for (const Step& s : steps) {
        const std::string name = std::to_string(s.firstMeasure) + "." +
                                 std::to_string(s.firstBeat) + "-" + std::to_string(s.lastMeasure) +
                                 "." + std::to_string(s.lastBeat) + (s.loop ? " loop" : "");
        SCOPED_TRACE(name);
        const auto& pal = staffPalette(false);
        // Boxes of passage bands in both colours and of loop brackets, which are the items a
        // passage change adds or removes.
        auto bandsAndBrackets = [&] {
            const DrawList all = r.Objects();
            std::vector<Bounds> out;
            for (const Color c : {pal.passage, pal.loopPassage})
                for (const RectItem& rect : rectsColoured(all, c))
                    out.push_back(boundsOf(rect));
            for (const LineItem& line : linesColoured(all, pal.loopBracket))
                out.push_back(boundsOf(line));
            return out;
        };
        const std::vector<Bounds> old = bandsAndBrackets();
        f.PassageFirstMeasure = s.firstMeasure;
        f.PassageFirstBeat = s.firstBeat;
        f.PassageLastMeasure = s.lastMeasure;
        f.PassageLastBeat = s.lastBeat;
        f.LoopOn = s.loop;
        // The returned areas are what the widget repaints.
        const std::vector<Bounds> dirty = r.Refresh(700);
        EXPECT_EQ(r.Objects(), rebuild(f, 700));
        // Whatever band or bracket went or came lies inside the repainted area.
        std::vector<Bounds> drawn = bandsAndBrackets();
        // Old and new items together: each must lie within one dirty area, with half a unit
        // allowed on every side for rounding.
        drawn.insert(drawn.end(), old.begin(), old.end());
        for (const Bounds& b : drawn) {
            const bool repainted = std::any_of(dirty.begin(), dirty.end(), [&](const Bounds& d) {
                return d.left <= b.left + 0.5 && b.right <= d.right + 0.5 && d.top <= b.top + 0.5 &&
                       b.bottom <= d.bottom + 0.5;
            });
            EXPECT_TRUE(repainted) << b.left << "," << b.top << " " << b.right << "," << b.bottom;
        }
    }
    // The fields match the last step already, so a further Refresh marks nothing.
    EXPECT_TRUE(r.Refresh(700).empty()) << "nothing changed";
}

TEST(TabStaffRenderer, AHighlightMoveRepaintsOnlyTheSystemsInvolved)
{
    const auto ms = busyMeasures();
    TabStaffFields f;
    f.Measures = ms;
    TabStaffRenderer r(f);
    r.Layout(700);
    const StaffLayout& l = *r.layout();
    ASSERT_GT(l.numSystems(), 1);
    // A measure of the second system that is not its first.
    const auto& sys = l.systems()[1];
    // The second system needs at least two pieces so that a measure other than its first exists.
    ASSERT_GT(sys.endPiece - sys.firstPiece, 1);
    const MeasurePiece& p = l.pieces()[static_cast<std::size_t>(sys.firstPiece + 1)];
    f.ActiveMeasure = p.measure;
    f.ActiveBeat = 0;
    // Going from no highlight to one measure gives a single area.
    auto dirty = r.Refresh(700);
    ASSERT_EQ(dirty.size(), 1u);
    // The area holds the highlight cell and the start marker's place above the first line,
    // and nothing of the first system or of the neighbouring measures.
    const double v = l.firstLine(1);
    const double bottom = v + l.linesSpan();
    EXPECT_LE(dirty[0].left, p.x0);
    EXPECT_GE(dirty[0].right, p.x1);
    EXPECT_LE(dirty[0].top, v - 15);
    EXPECT_GE(dirty[0].bottom, bottom + 9);
    // The area starts right of the system's first piece and below the first system, so only the
    // highlighted measure is repainted.
    EXPECT_GT(dirty[0].left, l.pieces()[static_cast<std::size_t>(sys.firstPiece)].x0);
    EXPECT_GT(dirty[0].top, l.systemTop(0) + l.systemHeight());

    EXPECT_TRUE(r.Refresh(700).empty()) << "nothing moved";

    f.ActiveMeasure = 0;
    // Moving the highlight to measure 0 on the first system repaints both the old and the new
    // measure, giving two areas.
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

    // Each of these changes must rebuild the whole list, reported as a single dirty area.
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
    // Goes back to the busy measures at a new width, where only the list is compared.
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
    const std::vector<std::string> seven = {"e", "B", "G", "D", "A", "E", "B"};
    struct Case
    {
        std::span<const MeasureData> measures;
        std::vector<std::string> tuning;
        double width;
    };
    // The minimum width stays 400 for every page width and string count here. The minimum height
    // follows the layout at the laid-out width.
    const std::vector<Case> cases = {{five, {}, 400}, {five, {}, 1000}, {five, seven, 700}};
    for (const auto& c : cases) {
        TabStaffFields f;
        f.Measures = c.measures;
        f.Tuning = c.tuning;
        TabStaffRenderer r(f);
        r.Layout(c.width);
        const StaffLayout expected(c.measures, stringLines(c.tuning), c.width);
        EXPECT_EQ(r.MinSize(), (StaffSize{400, expected.totalHeight()})) << c.width;
        EXPECT_EQ(r.heightFor(c.width), expected.totalHeight()) << c.width;
    }
    TabStaffFields empty;
    empty.Measures = none;
    // Without measures the minimum is 400 by 40, with no Layout call made.
    EXPECT_EQ(TabStaffRenderer(empty).MinSize(), (StaffSize{400, 40}));
}

using TabStaffWidget = WidgetTest;

// Sends only a press, with the button also given as the pressed set. sendEvent delivers it
// synchronously, so any callback has run by the time click returns.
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
    // The 12 given here is added to every reported measure, as the expected m + 12 shows.
    TabStaff staff(ms, {}, false, 12, [&](int m, int b) { got = {m, b}; });
    staff.resize(438, staff.heightForWidth(438));
    staff.Refresh();
    ASSERT_NE(staff.renderer().layout(), nullptr);
    const StaffLayout& l = *staff.renderer().layout();

    // Every beat drawn answers a click on its label.
    for (int m = 0; m < l.numMeasures(); ++m) {
        // The bound comes from each measure's own beats, so empty measure 3 is skipped.
        for (int b = 0; b < static_cast<int>(ms[static_cast<std::size_t>(m)].Beats.size()); ++b) {
            got.reset();
            const int system = l.systemOf(m);
            click(staff, {l.beat(m, b).x, l.firstLine(system)});
            ASSERT_TRUE(got.has_value()) << m << "/" << b;
            EXPECT_EQ(*got, std::make_pair(m + 12, b));
        }
    }

    got.reset();
    // Neither a click in the gap between systems nor a right-button click on a beat may reach the
    // callback.
    click(staff, {100, l.systemTop(0) + l.systemHeight() + kSystemGap / 2}); // between systems
    click(staff, {l.beat(0, 0).x, l.firstLine(0)}, Qt::RightButton);
    EXPECT_FALSE(got.has_value());
}

TEST_F(TabStaffWidget, ClickWithoutCallbackIsIgnored)
{
    const auto ms = plainMeasures(2);
    TabStaff staff;
    staff.Measures = ms;
    staff.resize(438, 182);
    click(staff, {100, 100});
    // Hit-testing works without a callback: x 40 maps to measure 0, beat 0.
    EXPECT_EQ(staff.beatAt(40, 100), (BeatHit{0, 0, true}));
}

TEST_F(TabStaffWidget, NarrowWidgetHitsWhatItDraws)
{
    // Drawn at 400 even when only 300 wide.
    const std::vector<MeasureData> ms = {measure(1, {beat(), beat(), beat(), beat()})};
    TabStaff staff(ms, {}, false, 0, {});
    staff.resize(300, 182);
    // Expected places come from a layout at 400, so hit-testing and beat rectangles must use the
    // drawn width, not the widget's 300.
    const StaffLayout drawn(ms, stringLines({}), 400);
    EXPECT_EQ(staff.beatAt(drawn.beat(0, 2).x, 100), (BeatHit{0, 2, true}));
    EXPECT_EQ(staff.beatRect(0, 2).left(), drawn.beat(0, 2).left);
}

TEST_F(TabStaffWidget, SizeFollowsTheMeasuresAndTheWidth)
{
    TabStaff staff;
    EXPECT_EQ(staff.MinSize(), QSize(400, 40));
    EXPECT_EQ(staff.minimumSizeHint(), QSize(400, 40));
    const auto ms = plainMeasures(30);
    staff.Measures = ms;
    staff.Refresh();
    const auto heightAt = [&](double w) {
        // Heights are rounded up to whole pixels, the same way the widget reports them.
        return static_cast<int>(std::ceil(StaffLayout(ms, stringLines({}), w).totalHeight()));
    };
    staff.resize(400, 10);
    EXPECT_EQ(staff.sizeHint(), QSize(400, heightAt(400)));
    staff.resize(900, 10);
    // The hint's width stays at the 400 minimum, while its height follows the current width.
    EXPECT_EQ(staff.sizeHint(), QSize(400, heightAt(900))) << "as tall as the width needs";
    EXPECT_TRUE(staff.hasHeightForWidth());
    EXPECT_EQ(staff.heightForWidth(1200), heightAt(1200));
    EXPECT_LT(staff.heightForWidth(1200), staff.heightForWidth(400)) << "fewer lines when wider";
}

TEST_F(TabStaffWidget, RefreshShowsTheMovedHighlight)
{
    const auto ms = busyMeasures();
    // Built in dark mode, so the highlight is looked for in the dark palette.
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
    // After Refresh the list also matches a rebuild of the widget's own fields at its width.
    EXPECT_EQ(staff.renderer().Objects(), rebuild(staff, 700));
}

TEST_F(TabStaffWidget, PaintedEraseBoxHidesTheStringLine)
{
    const std::vector<MeasureData> ms = {measure(1, {beat({note(1, 1)})})};
    TabStaff staff(ms, {}, false, 0, {});
    staff.resize(438, staff.heightForWidth(438));
    QImage img(staff.size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    staff.render(&img);
    ASSERT_NE(staff.renderer().layout(), nullptr);
    const StaffLayout& l = *staff.renderer().layout();
    const int v = static_cast<int>(l.firstLine(0));
    // The label "1" is about 7.4 wide around the beat's x; its box is a little wider.
    const QColor onLine = img.pixelColor(static_cast<int>(l.beat(0, 0).right) - 3, v);
    const QColor behindLabel = img.pixelColor(static_cast<int>(l.beat(0, 0).x) + 4, v);
    EXPECT_LT(onLine.lightness(), 128) << "string line drawn";
    // The pixel 4 right of the label's centre lies past the digit's half-width of about 3.7, but
    // inside the slightly wider erase box. It must therefore be page white.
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
        // Only the second rectangle meets the exposed area from 40 to 64, so the first, covering 0
        // to 10, must stay unpainted.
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
    const auto ms = fixture::plainMeasures(60);
    struct Case
    {
        int width;
        bool dark;
        int drawnWidth;
    };
    const std::vector<Case> cases = {
        {800, false, 800},
        {800, true, 800},
        {120, false, 400}, // never narrower than the staff's minimum
    };
    for (const auto& c : cases) {
        TabStaffFields f;
        f.Measures = ms;
        f.DarkMode = c.dark;
        const QImage img = renderStaffImage(f, c.width);
        const StaffLayout l(ms, stringLines({}), c.drawnWidth);
        ASSERT_GT(l.numSystems(), 1);
        // The image is as wide as the drawn staff, and its height is the layout height rounded up
        // to whole pixels.
        EXPECT_EQ(img.size(), QSize(c.drawnWidth, static_cast<int>(std::ceil(l.totalHeight()))))
            << c.width;
        const Color bg = staffPalette(c.dark).background;
        // The gap between the two systems holds nothing but the page.
        const int gap = static_cast<int>(l.systemHeight() + kSystemGap / 2);
        EXPECT_EQ(img.pixelColor(200, gap), QColor(bg.r, bg.g, bg.b)) << c.width;
        // The first line of the second system crosses the whole staff.
        EXPECT_NE(img.pixelColor(c.drawnWidth - 20, static_cast<int>(l.firstLine(1))),
                  QColor(bg.r, bg.g, bg.b))
            << c.width;
    }
    TabStaffFields empty;
    // With no measures the image is 40 high at the requested width.
    EXPECT_EQ(renderStaffImage(empty, 800).size(), QSize(800, 40));
}

} // namespace
} // namespace corvanta::view
