/*
 * Tests buildNeckDiagram and NeckDiagramWidget. buildNeckDiagram turns a starting fret, muted
 * strings and dots, plus a size and a theme, into an ordered DrawList of text, line and circle
 * items. The widget rebuilds that list from its own size, its current config and its palette, then
 * paints it. A global test environment creates a QApplication once, if none exists yet, for the
 * widget tests. The builder tests compare items exactly and in order; the widget tests compare
 * lists with the builder and check painted pixels.
 */
#include "staff_fixtures.h"

#include "view/neck_diagram.h"
#include "view/neck_diagram_widget.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace corvanta::view {
namespace {

using namespace fixture;
using plugin::NeckDiagramConfig;
using plugin::NeckDotConfig;

// The widget tests need an application object; another file of this program may have made it.
class NeckQtEnvironment : public ::testing::Environment
{
public:
    // Creates an application only when none exists, so TearDown's reset destroys only one made
    // here.
    void SetUp() override
    {
        if (QApplication::instance() == nullptr)
            app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    // Stored as members because QApplication keeps references to argc and argv beyond its
    // constructor. name_ is a writable buffer: "view_tests" is 10 characters plus the terminator.
    int argc_ = 1;
    char name_[11] = "view_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Registered during static initialisation; gtest takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const neckQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new NeckQtEnvironment);

constexpr Color kFg{10, 20, 30, 255};
constexpr Color kPrimary{40, 120, 220, 255};
constexpr Color kWhite{255, 255, 255, 255};
// The first colour draws lines and texts, and the second fills dots that give no colour of their
// own.
const NeckDiagramTheme kTheme{kFg, kPrimary};

// Default size: strings 32 apart, frets 29.8 apart, dots of radius 0.33 * 29.8.
constexpr double kStringGap = 32;
constexpr double kFretGap = 29.8;
// 0.33 × 29.8 = 9.834.
constexpr double kRadius = 0.33 * 29.8;

NeckDotConfig dot(std::int64_t string, std::int64_t fret, std::string color = {},
                  std::string label = {}, std::int64_t number = 0)
{
    return NeckDotConfig{string, fret, std::move(color), std::move(label), number};
}

NeckDiagramConfig config(std::int64_t startingFret, std::vector<std::int64_t> muted = {},
                         std::vector<NeckDotConfig> dots = {})
{
    return NeckDiagramConfig{startingFret, std::move(muted), std::move(dots)};
}

DrawList draw(const NeckDiagramConfig& c, double w = 200, double h = 175)
{
    return buildNeckDiagram(c, w, h, kTheme);
}

// String 6 lies at x = 30 and string 1 at 30 + 5 × 32 = 190.
double stringX(int s)
{
    return 30 + (6 - s) * kStringGap;
}

TEST(NeckDiagram, EmptyConfigDrawsTheNutFiveFretsAndSixStrings)
{
    const DrawList list = draw(config(1));
    // 12 items: the top line, five fret lines and six strings.
    ASSERT_EQ(list.size(), 12u);
    EXPECT_TRUE(itemsOf<TextItem>(list).empty());
    EXPECT_TRUE(itemsOf<CircleItem>(list).empty());

    const auto lines = itemsOf<LineItem>(list);
    // The nut is 4 wide at y = 14 and spans from string 6 to string 1.
    EXPECT_EQ(lines[0], (LineItem{30, 14, 190, 14, kFg, 4}));
    for (int j = 1; j <= 5; ++j) {
        SCOPED_TRACE(j);
        const auto& l = lines[j];
        EXPECT_DOUBLE_EQ(l.y1, 14 + j * kFretGap);
        EXPECT_EQ(l.y1, l.y2);
        EXPECT_EQ(l.x1, 30);
        EXPECT_EQ(l.x2, 190);
        EXPECT_EQ(l.width, 1);
        EXPECT_EQ(l.color, kFg);
    }
    // Strings from 1 (rightmost) to 6 (leftmost), from the top line to the last fret line.
    for (int s = 1; s <= 6; ++s) {
        SCOPED_TRACE(s);
        const auto& l = lines[5 + s];
        EXPECT_DOUBLE_EQ(l.x1, stringX(s));
        EXPECT_EQ(l.x1, l.x2);
        EXPECT_EQ(l.y1, 14);
        // The strings end on the last fret line: 14 + 5 × 29.8 = 163.
        EXPECT_DOUBLE_EQ(l.y2, 163);
        EXPECT_EQ(l.width, 1);
    }
    EXPECT_DOUBLE_EQ(stringX(1), 190);
}

TEST(NeckDiagram, StartingFretAboveOneIsWrittenBesideAThinTopLine)
{
    struct Case
    {
        std::int64_t startingFret;
        std::string text; // empty: none written
        double topWidth;
    };
    const std::vector<Case> cases = {
        {1, "", 4}, {0, "", 4}, {-3, "", 4}, {2, "2", 1.5}, {5, "5", 1.5}, {12, "12", 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startingFret);
        const DrawList list = draw(config(c.startingFret));
        const auto texts = itemsOf<TextItem>(list);
        if (c.text.empty()) {
            EXPECT_TRUE(texts.empty());
        } else {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0], (TextItem{c.text, 2, 14, kFg, 11}));
            // Drawn first, under everything else.
            EXPECT_TRUE(std::holds_alternative<TextItem>(list.front()));
        }
        const auto lines = itemsOf<LineItem>(list);
        ASSERT_EQ(lines.size(), 12u);
        EXPECT_EQ(lines[0].width, c.topWidth);
        EXPECT_EQ(lines[0].y1, 14);
    }
}

TEST(NeckDiagram, MutedMarksStandAboveTheirStringsAndOffNeckEntriesDrawNothing)
{
    // Entries 0, 7 and -1 lie off the neck and are dropped. The repeated 6 is drawn twice, giving
    // marks at x = 30, 190, 30 in list order.
    const DrawList list = draw(config(1, {6, 1, 0, 7, -1, 6}));
    const auto texts = itemsOf<TextItem>(list);
    ASSERT_EQ(texts.size(), 3u);
    const double xs[] = {30, 190, 30};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(texts[i].text, "\xC3\x97");
        // A 14-wide box centred on its string, from y = 1 to 13, just above the top line at 14.
        EXPECT_EQ(texts[i].x, xs[i] - 7);
        EXPECT_EQ(texts[i].y, 1);
        EXPECT_EQ(texts[i].boxWidth, 14);
        EXPECT_EQ(texts[i].boxHeight, 12);
        EXPECT_EQ(texts[i].size, 10);
        EXPECT_EQ(texts[i].color, kFg);
        // Above the top line.
        EXPECT_LE(texts[i].y + texts[i].boxHeight, 14);
    }
}

TEST(NeckDiagram, DotsSitInTheMiddleOfTheirFretSpaceOnTheirString)
{
    struct Case
    {
        std::int64_t startingFret;
        NeckDotConfig dot;
        bool shown;
        int row = 0; // fret space from the top, 0..4
    };
    // Row is fret minus the effective starting fret; a dot shows only for rows 0 to 4 on strings 1
    // to 6. A starting fret of 0 behaves as 1. The int64 extremes: max with max gives row 0, and
    // max - 4 with max gives row 4. The int64 minimum against a maximum start, whose difference
    // does not fit in 64 bits, must simply be hidden.
    const std::vector<Case> cases = {
        {1, dot(6, 1), true, 0},
        {1, dot(1, 3), true, 2},
        {1, dot(3, 5), true, 4},
        {1, dot(2, 6), false},
        {1, dot(2, 0), false},
        {1, dot(0, 2), false},
        {1, dot(7, 2), false},
        {1, dot(-1, 2), false},
        {5, dot(4, 5), true, 0},
        {5, dot(4, 9), true, 4},
        {5, dot(4, 4), false},
        {5, dot(4, 10), false},
        {5, dot(4, 0), false},
        {0, dot(5, 1), true, 0},
        {-3, dot(5, 0), false},
        {9223372036854775807, dot(1, 9223372036854775807), true, 0},
        {9223372036854775807, dot(1, -9223372036854775807 - 1), false},
        {9223372036854775803, dot(1, 9223372036854775807), true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "starting " << c.startingFret << ", string "
                                          << c.dot.String << ", fret " << c.dot.Fret);
        const auto circles = itemsOf<CircleItem>(draw(config(c.startingFret, {}, {c.dot})));
        if (!c.shown) {
            EXPECT_TRUE(circles.empty());
            continue;
        }
        ASSERT_EQ(circles.size(), 1u);
        const auto& ci = circles[0];
        const double cx = stringX(static_cast<int>(c.dot.String));
        // For example, row 2 puts the centre at 14 + 2.5 × 29.8 = 88.5.
        const double cy = 14 + (c.row + 0.5) * kFretGap;
        EXPECT_NEAR(ci.x, cx - kRadius, 1e-9);
        EXPECT_NEAR(ci.y, cy - kRadius, 1e-9);
        EXPECT_NEAR(ci.w, 2 * kRadius, 1e-9);
        EXPECT_NEAR(ci.h, 2 * kRadius, 1e-9);
        EXPECT_EQ(ci.fill, kPrimary);
    }
}

TEST(NeckDiagram, DotLabelsAreWhiteBoldAndShrinkWithTheirLength)
{
    struct Case
    {
        NeckDotConfig dot;
        std::string text; // empty: no label
        double size;      // in radii
    };
    // An explicit label wins; otherwise a positive number is shown; otherwise there is no text.
    // The size in radii follows the count of code points: 1 gives 1, 2 gives 0.82, 3 gives 0.64,
    // and 4 or more give 0.55.
    const std::vector<Case> cases = {
        {dot(3, 2, "", "R", 3), "R", 1},
        {dot(3, 2, "", "", 3), "3", 1},
        {dot(3, 2, "", "", 0), "", 0},
        {dot(3, 2, "", "", -4), "", 0},
        {dot(3, 2, "", "", 12), "12", 0.82},
        {dot(3, 2, "", "b3", 0), "b3", 0.82},
        {dot(3, 2, "", "maj", 0), "maj", 0.64},
        {dot(3, 2, "", "maj7", 0), "maj7", 0.55},
        {dot(3, 2, "", "add9b13", 0), "add9b13", 0.55},
        // Code points, not bytes: one two-byte letter is a single character.
        {dot(3, 2, "", "\xC3\xA9", 0), "\xC3\xA9", 1},
        // A flat sign (three bytes) and a digit.
        {dot(3, 2, "", "\u266D3", 0), "\u266D3", 0.82},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const DrawList list = draw(config(1, {}, {c.dot}));
        const auto texts = itemsOf<TextItem>(list);
        if (c.text.empty()) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts.size(), 1u);
        // Right after its dot, so that it is drawn over it.
        ASSERT_TRUE(std::holds_alternative<TextItem>(list.back()));
        ASSERT_TRUE(std::holds_alternative<CircleItem>(list[list.size() - 2]));
        const auto& circle = std::get<CircleItem>(list[list.size() - 2]);
        const auto& t = texts[0];
        EXPECT_EQ(t.text, c.text);
        EXPECT_NEAR(t.size, c.size * kRadius, 1e-9);
        EXPECT_TRUE(t.bold);
        EXPECT_EQ(t.color, kWhite);
        // The label's box equals its dot's bounding square, so the text is centred on the dot.
        EXPECT_EQ(t.x, circle.x);
        EXPECT_EQ(t.y, circle.y);
        EXPECT_EQ(t.boxWidth, circle.w);
        EXPECT_EQ(t.boxHeight, circle.h);
    }
}

TEST(NeckDiagram, DotColoursComeFromTheirTextOrTheTheme)
{
    struct Case
    {
        std::string color;
        Color want;
    };
    // "#rgb" doubles each digit (f80 becomes ff8800), and six digits work with or without '#'.
    // Eight digits are RGBA with premultiplied colour: 40200080 has alpha 128, red 64 × 255 / 128
    // ≈ 128 and green 32 × 255 / 128 ≈ 64, clamped at 255. Anything else falls back to the theme.
    const std::vector<Case> cases = {
        {"", kPrimary},
        {"#f80", {255, 136, 0, 255}},
        {"00ff00", {0, 255, 0, 255}},
        {"not a colour", kPrimary},
        {"#12345", kPrimary},
        {"#gg0000", kPrimary},
        // Read as premultiplied: half-bright red at half alpha is full red, half transparent.
        {"80000080", {255, 0, 0, 128}},
        {"40200080", {128, 64, 0, 128}},
        // A colour brighter than its alpha allows stays at full brightness.
        {"ff000080", {255, 0, 0, 128}},
        {"#ffffff00", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        const auto circles = itemsOf<CircleItem>(draw(config(1, {}, {dot(2, 2, c.color)})));
        ASSERT_EQ(circles.size(), 1u);
        EXPECT_EQ(circles[0].fill, c.want);
    }
}

TEST(NeckDiagram, ObjectsComeInDrawingOrder)
{
    // Expected order: the starting-fret number, the muted marks, the 12 lines, then each shown dot
    // followed by its label. The dot on string 7 is dropped together with its label "x".
    const DrawList list = draw(config(3, {2}, {dot(1, 3, "", "R"), dot(7, 3, "", "x"), dot(2, 4)}));
    std::vector<std::string> kinds;
    for (const auto& item : list) {
        kinds.push_back(std::visit(
            [](const auto& v) -> std::string {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, TextItem>)
                    return "text " + v.text;
                else if constexpr (std::is_same_v<T, LineItem>)
                    return "line";
                else if constexpr (std::is_same_v<T, CircleItem>)
                    return "circle";
                else
                    return "rect";
            },
            item));
    }
    std::vector<std::string> want = {"text 3", "text \xC3\x97"};
    want.insert(want.end(), 12, "line");
    want.insert(want.end(), {"circle", "text R", "circle"});
    EXPECT_EQ(kinds, want);
}

TEST(NeckDiagram, GeometryFollowsTheWidgetSize)
{
    struct Case
    {
        double w, h;
        double stringGap, fretGap, radius;
    };
    // The string gap is (w − 40) / 5, so strings span from 30 to w − 10. The fret gap is (h − 26)
    // / 5: 175 gives 29.8, 146 gives 24 and 326 gives 60. The radius is 0.33 × the fret gap,
    // capped at 10, the room right of string 1. A side of 0 or 0.5 makes the builder lay out at
    // 200 × 175.
    const std::vector<Case> cases = {
        {200, 175, 32, 29.8, 0.33 * 29.8},
        // Before the first layout the minimum size is used.
        {0, 0, 32, 29.8, 0.33 * 29.8},
        {0.5, 300, 32, 29.8, 0.33 * 29.8},
        {300, 0, 32, 29.8, 0.33 * 29.8},
        {440, 175, 80, 29.8, 0.33 * 29.8},
        {200, 146, 32, 24, 0.33 * 24},
        {200, 176, 32, 30, 9.9},
        // Taller: the dots stop growing where the rightmost one would leave the widget.
        {200, 326, 32, 60, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        const DrawList list = draw(config(1, {}, {dot(1, 1), dot(6, 5)}), c.w, c.h);
        const auto lines = itemsOf<LineItem>(list);
        ASSERT_EQ(lines.size(), 12u);
        // lines[6] is string 1 and lines[7] string 2, so their difference is one string gap.
        EXPECT_NEAR(lines[6].x1 - lines[7].x1, c.stringGap, 1e-9);
        EXPECT_NEAR(lines[2].y1 - lines[1].y1, c.fretGap, 1e-9);
        EXPECT_NEAR(lines[5].y1, 14 + 5 * c.fretGap, 1e-9);
        const auto circles = itemsOf<CircleItem>(list);
        ASSERT_EQ(circles.size(), 2u);
        EXPECT_NEAR(circles[0].w / 2, c.radius, 1e-9);
        // circles[1] is dot(6, 5), row 4, so its centre lies at 14 + 4.5 × the fret gap.
        EXPECT_NEAR(circles[1].y + circles[1].h / 2, 14 + 4.5 * c.fretGap, 1e-9);
    }
}

// The smallest box an object certainly covers: lines with their width, texts with their box or
// an estimate of at least half an em per byte.
Bounds inkOf(const DrawItem& item)
{
    // Centred text counts at least 0.6 em per byte, centred on its box. Other text extends right
    // from its anchor and is 1.2 em tall.
    if (const auto* t = std::get_if<TextItem>(&item)) {
        if (t->centred()) {
            const double w = std::max(t->boxWidth, 0.6 * t->size * t->text.size());
            const double cx = t->x + t->boxWidth / 2;
            return {cx - w / 2, t->y, cx + w / 2, t->y + t->boxHeight};
        }
        return {t->x, t->y, t->x + 0.6 * t->size * t->text.size(), t->y + 1.2 * t->size};
    }
    if (const auto* l = std::get_if<LineItem>(&item)) {
        // Half the line width is added only across the line: vertically for a horizontal line,
        // horizontally for a vertical one.
        const double pad = l->width / 2;
        return {std::min(l->x1, l->x2) - (l->y1 == l->y2 ? 0 : pad),
                std::min(l->y1, l->y2) - (l->x1 == l->x2 ? 0 : pad),
                std::max(l->x1, l->x2) + (l->y1 == l->y2 ? 0 : pad),
                std::max(l->y1, l->y2) + (l->x1 == l->x2 ? 0 : pad)};
    }
    return boundsOf(item);
}

TEST(NeckDiagram, NothingIsDrawnOutsideTheWidget)
{
    // Every string muted, a dot with a label on every shown position, a two-digit fret.
    std::vector<NeckDotConfig> dots;
    // Frets 12 to 16 with a starting fret of 12 fill all five rows on all six strings, 30 dots in
    // all. Odd frets carry "b13" and even frets their two-digit number.
    for (int s = 1; s <= 6; ++s) {
        for (int f = 12; f <= 16; ++f)
            dots.push_back(dot(s, f, "#f80", f % 2 ? "b13" : "", f));
    }
    const NeckDiagramConfig full = config(12, {1, 2, 3, 4, 5, 6}, dots);
    const std::vector<std::pair<double, double>> sizes = {
        {200, 175}, {0, 0}, {201, 176}, {200, 180}, {400, 175}, {200, 600}, {900, 700}, {640, 480},
    };
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        // For a sub-pixel width the builder lays out at 200 × 175, so that is the box to stay
        // inside.
        const double boxW = w < 1 ? 200 : w;
        const double boxH = w < 1 ? 175 : h;
        const DrawList list = draw(full, w, h);
        EXPECT_EQ(itemsOf<CircleItem>(list).size(), 30u);
        for (const auto& item : list) {
            const Bounds b = inkOf(item);
            EXPECT_GE(b.left, 0) << ::testing::PrintToString(item);
            EXPECT_GE(b.top, 0) << ::testing::PrintToString(item);
            EXPECT_LE(b.right, boxW) << ::testing::PrintToString(item);
            EXPECT_LE(b.bottom, boxH) << ::testing::PrintToString(item);
        }
    }
}

class NeckDiagramWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(QApplication::instance(), nullptr); }
};

TEST_F(NeckDiagramWidgetTest, BuildsAtTheMinimumSizeBeforeItsFirstLayout)
{
    // A starting fret of -2 is stored as 1, and the list is built at 200 × 175 before any resize.
    NeckDiagramWidget w(config(-2, {6}, {dot(6, 1, "", "R")}));
    EXPECT_EQ(w.config().StartingFret, 1);
    EXPECT_EQ(w.sizeHint(), QSize(200, 175));
    EXPECT_EQ(w.minimumSizeHint(), QSize(200, 175));
    EXPECT_EQ(w.objects(), buildNeckDiagram(w.config(), 200, 175, w.theme()));
    EXPECT_EQ(itemsOf<CircleItem>(w.objects()).size(), 1u);
}

TEST_F(NeckDiagramWidgetTest, RebuildsForItsOwnSizeAndForEveryNewConfig)
{
    NeckDiagramWidget w(config(5, {1, 2}, {dot(3, 6)}));
    w.resize(320, 260);
    // Shown after the resize, so the list is built for 320 × 260.
    w.show();
    EXPECT_EQ(w.objects(), buildNeckDiagram(w.config(), 320, 260, w.theme()));

    // The whole configuration is replaced: the old muted strings and dots go.
    w.SetConfig(config(0, {}, {dot(1, 1, "#f80"), dot(2, 9)}));
    EXPECT_EQ(w.config(), config(1, {}, {dot(1, 1, "#f80"), dot(2, 9)}));
    EXPECT_EQ(w.objects(), buildNeckDiagram(w.config(), 320, 260, w.theme()));
    EXPECT_TRUE(itemsOf<TextItem>(w.objects()).empty());
    EXPECT_EQ(itemsOf<CircleItem>(w.objects()).size(), 1u);
}

TEST_F(NeckDiagramWidgetTest, TakesItsColoursFromThePalette)
{
    NeckDiagramWidget w(config(1, {}, {dot(3, 2)}));
    // WindowText becomes the line and text colour, and Highlight the default dot fill; setPalette
    // alone rebuilds the list.
    QPalette p = w.palette();
    p.setColor(QPalette::WindowText, QColor(200, 10, 10));
    p.setColor(QPalette::Highlight, QColor(10, 200, 10));
    w.setPalette(p);
    const auto lines = itemsOf<LineItem>(w.objects());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].color, (Color{200, 10, 10, 255}));
    const auto circles = itemsOf<CircleItem>(w.objects());
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0].fill, (Color{10, 200, 10, 255}));
}

TEST_F(NeckDiagramWidgetTest, PaintsDotsLabelsAndLinesWhereTheObjectsSayTheyAre)
{
    NeckDiagramWidget w(config(1, {6}, {dot(2, 3, "#00f", "R"), dot(5, 1, "#f00")}));
    QPalette p = w.palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    w.setPalette(p);
    w.setAutoFillBackground(true);
    w.resize(200, 175);
    // grab() renders the widget into a pixmap without it being shown.
    const QImage img = w.grab().toImage();
    ASSERT_EQ(img.size(), QSize(200, 175));

    const auto px = [&img](double x, double y) { return img.pixelColor(int(x), int(y)); };
    // Inside the plain dot, off-centre enough to miss any label.
    EXPECT_EQ(px(stringX(5) + 4, 14 + 0.5 * kFretGap + 4), QColor(Qt::red));
    // The labelled dot is blue around its letter and has white in it.
    const double cx = stringX(2);
    const double cy = 14 + 2.5 * kFretGap;
    EXPECT_EQ(px(cx - 7, cy), QColor(Qt::blue));
    int white = 0;
    for (int y = int(cy - 5); y <= int(cy + 5); ++y) {
        for (int x = int(cx - 5); x <= int(cx + 5); ++x) {
            const QColor c = img.pixelColor(x, y);
            white += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    }
    EXPECT_GT(white, 3);
    // The nut is dark, the middle of an empty fret space is background.
    EXPECT_EQ(px(100, 14).value(), 0);
    // stringX(4) + 16 = 110 lies midway between strings 4 and 3, in row 3, where there is no dot.
    EXPECT_EQ(px(stringX(4) + 16, 14 + 3.5 * kFretGap), QColor(Qt::white));
    // Something dark above string 6 (the muted mark), nothing above string 1.
    int dark = 0;
    // x 23 to 36 and y 1 to 12 cover the muted mark's box over string 6 (30 ± 7).
    for (int y = 1; y < 13; ++y) {
        for (int x = 23; x < 37; ++x)
            dark += img.pixelColor(x, y).value() < 250;
    }
    EXPECT_GT(dark, 3);
    // The same box over string 1 (190 ± 7), which is not muted, must stay pure background.
    for (int y = 1; y < 12; ++y) {
        for (int x = 183; x < 197; ++x)
            EXPECT_EQ(img.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
    }
}

} // namespace
} // namespace corvanta::view
