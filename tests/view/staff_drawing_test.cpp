#include "staff_fixtures.h"

#include "view/staff_builder.h"
#include "view/staff_palette.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvanta::view {
namespace {

using namespace fixture;
using song::MeasureData;
using song::NoteData;

// A staff 438 wide: a system with one measure gives that measure exactly 400 units.
constexpr double kWidth = 438;

TextItem text(std::string s, double x, double y, Color c, double size, bool bold, bool mono)
{
    return TextItem{std::move(s), x, y, c, size, bold, mono};
}
LineItem line(double x1, double y1, double x2, double y2, Color c, double w)
{
    return LineItem{x1, y1, x2, y2, c, w};
}
RectItem rect(double x, double y, double w, double h, Color c)
{
    return RectItem{x, y, w, h, c};
}
CircleItem dot(double cx, double cy, Color c)
{
    return CircleItem{cx - 2.5, cy - 2.5, 5, 5, c};
}

// Eight straight segments through f -> (x(f), y(f)) for f = 0, 1/8, ..., 1.
template <typename X, typename Y> void curve(DrawList& out, X x, Y y, Color c, double w)
{
    for (int m = 0; m < 8; ++m) {
        const double f0 = m / 8.0;
        const double f1 = (m + 1) / 8.0;
        out.push_back(line(x(f0), y(f0), x(f1), y(f1), c, w));
    }
}

TabStaffFields staffOf(const std::vector<MeasureData>& measures,
                       std::vector<std::string> tuning = {})
{
    TabStaffFields f;
    f.Measures = measures;
    f.Tuning = std::move(tuning);
    return f;
}

TEST(StaffDrawing, NoMeasuresDrawsNothing)
{
    const std::vector<MeasureData> none;
    EXPECT_TRUE(rebuild(staffOf(none), 800).empty());
}

TEST(StaffDrawing, WholeTwoStringMeasureInLightMode)
{
    const auto hammer = [](NoteData& n) { n.HammerOn = true; };
    const std::vector<MeasureData> ms = {
        measure(1, {beat({note(1, 3, hammer)}), beat({note(1, 5)})}, 3, 4)};
    const auto& p = staffPalette(false);
    // v = 78 (first line), t = 18, x0 = 30, x1 = 430, cell K = 200, anchors 66 and 266.
    const DrawList expected = {
        rect(1, 70, 28, 15, p.background),
        text("e", 4, 70, p.stringName, 11, true, true),
        rect(1, 88, 28, 15, p.background),
        text("B", 4, 88, p.stringName, 11, true, true),
        line(30, 78, 430, 78, p.stringLine, 1),
        line(30, 96, 430, 96, p.stringLine, 1),
        line(30, 78, 30, 96, p.barLine, 2.5),
        rect(32, 32, 13, 14, p.background),
        text("1", 33, 32, p.secondaryText, 10, false, false),
        rect(32, 78 + 0.1 * 18 - 1, 13, 0.45 * 18 + 14, p.background),
        text("3", 34, 78 + 0.1 * 18, p.secondaryText, 13, true, true),
        text("4", 34, 78 + 0.55 * 18, p.secondaryText, 13, true, true),
        rect(63, 70, 11, 15, p.background),
        text("3", 66, 70, p.fretText, 12, false, true),
        rect(263, 70, 11, 15, p.background),
        text("5", 266, 70, p.fretText, 12, false, true),
        text("h", 163, 60, p.legato, 9, false, true),
        line(430, 78, 430, 96, p.barLine, 1.5),
    };
    EXPECT_EQ(rebuild(staffOf(ms, {"e", "B"}), kWidth), expected);
}

TEST(StaffDrawing, WholeMeasureWithEffectsInSecondSystemInDarkMode)
{
    std::vector<MeasureData> ms = plainMeasures(4);
    MeasureData m =
        measure(5, {beat({note(2, 7,
                               [](NoteData& n) {
                                   n.PalmMute = true;
                                   n.TieOrigin = true;
                               })}),
                    beat({note(2, 7,
                               [](NoteData& n) {
                                   n.PalmMute = true;
                                   n.TieDestination = true;
                                   n.Bend = song::BendEnvelope{1, 50, {{0, 0, 0}, {60, 50, 0}}};
                               })}),
                    beat({note(3, 5,
                               [](NoteData& n) {
                                   n.GraceNote = song::GraceNoteData{3, 0, 0, false};
                                   n.AccentuatedNote = true;
                                   n.SlideType = 1;
                               })}),
                    beat({note(3, 7)})});
    m.Beats[0].PickStroke = 2;
    m.RepeatOpen = true;
    m.RepeatClose = 2;
    m.RepeatAlternative = 2;
    m.Chord = "Am";
    m.Direction = "Coda";
    ms.push_back(m);
    TabStaffFields fields = staffOf(ms);
    fields.DarkMode = true;
    fields.ActiveMeasure = 4;
    fields.ActiveBeat = 1;
    fields.SelectedMeasure = 4;
    fields.SelectedBeat = 3;
    const auto& p = staffPalette(true);

    // Second system: u = 210, v = 288, t = 90; x0 = 30, x1 = 430, K = 100,
    // anchors 48, 148, 248, 348.
    DrawList expected;
    const char* names[] = {"e", "B", "G", "D", "A", "E"};
    for (int i = 0; i < 6; ++i) {
        expected.push_back(rect(1, 280 + 18 * i, 28, 15, p.background));
        expected.push_back(text(names[i], 4, 280 + 18 * i, p.stringName, 11, true, true));
    }
    for (int i = 0; i < 6; ++i)
        expected.push_back(line(30, 288 + 18 * i, 430, 288 + 18 * i, p.stringLine, 1));
    expected.push_back(line(30, 288, 30, 378, p.barLine, 2.5));
    expected.push_back(line(33, 288, 33, 378, p.barLine, 3.5));
    expected.push_back(dot(43, 315, p.barLine));
    expected.push_back(dot(43, 333, p.barLine));
    // Ending 2, number, chord and direction; the unchanged 4/4 is not repeated.
    expected.push_back(line(31, 222, 430, 222, p.ending, 1.5));
    expected.push_back(line(31, 222, 31, 228, p.ending, 1.5));
    expected.push_back(text("2.", 34, 212, p.ending, 9, true, false));
    expected.push_back(rect(32, 242, 13, 14, p.background));
    expected.push_back(text("5", 33, 242, p.secondaryText, 10, false, false));
    expected.push_back(rect(32, 256, 21, 14, p.background));
    expected.push_back(text("Am", 33, 256, p.chord, 11, true, false));
    expected.push_back(rect(55, 256, 36, 14, p.background));
    expected.push_back(text("Coda", 56, 256, p.direction, 11, true, false));
    // Annotation row: the pick stroke (three bytes) first, then the palm-mute span.
    expected.push_back(rect(47, 228, 25, 12, p.background));
    expected.push_back(text("\u2193", 48, 228, p.annotation, 9, false, true));
    expected.push_back(rect(47, 228, 18, 12, p.background));
    expected.push_back(text("PM", 48, 228, p.annotation, 9, false, true));
    expected.push_back(line(66, 234, 162, 234, p.annotation, 1));
    // Highlights and the start marker.
    expected.push_back(rect(131, 286, 98, 94, p.activeBeat));
    expected.push_back(rect(331, 286, 98, 94, p.startPosition));
    expected.push_back(line(375, 280, 385, 280, p.startMarker, 2));
    expected.push_back(line(375, 280, 380, 286, p.startMarker, 2));
    expected.push_back(line(385, 280, 380, 286, p.startMarker, 2));
    // Notes: string 2 is at y 306, string 3 at y 324.
    expected.push_back(rect(45, 298, 11, 15, p.background));
    expected.push_back(text("7", 48, 298, p.fretText, 12, false, true));
    expected.push_back(rect(145, 298, 11, 15, p.background));
    expected.push_back(text("7", 148, 298, p.fretText, 12, false, true));
    expected.push_back(line(215, 289, 219, 285, p.bend, 1.5));
    expected.push_back(line(223, 289, 219, 285, p.bend, 1.5));
    curve(
        expected, [](double f) { return 159 + f * 60; },
        [](double f) { return 306 - 9 - 12 * (1 - (1 - f) * (1 - f)); }, p.bend, 1.5);
    expected.push_back(rect(235, 317, 12, 12, p.background));
    expected.push_back(text("g3", 236, 317, p.grace, 9, false, true));
    expected.push_back(rect(245, 316, 11, 15, p.background));
    expected.push_back(text("5", 248, 316, p.fretText, 12, false, true));
    expected.push_back(text(">", 248, 304, p.accent, 10, true, false));
    expected.push_back(rect(345, 316, 11, 15, p.background));
    expected.push_back(text("7", 348, 316, p.fretText, 12, false, true));
    // Shift slide to the next note on string 3, then the tie between the two 7s.
    expected.push_back(line(259, 326, 346, 322, p.slide, 1.5));
    curve(
        expected, [](double f) { return 59 + f * 89; },
        [](double f) { return 306 - 3 - 32 * f * (1 - f); }, p.legato, 1.5);
    // Closing repeat.
    expected.push_back(dot(420, 315, p.barLine));
    expected.push_back(dot(420, 333, p.barLine));
    expected.push_back(line(427, 288, 427, 378, p.barLine, 3.5));
    expected.push_back(line(430, 288, 430, 378, p.barLine, 1.5));

    const DrawList all = rebuild(fields, kWidth);
    ASSERT_GE(all.size(), expected.size());
    const DrawList tail(all.end() - static_cast<std::ptrdiff_t>(expected.size()), all.end());
    EXPECT_EQ(tail, expected);
}

TEST(StaffDrawing, TimeSignatureShowsOnFirstMeasureAndOnChangeOnly)
{
    std::vector<MeasureData> ms = {measure(1, {}, 3, 4), measure(2, {}, 3, 4),
                                   measure(3, {}, 0, 0), measure(4, {}, 4, 4),
                                   measure(5, {}, 4, 4), measure(6, {}, 6, 8)};
    const auto p = staffPalette(false);
    std::vector<std::pair<std::string, double>> seen; // digit and x
    for (const auto& t : textsColoured(rebuild(staffOf(ms), 838), p.secondaryText)) {
        if (t.size == 13)
            seen.emplace_back(t.text, t.x);
    }
    // Measure width 200 in the first system, 400 in the second (measures 5 and 6).
    const std::vector<std::pair<std::string, double>> expected = {
        {"3", 34}, {"4", 34}, {"4", 434}, {"4", 434}, {"6", 434}, {"8", 434}};
    EXPECT_EQ(seen, expected);
}

TEST(StaffDrawing, TimeSignatureBoxFitsTheWiderNumber)
{
    const std::vector<MeasureData> ms = {measure(1, {}, 12, 8)};
    const auto rects = itemsOf<RectItem>(rebuild(staffOf(ms), kWidth));
    // Six strings: t = 90, v = 78.
    const RectItem box =
        rect(32, 78 + 9 - 1, 9 * 2 + 4, 0.45 * 90 + 14, staffPalette(false).background);
    EXPECT_NE(std::find(rects.begin(), rects.end(), box), rects.end());
}

TEST(StaffDrawing, RepeatSignsAtSystemStartAndInside)
{
    std::vector<MeasureData> ms = plainMeasures(2);
    ms[0].RepeatOpen = true;
    ms[1].RepeatOpen = true;
    ms[1].RepeatClose = 1;
    const auto bar = staffPalette(false).barLine;
    const DrawList list = rebuild(staffOf(ms), kWidth);
    // Two measures of 200: the second spans 230 to 430. Six strings: v 78, bottom 168.
    const std::vector<LineItem> expectedLines = {
        line(30, 78, 30, 168, bar, 2.5),   line(33, 78, 33, 168, bar, 3.5),
        line(230, 78, 230, 168, bar, 1.5), // closing bar of measure 1
        line(230, 78, 230, 168, bar, 1.5), line(232, 78, 232, 168, bar, 3.5),
        line(427, 78, 427, 168, bar, 3.5), line(430, 78, 430, 168, bar, 1.5),
    };
    EXPECT_EQ(linesColoured(list, bar), expectedLines);
    const std::vector<CircleItem> expectedDots = {dot(43, 105, bar),  dot(43, 123, bar),
                                                  dot(242, 105, bar), dot(242, 123, bar),
                                                  dot(420, 105, bar), dot(420, 123, bar)};
    EXPECT_EQ(itemsOf<CircleItem>(list), expectedDots);
}

TEST(StaffDrawing, RepeatDotsCentreOnFewStrings)
{
    struct Case
    {
        std::vector<std::string> tuning;
        double y1, y2;
    };
    // Four or more strings: between lines 2-3 and 3-4. Fewer: 7 either side of the middle.
    const std::vector<Case> cases = {
        {{"e", "B", "G", "D"}, 78 + 27, 78 + 45},
        {{"e", "B", "G"}, 78 + 18 - 7, 78 + 18 + 7},
        {{"e"}, 78 - 7, 78 + 7},
    };
    for (const auto& c : cases) {
        std::vector<MeasureData> ms = plainMeasures(1);
        ms[0].RepeatClose = 3;
        const auto bar = staffPalette(false).barLine;
        const std::vector<CircleItem> expected = {dot(420, c.y1, bar), dot(420, c.y2, bar)};
        EXPECT_EQ(itemsOf<CircleItem>(rebuild(staffOf(ms, c.tuning), kWidth)), expected)
            << c.tuning.size() << " strings";
    }
}

TEST(StaffDrawing, EndingNumberIsLowestOfFirstEightBits)
{
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {1, "1."}, {2, "2."}, {6, "2."}, {128, "8."}, {256, "0."}, {257, "1."}};
    const auto ending = staffPalette(false).ending;
    for (const auto& [bits, label] : cases) {
        std::vector<MeasureData> ms = plainMeasures(1);
        ms[0].RepeatAlternative = bits;
        const auto texts = textsColoured(rebuild(staffOf(ms), kWidth), ending);
        ASSERT_EQ(texts.size(), 1u) << bits;
        EXPECT_EQ(texts[0].text, label) << bits;
        EXPECT_EQ(linesColoured(rebuild(staffOf(ms), kWidth), ending).size(), 2u) << bits;
    }
    std::vector<MeasureData> none = plainMeasures(1);
    EXPECT_TRUE(textsColoured(rebuild(staffOf(none), kWidth), ending).empty());
}

TEST(StaffDrawing, EmptyMeasureKeepsItsFrameButNoHighlight)
{
    std::vector<MeasureData> ms = {measure(7, {}, 3, 4)};
    ms[0].Chord = "C";
    ms[0].Direction = "Fine";
    ms[0].RepeatOpen = true;
    ms[0].RepeatClose = 1;
    TabStaffFields fields = staffOf(ms);
    fields.ActiveMeasure = 0;
    fields.ActiveBeat = 0;
    fields.SelectedMeasure = 0;
    fields.SelectedBeat = 0;
    const auto& p = staffPalette(false);
    const DrawList list = rebuild(fields, kWidth);
    std::vector<std::string> texts;
    for (const auto& t : itemsOf<TextItem>(list))
        texts.push_back(t.text);
    const std::vector<std::string> expected = {"e", "B", "G",    "D", "A", "E",
                                               "7", "C", "Fine", "3", "4"};
    EXPECT_EQ(texts, expected);
    EXPECT_TRUE(rectsColoured(list, p.activeBeat).empty());
    EXPECT_TRUE(rectsColoured(list, p.startPosition).empty());
    EXPECT_TRUE(linesColoured(list, p.startMarker).empty());
    EXPECT_EQ(linesColoured(list, p.barLine).back(), line(430, 78, 430, 168, p.barLine, 1.5));
}

TEST(StaffDrawing, HighlightOutsideTheBeatsDrawsNothing)
{
    const std::vector<MeasureData> ms = {measure(1, {beat(), beat()})};
    const auto& p = staffPalette(false);
    for (int beatIdx : {-1, 2, 99}) {
        TabStaffFields fields = staffOf(ms);
        fields.ActiveMeasure = 0;
        fields.ActiveBeat = beatIdx;
        fields.SelectedMeasure = 0;
        fields.SelectedBeat = beatIdx;
        const DrawList list = rebuild(fields, kWidth);
        EXPECT_TRUE(rectsColoured(list, p.activeBeat).empty()) << beatIdx;
        EXPECT_TRUE(rectsColoured(list, p.startPosition).empty()) << beatIdx;
    }
}

TEST(StaffDrawing, NotesOffTheStaffAreSkippedWithTheirConnectors)
{
    const auto everything = [](NoteData& n) {
        n.SlideType = 1;
        n.HammerOn = true;
        n.TieOrigin = true;
        n.Bend = song::BendEnvelope{0, 0, {{0, 0, 0}}};
        n.Trill = song::TrillData{3, 16};
        n.GraceNote = song::GraceNoteData{};
        n.AccentuatedNote = true;
    };
    for (std::int64_t string : {0, 7, -1}) {
        const std::vector<MeasureData> offStaff = {
            measure(1, {beat({note(string, 5, everything)}), beat({note(string, 6)})})};
        const std::vector<MeasureData> empty = {measure(1, {beat(), beat()})};
        DrawList withNotes = rebuild(staffOf(offStaff), kWidth);
        // The trill still puts its "tr~" in the annotation row, which is read from the beat.
        const DrawList expected = [&] {
            std::vector<MeasureData> withTrillMark = empty;
            withTrillMark[0].Beats[0].Notes.push_back(note(string, 5, [](NoteData& n) {
                n.Trill = song::TrillData{3, 16};
            }));
            return rebuild(staffOf(withTrillMark), kWidth);
        }();
        EXPECT_EQ(withNotes, expected) << "string " << string;
        EXPECT_TRUE(textsColoured(withNotes, staffPalette(false).fretText).empty());
    }
}

TEST(StaffDrawing, BendAndTrillNeedRoomInTheirCell)
{
    struct Case
    {
        int beats;
        std::size_t bendLines;
        std::size_t trillLines;
    };
    // One measure of 400: the cell is 400 / beats. A bend needs 0.6 K > 4, a trill
    // 0.55 K - 21 > 8.
    const std::vector<Case> cases = {
        {60, 0, 0}, // K 6.67: bend of exactly 4 is not drawn
        {59, 10, 0},
        {8, 10, 0}, // K 50
        {7, 10, 8}, // K 57.1
    };
    const auto& p = staffPalette(false);
    for (const auto& c : cases) {
        std::vector<song::BeatData> beats(static_cast<std::size_t>(c.beats), beat());
        beats[0].Notes.push_back(note(1, 5, [](NoteData& n) {
            n.Bend = song::BendEnvelope{0, 0, {{0, 0, 0}, {60, 100, 0}}};
            n.Trill = song::TrillData{7, 16};
        }));
        const DrawList list = rebuild(staffOf({measure(1, beats)}), kWidth);
        EXPECT_EQ(linesColoured(list, p.bend).size(), c.bendLines) << c.beats;
        // Annotation-coloured lines are only the zigzag here (no spans).
        EXPECT_EQ(linesColoured(list, p.annotation).size(), c.trillLines) << c.beats;
    }
}

TEST(StaffDrawing, BendWithoutPointsDrawsNothing)
{
    const std::vector<MeasureData> ms = {measure(1, {beat({note(1, 5, [](NoteData& n) {
                                                     n.Bend = song::BendEnvelope{1, 100, {}};
                                                 })})})};
    EXPECT_TRUE(linesColoured(rebuild(staffOf(ms), kWidth), staffPalette(false).bend).empty());
}

TEST(StaffDrawing, TrillZigzagRunsThroughTheAnnotationRow)
{
    const std::vector<MeasureData> ms = {measure(1, {beat({note(1, 5, [](NoteData& n) {
                                                     n.Trill = song::TrillData{7, 16};
                                                 })})})};
    const auto zig = linesColoured(rebuild(staffOf(ms), kWidth), staffPalette(false).annotation);
    // K 400, anchor 102, A = 0.55 * 400 - 21 = 199.
    ASSERT_EQ(zig.size(), 8u);
    EXPECT_EQ(zig.front(), line(127, 22.5, 127 + 199.0 / 8, 27.5, zig.front().color, 1));
    EXPECT_DOUBLE_EQ(zig.back().x2, 127 + 199);
    EXPECT_EQ(zig.back().y2, 22.5);
}

TEST(StaffDrawing, SlidesByType)
{
    struct Case
    {
        std::int64_t type;
        LineItem expected;
    };
    // Two beats of 200 on string 1 (y 78); anchors 66 and 266; label "5" gives lw 11.
    const Color c = staffPalette(false).slide;
    const std::vector<Case> cases = {
        {1, line(77, 80, 264, 76, c, 1.5)},         {2, line(77, 80, 264, 76, c, 1.5)},
        {3, line(66 - 2 - 70, 82, 64, 78, c, 1.5)}, {4, line(66 - 2 - 70, 74, 64, 78, c, 1.5)},
        {5, line(77, 78, 77 + 70, 82, c, 1.5)},     {6, line(77, 78, 77 + 70, 74, c, 1.5)},
    };
    for (const auto& k : cases) {
        const std::vector<MeasureData> ms = {
            measure(1, {beat({note(1, 5, [&](NoteData& n) { n.SlideType = k.type; })}),
                        beat({note(1, 3)})})};
        const auto lines = linesColoured(rebuild(staffOf(ms), kWidth), c);
        ASSERT_EQ(lines.size(), 1u) << k.type;
        EXPECT_EQ(lines[0], k.expected) << k.type;
    }
}

TEST(StaffDrawing, ShiftSlideWithoutTargetRunsHalfACell)
{
    // Next note on another string: no target in the measure.
    const std::vector<MeasureData> ms = {
        measure(1, {beat({note(1, 5, [](NoteData& n) { n.SlideType = 1; })}), beat({note(2, 3)})})};
    const auto lines = linesColoured(rebuild(staffOf(ms), kWidth), staffPalette(false).slide);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].x2, 77 + 100);
    EXPECT_EQ(lines[0].y2, 76);
}

TEST(StaffDrawing, LegatoLettersNeedANextNoteInTheMeasure)
{
    const auto hammer = [](NoteData& n) { n.HammerOn = true; };
    const auto pull = [](NoteData& n) {
        n.PullOff = true;
        n.HammerOn = true;
    };
    const std::vector<MeasureData> ms = {
        measure(1, {beat({note(1, 5, pull), note(2, 5, hammer)}), beat({note(1, 3)}),
                    beat({note(1, 3, hammer)})}),
        measure(2, {beat({note(1, 5)})})};
    const auto letters = textsColoured(rebuild(staffOf(ms), 638), staffPalette(false).legato);
    // Measure 1 is 300 wide, cells 100, anchors 48 and 148: one "p" on string 1 only; the
    // hammer-on on string 2 has no next note there, and the last beat's never crosses the bar.
    ASSERT_EQ(letters.size(), 1u);
    EXPECT_EQ(letters[0], text("p", 95, 60, staffPalette(false).legato, 9, false, true));
}

TEST(StaffDrawing, TieFromLastBeatRunsEightTenthsOfACell)
{
    const auto tie = [](NoteData& n) { n.TieOrigin = true; };
    struct Case
    {
        int beats;
        std::size_t segments;
        double end;
    };
    // Label "5": start 11 right of the anchor. The arc needs a width of at least 4.
    const std::vector<Case> cases = {
        {1, 8, 102 + 320},                // K 400: ends at anchor + 320
        {20, 8, 30 + 19 * 20 + 3.6 + 16}, // K 20: 16 - 11 = 5 wide
        {30, 0, 0},                       // K 13.3: 10.7 - 11 is too short
    };
    const Color c = staffPalette(false).legato;
    for (const auto& k : cases) {
        std::vector<song::BeatData> beats(static_cast<std::size_t>(k.beats), beat());
        beats.back().Notes.push_back(note(1, 5, tie));
        const auto arcs = linesColoured(rebuild(staffOf({measure(1, beats)}), kWidth), c);
        ASSERT_EQ(arcs.size(), k.segments) << k.beats;
        if (k.segments > 0) {
            EXPECT_DOUBLE_EQ(arcs.back().x2, k.end) << k.beats;
            EXPECT_DOUBLE_EQ(arcs.back().y2, 75) << k.beats;
        }
    }
}

TEST(StaffDrawing, TwoAnnotationsOnOneBeatOverlap)
{
    const std::vector<MeasureData> ms = {
        measure(1, {[] {
                        auto b = beat({note(1, 0, [](NoteData& n) { n.PalmMute = true; })});
                        b.PickStroke = 1;
                        return b;
                    }(),
                    beat()})};
    const auto row = textsColoured(rebuild(staffOf(ms), kWidth), staffPalette(false).annotation);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0].text, "\u2191");
    EXPECT_EQ(row[1].text, "PM");
    EXPECT_EQ(row[0].x, row[1].x);
    EXPECT_EQ(row[0].y, row[1].y);
}

TEST(StaffDrawing, FretLabelsSitOnTheirEraseBoxInEitherLook)
{
    const std::vector<MeasureData> ms = {measure(1, {beat({note(3, 12)})})};
    for (bool dark : {false, true}) {
        TabStaffFields fields = staffOf(ms);
        fields.DarkMode = dark;
        const DrawList list = rebuild(fields, kWidth);
        const auto& p = staffPalette(dark);
        // The label's erase box comes right before it and covers the string line under it.
        auto it = std::find_if(list.begin(), list.end(), [&](const DrawItem& d) {
            const auto* t = std::get_if<TextItem>(&d);
            return t && t->text == "12";
        });
        ASSERT_NE(it, list.end());
        ASSERT_NE(it, list.begin());
        const auto& label = std::get<TextItem>(*it);
        EXPECT_EQ(label.color, (dark ? Color{255, 255, 255, 255} : Color{0, 0, 0, 255}));
        EXPECT_EQ(std::get<RectItem>(*(it - 1)), rect(99, 106, 18, 15, p.background));
        EXPECT_EQ(p.background, (dark ? Color{50, 50, 54, 255} : Color{255, 255, 255, 255}));
    }
}

TEST(StaffDrawing, HeavyAccentWinsOverAccent)
{
    const std::vector<MeasureData> ms = {measure(1, {beat({note(1, 0, [](NoteData& n) {
                                                     n.AccentuatedNote = true;
                                                     n.HeavyAccentuatedNote = true;
                                                 })})})};
    const auto marks = textsColoured(rebuild(staffOf(ms), kWidth), staffPalette(false).accent);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].text, "^");
}

TEST(StaffDrawing, NarrowWidthDrawsAtMinimumWidth)
{
    const std::vector<MeasureData> ms = plainMeasures(1);
    EXPECT_EQ(rebuild(staffOf(ms), 100), rebuild(staffOf(ms), 400));
    const auto lines = linesColoured(rebuild(staffOf(ms), 100), staffPalette(false).stringLine);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].x2, 392);
}

} // namespace
} // namespace corvanta::view
