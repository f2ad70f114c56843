/*
 * Draws small hand-built tracks with rebuild() and checks the resulting DrawList of text, line,
 * rectangle and circle items: which texts appear, where they sit and what they keep clear of.
 * Expected positions come from a StaffLayout that layoutOf builds from the same fields, so drawing
 * and layout must agree on every coordinate compared, often exactly. Items are picked out by
 * staffPalette colour or by item type, which makes each palette colour a role the tests rely on. A
 * few checks also rely on item order, such as an erase box coming directly before its label.
 */
#include "staff_fixtures.h"

#include "view/staff_builder.h"
#include "view/staff_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace corvanta::view {
namespace {

using namespace fixture;
using song::MeasureData;
using song::NoteData;

// One page width for the drawings and for the layouts they are checked against; a mismatch would
// move every beat.
constexpr double kWidth = 800;

TabStaffFields staffOf(const std::vector<MeasureData>& measures,
                       std::vector<std::string> tuning = {})
{
    TabStaffFields f;
    f.Measures = measures;
    f.Tuning = std::move(tuning);
    return f;
}

// Uses the same string lines and options that the drawing derives from the fields, so positions
// read from it are the ones rebuild used.
StaffLayout layoutOf(const TabStaffFields& f, double width = kWidth)
{
    return StaffLayout(f.Measures, linesOf(f), width, optionsOf(f));
}

// Returns the first text that matches exactly, or null, so a test that looks up a label relies on
// it being the only one with that text.
const TextItem* findText(const DrawList& list, const std::string& text)
{
    for (const auto& item : list) {
        if (const auto* t = std::get_if<TextItem>(&item); t && t->text == text)
            return t;
    }
    return nullptr;
}

// Centre of the estimated text box. Tests compare it to a beat's x with exact equality, so a label
// must be centred on its beat with no offset.
double centreX(const TextItem& t)
{
    const Bounds b = textBox(t);
    return (b.left + b.right) / 2;
}

double centreY(const TextItem& t)
{
    const Bounds b = textBox(t);
    return (b.top + b.bottom) / 2;
}

// Time signatures are the only texts in their style.
std::vector<std::string> timeSignatureTexts(const DrawList& list)
{
    std::vector<std::string> out;
    for (const auto& t : itemsOf<TextItem>(list)) {
        if (t.size == kTimeSignatureStyle.size && t.bold)
            out.push_back(t.text);
    }
    return out;
}

TEST(StaffDrawing, NoMeasuresDrawsNothing)
{
    const std::vector<MeasureData> none;
    EXPECT_TRUE(rebuild(staffOf(none), 800).empty());
}

// Runs with both palettes. note(3, 12) lies on string 3, so its label is centred on the third
// line, at firstLine plus two line spacings, and on beat 0's x.
TEST(StaffDrawing, LabelsStandCentredOnTheirLineAndBeatOnAnEraseBox)
{
    const std::vector<MeasureData> ms = {measure(1, {beat({note(3, 12)}), beat({note(1, 0)})})};
    for (bool dark : {false, true}) {
        TabStaffFields fields = staffOf(ms);
        fields.DarkMode = dark;
        const DrawList list = rebuild(fields, kWidth);
        const StaffLayout l = layoutOf(fields);
        const auto& p = staffPalette(dark);
        auto it = std::find_if(list.begin(), list.end(), [&](const DrawItem& d) {
            const auto* t = std::get_if<TextItem>(&d);
            return t && t->text == "12";
        });
        ASSERT_NE(it, list.end());
        // The label must not be the first item, because the check below reads the item before it.
        ASSERT_NE(it, list.begin());
        const auto& label = std::get<TextItem>(*it);
        EXPECT_EQ(label.color, p.fretText);
        EXPECT_DOUBLE_EQ(centreX(label), l.beat(0, 0).x);
        EXPECT_DOUBLE_EQ(centreY(label), l.firstLine(0) + 2 * kLineSpacing);
        // The erase box comes right before the label and covers it.
        const auto& box = std::get<RectItem>(*(it - 1));
        EXPECT_EQ(box.fill, p.background);
        EXPECT_LE(box.x, textBox(label).left);
        EXPECT_GE(box.x + box.w, textBox(label).right);
    }
}

// Traced: measure 0 shows the default 4/4 and measure 1 the change to 3/4, while measure 2 repeats
// it and shows nothing. Measure 3's zero fields count as 4/4, which is a change back, and measure
// 4 shows 12/8. Each signature adds its numerator and then its denominator.
TEST(StaffDrawing, TimeSignatureShowsOnFirstMeasureAndOnChangeOnly)
{
    auto ms = plainMeasures(5);
    for (int i : {1, 2})
        ms[static_cast<std::size_t>(i)].Numerator = 3;
    ms[3].Numerator = 0; // unreadable: counts as 4
    ms[3].Denominator = 0;
    ms[4].Numerator = 12;
    ms[4].Denominator = 8;
    EXPECT_EQ(timeSignatureTexts(rebuild(staffOf(ms), kWidth)),
              (std::vector<std::string>{"4", "4", "3", "4", "4", "4", "12", "8"}));
}

// Both measures open a repeat, so there are four dots, two per measure, and dots[2 * m] is the
// first of measure m's pair. Measure 0 shows its signature because it is the first measure, and
// measure 1 shows its own for the change to 7/16. Each signature must sit right of the dots and
// left of the fret label on beat 0.
TEST(StaffDrawing, TimeSignatureStandsClearOfTheRepeatSignAndTheFirstBeat)
{
    auto ms = plainMeasures(2);
    ms[0].RepeatOpen = true;
    ms[1].RepeatOpen = true;
    ms[1].Numerator = 7;
    ms[1].Denominator = 16;
    const TabStaffFields f = staffOf(ms);
    const DrawList list = rebuild(f, kWidth);
    const StaffLayout l = layoutOf(f);
    const auto dots = itemsOf<CircleItem>(list);
    ASSERT_EQ(dots.size(), 4u);
    for (int m = 0; m < 2; ++m) {
        const auto& piece = l.pieces()[static_cast<std::size_t>(m)];
        double left = 1e9, right = -1e9;
        for (const auto& t : itemsOf<TextItem>(list)) {
            const Bounds b = textBox(t);
            // Signature texts are those in the time-signature size that lie wholly inside the
            // piece.
            if (t.size == kTimeSignatureStyle.size && b.left > piece.x0 && b.right < piece.x1) {
                left = std::min(left, b.left);
                right = std::max(right, b.right);
            }
        }
        ASSERT_LT(left, right) << m;
        const double dotRight = dots[static_cast<std::size_t>(2 * m)].x + 5;
        EXPECT_GT(left, dotRight) << "measure " << m << " signature after the repeat dots";
        const TextItem* label = nullptr;
        for (const auto& t : itemsOf<TextItem>(list)) {
            // The fret label of beat 0: fret style size, centred exactly on the beat.
            if (t.size == kFretStyle.size && centreX(t) == l.beat(m, 0).x)
                label = &t;
        }
        ASSERT_NE(label, nullptr);
        EXPECT_LT(right, textBox(*label).left) << "measure " << m << " signature before the note";
    }
}

// Bit i of RepeatAlternative stands for pass i + 1, so a run of passes joins into "1.–3." and a
// separate pass follows after a comma. RepeatClose 4 is drawn as "×4" inside measure 1, ending at
// least 3 units before the measure's right edge.
TEST(StaffDrawing, EndingsNameEveryPassAndRepeatsTheirCount)
{
    auto ms = plainMeasures(4);
    ms[0].RepeatOpen = true;
    ms[1].RepeatAlternative = 0b10111; // passes 1, 2, 3 and 5
    ms[1].RepeatClose = 4;
    ms[2].RepeatAlternative = 0b1000; // pass 4
    ms[3].RepeatAlternative = 0b101;  // passes 1 and 3
    const DrawList list = rebuild(staffOf(ms), kWidth);
    const auto& p = staffPalette(false);
    std::vector<std::string> endings;
    for (const auto& t : textsColoured(list, p.ending))
        endings.push_back(t.text);
    EXPECT_EQ(endings, (std::vector<std::string>{"1.\u20133., 5.", "4.", "1., 3."}));
    const TextItem* count = findText(list, "\u00d74");
    ASSERT_NE(count, nullptr);
    const auto l = layoutOf(staffOf(ms));
    EXPECT_LE(textBox(*count).right, l.pieces()[1].x1 - 3 + 1e-9);
    EXPECT_GT(textBox(*count).left, l.pieces()[1].x0);
}

// The single Direction and each entry of Directions are all drawn, and the entries of one list
// join into one text with two spaces between them.
TEST(StaffDrawing, DirectionsOfAMeasureAreAllShown)
{
    auto ms = plainMeasures(2);
    ms[1].Directions = {{song::DirectionKind::Segno, "Segno"},
                        {song::DirectionKind::DaSegnoAlCoda, "D.S. al Coda"}};
    ms[0].Direction = "Fine";
    const auto texts = textsColoured(rebuild(staffOf(ms), kWidth), staffPalette(false).direction);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Fine");
    EXPECT_EQ(texts[1].text, "Segno  D.S. al Coda");
}

// Measure 1 has no beats, so its beat 0 does not exist and neither highlight is drawn. Its closing
// bar line still stands at the piece's right edge.
TEST(StaffDrawing, EmptyMeasureKeepsItsFrameButNoHighlight)
{
    auto ms = plainMeasures(2);
    ms[1].Beats.clear();
    ms[1].Chord = "Am";
    TabStaffFields f = staffOf(ms);
    f.ActiveMeasure = 1;
    f.ActiveBeat = 0;
    f.SelectedMeasure = 1;
    f.SelectedBeat = 0;
    const DrawList list = rebuild(f, kWidth);
    const auto& p = staffPalette(false);
    EXPECT_TRUE(rectsColoured(list, p.activeBeat).empty());
    EXPECT_TRUE(rectsColoured(list, p.startPosition).empty());
    EXPECT_NE(findText(list, "2"), nullptr);
    const StaffLayout l = layoutOf(f);
    const auto bars = linesColoured(list, p.barLine);
    EXPECT_TRUE(std::any_of(bars.begin(), bars.end(),
                            [&](const LineItem& b) { return b.x1 == l.pieces()[1].x1; }));
}

TEST(StaffDrawing, HighlightsCoverTheirBeatOnly)
{
    const std::vector<MeasureData> ms = {measure(1, {beat({note(1, 3)}), beat({note(2, 5)})})};
    struct Case
    {
        int active, selected;
        std::size_t activeRects, selectedRects;
    };
    // Beats 1 and 0 exist, so each draws one rectangle. Beats 2 and 5 lie past the last beat,
    // index 1, and -1 names no beat, so those cases draw nothing.
    const std::vector<Case> cases = {{1, 0, 1, 1}, {2, -1, 0, 0}, {-1, 5, 0, 0}};
    for (const auto& c : cases) {
        TabStaffFields f = staffOf(ms);
        f.ActiveMeasure = 0;
        f.ActiveBeat = c.active;
        f.SelectedMeasure = 0;
        f.SelectedBeat = c.selected;
        const DrawList list = rebuild(f, kWidth);
        const auto& p = staffPalette(false);
        const auto active = rectsColoured(list, p.activeBeat);
        ASSERT_EQ(active.size(), c.activeRects) << c.active;
        EXPECT_EQ(rectsColoured(list, p.startPosition).size(), c.selectedRects);
        if (!active.empty()) {
            // The active rectangle must lie strictly inside its beat's cell.
            const BeatPlace& b = layoutOf(f).beat(0, c.active);
            EXPECT_GT(active[0].x, b.left);
            EXPECT_LT(active[0].x + active[0].w, b.right);
        }
    }
}

// Whether a point lies in a filled rectangle.
bool covers(const RectItem& r, double x, double y)
{
    return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}

// Sixteen four-beat measures fill more than two systems at 800 wide. The passage starts on beat 1
// of the second measure of the first system and ends on beat 2 of the first measure of the second
// system, so it crosses a line break. Both palettes are checked, each with and without looping.
TEST(StaffDrawing, PassageBandCoversItsBeatsOnEverySystemItSpansAndNoOthers)
{
    std::vector<MeasureData> ms;
    for (int i = 0; i < 16; ++i)
        ms.push_back(measure(i + 1, {beat({note(1, 0)}), beat({note(2, 1)}), beat({note(3, 2)}),
                                     beat({note(4, 3)})}));
    for (const bool dark : {false, true}) {
        for (const bool loop : {false, true}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (loop ? ", looping" : ""));
            TabStaffFields f = staffOf(ms);
            f.DarkMode = dark;
            const StaffLayout l = layoutOf(f);
            ASSERT_GT(l.numSystems(), 2);
            // From the second beat of the second measure of the first system to the third beat
            // of the first measure of the second system.
            const auto& sys0 = l.systems()[0];
            const auto& sys1 = l.systems()[1];
            const int firstMeasure =
                l.pieces()[static_cast<std::size_t>(sys0.firstPiece + 1)].measure;
            const int lastMeasure = l.pieces()[static_cast<std::size_t>(sys1.firstPiece)].measure;
            f.PassageFirstMeasure = firstMeasure;
            f.PassageFirstBeat = 1;
            f.PassageLastMeasure = lastMeasure;
            f.PassageLastBeat = 2;
            f.LoopOn = loop;
            const DrawList list = rebuild(f, kWidth);
            const StaffPalette& p = staffPalette(dark);
            // Looping switches the band to the loop colour, and the other colour must then be
            // absent.
            const auto bands = rectsColoured(list, loop ? p.loopPassage : p.passage);
            EXPECT_TRUE(rectsColoured(list, loop ? p.passage : p.loopPassage).empty());
            ASSERT_FALSE(bands.empty());

            for (int m = 0; m < static_cast<int>(ms.size()); ++m) {
                // Probes at mid-staff of the system that holds measure m.
                const double y = l.firstLine(l.systemOf(m)) + l.linesSpan() / 2;
                for (int b = 0; b < static_cast<int>(ms[static_cast<std::size_t>(m)].Beats.size());
                     ++b) {
                    // Inside means at or after beat 1 of firstMeasure and at or before beat 2 of
                    // lastMeasure; every beat's band coverage must match this.
                    const bool inside = (m > firstMeasure || (m == firstMeasure && b >= 1)) &&
                                        (m < lastMeasure || (m == lastMeasure && b <= 2));
                    const double x = l.beat(m, b).x;
                    const bool banded = std::any_of(bands.begin(), bands.end(),
                                                    [&](const auto& r) { return covers(r, x, y); });
                    EXPECT_EQ(banded, inside) << "measure " << m << " beat " << b;
                }
            }
            // The band reaches to the passage's ends and no further, on both systems.
            double left = 1e9, right = -1e9, firstLineEnd = -1e9;
            for (const auto& r : bands) {
                // Rectangles starting above system 1 belong to the first system; the rest must lie
                // wholly within system 1's height.
                if (r.y < l.systemTop(1)) {
                    left = std::min(left, r.x);
                    firstLineEnd = std::max(firstLineEnd, r.x + r.w);
                } else {
                    right = std::max(right, r.x + r.w);
                    EXPECT_GT(r.y, l.systemTop(1));
                    EXPECT_LT(r.y + r.h, l.systemTop(1) + l.systemHeight());
                }
            }
            // On the first system the band runs to within half a unit of the end of its last
            // piece, because the passage carries on over the break.
            EXPECT_GE(firstLineEnd,
                      l.pieces()[static_cast<std::size_t>(sys0.endPiece - 1)].x1 - 0.5)
                << "runs on to the end of the first line";
            // Each end of the band falls between the x of the passage's end beat and the x of the
            // neighbouring beat outside the passage.
            EXPECT_GT(left, l.beat(firstMeasure, 0).x);
            EXPECT_LT(left, l.beat(firstMeasure, 1).x);
            EXPECT_GT(right, l.beat(lastMeasure, 2).x);
            EXPECT_LT(right, l.beat(lastMeasure, 3).x);

            // Looping, a bracket runs under the band and closes at both ends.
            const auto bracket = linesColoured(list, p.loopBracket);
            if (!loop) {
                EXPECT_TRUE(bracket.empty());
                continue;
            }
            // A tick is a vertical bracket line within half a unit of x.
            auto tickAt = [&](double x) {
                return std::any_of(bracket.begin(), bracket.end(), [&](const LineItem& li) {
                    return li.x1 == li.x2 && std::abs(li.x1 - x) < 0.5;
                });
            };
            EXPECT_TRUE(tickAt(left));
            EXPECT_TRUE(tickAt(right));
            // The only two ticks are the ones at the ends.
            EXPECT_EQ(std::count_if(bracket.begin(), bracket.end(),
                                    [](const LineItem& li) { return li.x1 == li.x2; }),
                      2)
                << "no closing tick where the passage runs on across a line break";
        }
    }
    // The band colours must differ, or rectsColoured would take one band for the other.
    EXPECT_NE(staffPalette(false).passage, staffPalette(true).passage);
    EXPECT_NE(staffPalette(false).passage, staffPalette(false).loopPassage);
}

TEST(StaffDrawing, PassageOverAMeasureWithoutBeatsKeepsItsBandUnbroken)
{
    auto ms = plainMeasures(3);
    ms[1].Beats.clear();
    struct Case
    {
        const char* name;
        int firstMeasure, firstBeat, lastMeasure, lastBeat;
        bool middleBanded;
    };
    // A last beat of -1 bands all of measure 1 when the passage ends there, but measure 1 stays
    // bare when the passage ends in measure 0. All four fields at -1 means there is no passage.
    const std::vector<Case> cases = {
        {"across it", 0, 0, 2, 0, true},
        {"the whole of it", 1, 0, 1, -1, true},
        {"ends before it", 0, 0, 0, -1, false},
        {"none", -1, -1, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabStaffFields f = staffOf(ms);
        f.PassageFirstMeasure = c.firstMeasure;
        f.PassageFirstBeat = c.firstBeat;
        f.PassageLastMeasure = c.lastMeasure;
        f.PassageLastBeat = c.lastBeat;
        const StaffLayout l = layoutOf(f);
        const MeasurePiece& middle = l.pieces()[1];
        const double y = l.firstLine(0) + l.linesSpan() / 2;
        const auto bands = rectsColoured(rebuild(f, kWidth), staffPalette(false).passage);
        // Probes the middle of the empty piece at mid-staff.
        EXPECT_EQ(
            std::any_of(bands.begin(), bands.end(),
                        [&](const auto& r) { return covers(r, (middle.x0 + middle.x1) / 2, y); }),
            c.middleBanded);
    }
}

// String 7 lies off the staff of this empty tuning. The note goes, and so do its slide, hammer-on
// and tie: there is no label, no slide or legato line and no legato letter.
TEST(StaffDrawing, NotesOffTheStaffAreSkippedWithTheirConnectors)
{
    const std::vector<MeasureData> ms = {measure(1, {beat({note(7, 3,
                                                                [](NoteData& n) {
                                                                    n.SlideType = 1;
                                                                    n.HammerOn = true;
                                                                    n.TieOrigin = true;
                                                                })}),
                                                     beat({note(7, 5)})})};
    const DrawList list = rebuild(staffOf(ms), kWidth);
    const auto& p = staffPalette(false);
    EXPECT_EQ(findText(list, "3"), nullptr);
    EXPECT_TRUE(linesColoured(list, p.slide).empty());
    EXPECT_TRUE(linesColoured(list, p.legato).empty());
    EXPECT_TRUE(textsColoured(list, p.legato).empty());
}

TEST(StaffDrawing, SlidesRiseToHigherFretsAndFallToLowerOnes)
{
    struct Case
    {
        std::int64_t type;
        std::int64_t nextFret;
        bool rises;
    };
    // From the cases: types 1 and 2 follow the next note, rising to a higher fret and falling to a
    // lower one. With the next note on the same fret 5, types 3 and 6 still rise and types 4 and 5
    // fall.
    const std::vector<Case> cases = {
        {1, 9, true}, {1, 2, false}, {2, 7, true},  {2, 3, false},
        {3, 5, true}, {4, 5, false}, {5, 5, false}, {6, 5, true},
    };
    for (const auto& c : cases) {
        const std::vector<MeasureData> ms = {
            measure(1, {beat({note(2, 5, [&](NoteData& n) { n.SlideType = c.type; })}),
                        beat({note(2, c.nextFret)})})};
        const auto lines = linesColoured(rebuild(staffOf(ms), kWidth), staffPalette(false).slide);
        ASSERT_EQ(lines.size(), 1u) << c.type;
        const LineItem& s = lines[0];
        // y grows downwards: rising means the right end is higher up.
        EXPECT_EQ(s.y2 < s.y1, c.rises) << "type " << c.type << " to " << c.nextFret;
        // Every slide line is drawn from left to right.
        EXPECT_LT(s.x1, s.x2);
    }
}

TEST(StaffDrawing, LegatoLettersOnlyBetweenNotesOfOneLine)
{
    const auto hammer = [](NoteData& n) { n.HammerOn = true; };
    const auto pull = [](NoteData& n) { n.PullOff = true; };
    // The string 1 notes on beats 0 to 2 give H and then P. Beat 3's hammer-on leads to string 3
    // and beat 5's to the next measure, so neither gets a letter.
    const std::vector<MeasureData> ms = {
        measure(1, {beat({note(1, 5, hammer)}), beat({note(1, 7, pull)}), beat({note(1, 5)}),
                    beat({note(2, 5, hammer)}), beat({note(3, 7)}), beat({note(1, 5, hammer)})}),
        measure(2, {beat({note(1, 7)})})};
    const TabStaffFields f = staffOf(ms);
    const auto letters = textsColoured(rebuild(f, kWidth), staffPalette(false).legato);
    ASSERT_EQ(letters.size(), 2u) << "none to another string, none over the bar line";
    EXPECT_EQ(letters[0].text, "H");
    EXPECT_EQ(letters[1].text, "P");
    const StaffLayout l = layoutOf(f);
    // The letter is centred midway between the two beats it joins.
    EXPECT_DOUBLE_EQ(centreX(letters[0]), (l.beat(0, 0).x + l.beat(0, 1).x) / 2);
    // Above the staff, clear of the labels on the first line.
    EXPECT_LT(textBox(letters[0]).bottom, l.firstLine(0) - 7.2);
}

// With both accent flags set, a single "^" is drawn, and the second note, on string 3, gets no
// mark.
TEST(StaffDrawing, AccentsStandAboveTheStaffNotOnOtherStrings)
{
    const std::vector<MeasureData> ms = {measure(1, {beat({note(4, 0,
                                                                [](NoteData& n) {
                                                                    n.AccentuatedNote = true;
                                                                    n.HeavyAccentuatedNote = true;
                                                                }),
                                                           note(3, 2)})})};
    const TabStaffFields f = staffOf(ms);
    const auto marks = textsColoured(rebuild(f, kWidth), staffPalette(false).accent);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].text, "^");
    EXPECT_LT(textBox(marks[0]).bottom, layoutOf(f).firstLine(0) - 7.2);
}

TEST(StaffDrawing, BendsShowTheirAmountAndRelease)
{
    struct Case
    {
        std::vector<song::BendPoint> points;
        std::string amount;
        std::size_t lines; // curve, arrowhead and the release line when it comes back
    };
    // The second field of each point is the bend value: 50 shows "½", 100 "full", 150 "1½" and 200
    // "2". A bend that comes back to 0 adds a release line, making 11 lines instead of 10.
    const std::vector<Case> cases = {
        {{{0, 0, 0}, {60, 50, 0}}, "\u00bd", 10},
        {{{0, 0, 0}, {60, 100, 0}}, "full", 10},
        {{{0, 0, 0}, {30, 100, 0}, {60, 0, 0}}, "full", 11},
        {{{0, 0, 0}, {60, 150, 0}}, "1\u00bd", 10},
        {{{0, 0, 0}, {60, 200, 0}}, "2", 10},
    };
    for (const auto& c : cases) {
        const std::vector<MeasureData> ms = {
            measure(1, {beat({note(3, 7, [&](NoteData& n) {
                        n.Bend = song::BendEnvelope{0, 0, c.points};
                    })})})};
        const DrawList list = rebuild(staffOf(ms), kWidth);
        const auto& p = staffPalette(false);
        const auto texts = textsColoured(list, p.bend);
        ASSERT_EQ(texts.size(), 1u) << c.amount;
        EXPECT_EQ(texts[0].text, c.amount);
        EXPECT_EQ(linesColoured(list, p.bend).size(), c.lines) << c.amount;
    }
}

// The grace note's fret 10 is drawn smaller and ends at or before the left edge of the main label.
TEST(StaffDrawing, GraceNoteIsSmallAndBeforeItsNote)
{
    const std::vector<MeasureData> ms = {measure(1, {beat({note(2, 12, [](NoteData& n) {
                                                     n.GraceNote = song::GraceNoteData{10, 0, 1};
                                                 })})})};
    const DrawList list = rebuild(staffOf(ms), kWidth);
    const auto grace = textsColoured(list, staffPalette(false).grace);
    ASSERT_EQ(grace.size(), 1u);
    EXPECT_EQ(grace[0].text, "10");
    const TextItem* main = findText(list, "12");
    ASSERT_NE(main, nullptr);
    EXPECT_LT(grace[0].size, main->size);
    EXPECT_LE(textBox(grace[0]).right, textBox(*main).left);
}

TEST(StaffDrawing, SpansNameThePalmMuteAndLetRingAndRunToTheirLastBeat)
{
    const auto pm = [](NoteData& n) { n.PalmMute = true; };
    const auto lr = [](NoteData& n) { n.LetRing = true; };
    // Beats 0 to 2 are palm-muted, beat 3 is a rest and beats 4 to 5 ring, so the span texts come
    // in that order.
    const std::vector<MeasureData> ms = {
        measure(1, {beat({note(6, 0, pm)}), beat({note(6, 0, pm)}), beat({note(6, 0, pm)}), beat(),
                    beat({note(1, 0, lr)}), beat({note(1, 2, lr)})})};
    const TabStaffFields f = staffOf(ms);
    const DrawList list = rebuild(f, kWidth);
    const auto& p = staffPalette(false);
    const auto texts = textsColoured(list, p.annotation);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "P.M.");
    EXPECT_EQ(texts[1].text, "let ring");
    EXPECT_NE(texts[0].y, texts[1].y) << "each span kind has its own row";
    const StaffLayout l = layoutOf(f);
    double pmEnd = 0;
    // The horizontal lines of the P.M. span lie less than 12 units below its text. Its rightmost
    // end must pass beat 2's centre and stop before beat 3's cell.
    for (const auto& line : linesColoured(list, p.annotation)) {
        if (line.y1 == line.y2 && line.y1 < texts[0].y + 12 && line.y1 > texts[0].y)
            pmEnd = std::max(pmEnd, line.x2);
    }
    EXPECT_GT(pmEnd, l.beat(0, 2).x);
    EXPECT_LT(pmEnd, l.beat(0, 3).left);
}

TEST(StaffDrawing, DrumTracksGetOneLabelledLinePerPieceWithHits)
{
    const auto drum = [](std::int64_t d) { return [d](NoteData& n) { n.Drum = d; }; };
    const std::vector<MeasureData> ms = {
        measure(1, {beat({note(1, 0, drum(36)), note(2, 0, drum(42))}),
                    beat({note(1, 0,
                               [](NoteData& n) {
                                   n.Drum = 38;
                                   n.GraceNote = song::GraceNoteData{38, 0, 1};
                               }),
                          note(2, 0, drum(44))}),
                    // Files that keep the drum in the fret; an accented snare.
                    beat({note(1, 49), note(2, 0, [](NoteData& n) {
                              n.Drum = 38;
                              n.AccentuatedNote = true;
                          })})})};
    // Six identical tuning names with Percussion set make a drum staff. A line is drawn and named
    // only for drums that are struck, and the names run top to bottom.
    TabStaffFields f = staffOf(ms, {"C-1", "C-1", "C-1", "C-1", "C-1", "C-1"});
    f.Percussion = true;
    const DrawList list = rebuild(f, kWidth);
    const auto& p = staffPalette(false);
    std::vector<std::string> names;
    for (const auto& t : textsColoured(list, p.stringName))
        names.push_back(t.text);
    EXPECT_EQ(names, (std::vector<std::string>{"Crash", "HH", "SD", "BD"}));
    const StaffLayout l = layoutOf(f);
    struct Hit
    {
        int beat;
        int line;
        std::string text;
    };
    // An accent is marked above the staff; the hit itself stays a plain "o" (a capital O reads
    // as an open string's 0).
    const std::vector<Hit> hits = {{0, 2, "x"}, {0, 4, "o"}, {1, 2, "x"},
                                   {1, 3, "o"}, {2, 1, "x"}, {2, 3, "o"}};
    // Lines count from 1 at the top, so line h sits at firstLine plus h - 1 spacings.
    const auto labels = textsColoured(list, p.fretText);
    ASSERT_EQ(labels.size(), hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const auto& h = hits[i];
        const bool found = std::any_of(labels.begin(), labels.end(), [&](const TextItem& t) {
            // Each expected hit must match its text, its beat centre and its line exactly.
            return t.text == h.text && centreX(t) == l.beat(0, h.beat).x &&
                   centreY(t) == l.firstLine(0) + kLineSpacing * (h.line - 1);
        });
        EXPECT_TRUE(found) << "beat " << h.beat << " line " << h.line;
    }
    // Only the accented hit on beat 2 gets a ">", centred on that beat.
    const auto accents = textsColoured(list, p.accent);
    ASSERT_EQ(accents.size(), 1u);
    EXPECT_EQ(accents[0].text, ">");
    EXPECT_EQ(centreX(accents[0]), l.beat(0, 2).x);
    // A grace hit is a small hit too, never the drum's number.
    const auto grace = textsColoured(list, p.grace);
    ASSERT_EQ(grace.size(), 1u);
    EXPECT_EQ(grace[0].text, "o");
}

// A drum staff with nothing struck has a single line; its bar lines still stand across it
// instead of shrinking to points.
TEST(StaffDrawing, SingleLineDrumStaffKeepsVisibleBarLines)
{
    const std::vector<MeasureData> ms = {measure(1, {beat({})}), measure(2, {beat({})})};
    TabStaffFields f = staffOf(ms, {"C-1", "C-1", "C-1", "C-1", "C-1", "C-1"});
    f.Percussion = true;
    const DrawList list = rebuild(f, kWidth);
    // Each bar line stays vertical and at least one line spacing tall, even though the staff has
    // only one line.
    const auto bars = linesColoured(list, staffPalette(false).barLine);
    // The opening bar of the line and the closing bar of each measure.
    ASSERT_EQ(bars.size(), 3u);
    for (const auto& b : bars) {
        EXPECT_EQ(b.x1, b.x2);
        EXPECT_GE(b.y2 - b.y1, kLineSpacing - 1e-9);
    }
}

// Frets -5 and -1 lie below the open strings, and then every label becomes a note name, fret 3
// included. E4 down 5 semitones is B3, E2 up 3 is G2, and B3 down 1 is A#3, spelt with a sharp.
TEST(StaffDrawing, PitchedTrackBelowItsTuningShowsNoteNames)
{
    const std::vector<MeasureData> ms = {
        measure(1, {beat({note(1, -5)}), beat({note(6, 3)}), beat({note(2, -1)})})};
    const auto labels =
        textsColoured(rebuild(staffOf(ms, {"E4", "B3", "G3", "D3", "A2", "E2"}), kWidth),
                      staffPalette(false).fretText);
    std::vector<std::string> texts;
    for (const auto& t : labels)
        texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"B3", "G2", "A#3"}));
}

// A chord name and the beat whose cell holds it (-1 for none).
struct Shown
{
    std::string text;
    int beat;

    // A defaulted comparison, so EXPECT_EQ can compare whole vectors of Shown.
    bool operator==(const Shown&) const = default;
};

// Lets gtest print Shown values in its failure messages.
void PrintTo(const Shown& s, std::ostream* os)
{
    *os << '"' << s.text << "\" over beat " << s.beat;
}

TEST(StaffDrawing, ChordNamesStandOverTheirBeat)
{
    // Sixteenths: cells narrower than the names unless the layout makes room for them.
    const auto sixteenth = [](const char* chord) {
        song::BeatData b = beat({note(1, 0)});
        b.Duration = 240;
        b.Chord = chord;
        return b;
    };
    struct Case
    {
        const char* what;
        std::string measureChord;
        std::vector<song::BeatData> beats;
        std::vector<Shown> shown;
    };
    // When no beat names a chord, the measure's chord stands over beat 0. When beat 0 names the
    // measure's chord, it is shown once. When only a later beat names one, the measure's chord is
    // left out. A chord on a rest is still drawn.
    const Case cases[] = {
        {"the measure's chord over the first beat when no beat names one",
         "F#m7b5",
         {beat({note(1, 0)}), beat({note(1, 2)})},
         {{"F#m7b5", 0}}},
        {"two chords on neighbouring short beats",
         "C#m7b5/G#",
         {sixteenth("C#m7b5/G#"), sixteenth("Bbmaj7#11"), sixteenth(""), sixteenth("")},
         {{"C#m7b5/G#", 0}, {"Bbmaj7#11", 1}}},
        {"a later beat's chord, and the measure's chord not repeated over the first",
         "Am",
         {sixteenth(""), sixteenth(""), sixteenth("Dsus4"), sixteenth("")},
         {{"Dsus4", 2}}},
        {"a chord over a rest",
         "",
         {beat(),
          [] {
              song::BeatData b = beat();
              b.Chord = "E7";
              return b;
          }()},
         {{"E7", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto ms = plainMeasures(1);
        ms.push_back(measure(2, c.beats));
        ms.back().Chord = c.measureChord;
        ms.push_back(measure(3, {beat({note(1, 0)})}));
        const TabStaffFields f = staffOf(ms);
        const StaffLayout l = layoutOf(f);
        const auto chords = textsColoured(rebuild(f, kWidth), staffPalette(false).chord);
        std::vector<Shown> shown;
        for (const auto& t : chords) {
            const Bounds box = textBox(t);
            // The beat whose cell holds the whole name, -1 when none does.
            int held = -1;
            for (int b = 0; b < static_cast<int>(c.beats.size()); ++b) {
                const BeatPlace& p = l.beat(1, b);
                // A cell holds a name when the name's box lies within the cell and starts at or
                // before the beat's x.
                if (box.left >= p.left && box.right <= p.right && box.left <= p.x)
                    held = b;
            }
            shown.push_back({t.text, held});
        }
        EXPECT_EQ(shown, c.shown);
        // Neighbouring chord names must not run into each other.
        for (std::size_t i = 0; i + 1 < chords.size(); ++i)
            EXPECT_LE(textBox(chords[i]).right, textBox(chords[i + 1]).left)
                << chords[i].text << " runs into " << chords[i + 1].text;
    }
}

TEST(StaffDrawing, RhythmShowsStemsBeamsFlagsDotsRestsAndTuplets)
{
    // Builds a beat of the given ticks, with one note on string 1 unless it is a rest.
    auto b = [](std::int64_t ticks, bool rest = false) {
        auto x = rest ? beat() : beat({note(1, 0)});
        x.Duration = ticks;
        return x;
    };
    // Beat 1: two eighths (one beam); beat 2: triplet eighths (beam and "3"); beat 3: a dotted
    // eighth and a sixteenth; beat 4: an eighth rest and a lone eighth (a flag).
    const std::vector<MeasureData> ms = {
        measure(1, {b(480), b(480), b(320), b(320), b(320), b(720), b(240), b(480, true), b(480)})};
    TabStaffFields f = staffOf(ms);
    const DrawList with = rebuild(f, kWidth);
    const StaffLayout l = layoutOf(f);
    // Stems start 10 units below the bottom line. A stem is a vertical line starting exactly
    // there, and a beam is a horizontal line of width 3.
    const double stemsTop = l.firstLine(0) + l.linesSpan() + 10;
    int stems = 0, beams = 0;
    for (const auto& line : itemsOf<LineItem>(with)) {
        // Lines above stemsTop belong to the staff itself and are skipped.
        if (line.y1 < stemsTop - 1e-9)
            continue;
        if (line.x1 == line.x2 && line.y1 == stemsTop)
            ++stems;
        else if (line.y1 == line.y2 && line.width == 3)
            ++beams;
    }
    EXPECT_EQ(stems, 8) << "every note but the rest";
    // Primary beams over three groups, the sixteenth's stub: 3 + 1.
    EXPECT_EQ(beams, 4);
    EXPECT_NE(findText(with, "3"), nullptr);
    EXPECT_FALSE(itemsOf<CircleItem>(with).empty()) << "the dot of the dotted eighth";

    // Hiding the rhythm removes the tuplet number and gives back the height it took below the
    // staff.
    f.ShowRhythm = false;
    const DrawList without = rebuild(f, kWidth);
    EXPECT_EQ(findText(without, "3"), nullptr);
    EXPECT_LT(layoutOf(f).systemHeight(), l.systemHeight());
}

TEST(StaffDrawing, NarrowWidthDrawsAtMinimumWidth)
{
    const std::vector<MeasureData> ms = plainMeasures(12);
    // Any width below the minimum draws exactly as 400 wide does.
    EXPECT_EQ(rebuild(staffOf(ms), 100), rebuild(staffOf(ms), 400));
    const auto lines = linesColoured(rebuild(staffOf(ms), 100), staffPalette(false).stringLine);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].x2, 392);
}

} // namespace
} // namespace corvanta::view
