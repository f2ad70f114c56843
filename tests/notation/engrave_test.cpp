/*
 * Checks the measure engraver by building small measures in memory, running engraveMeasure on them
 * against one fixed staff, and inspecting the draw list that comes back. The builders note, beat
 * and measureOf assemble the input, with a single voice unless a test adds more, and engrave wraps
 * the call with the shared staff. Filters then split the draw list by item type and by glyph
 * codepoint. They also sort lines by direction: vertical lines count as stems and horizontal ones
 * as ledgers or tuplet brackets. Each test compares what was drawn against StaffStyle positions,
 * checks boxes for collisions, and reads stem direction from a line's endpoints.
 */
#include "notation/engrave.h"
#include "notation/percussion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace corvanta::notation {
namespace {

using G = Glyph;
using view::Bounds;
using view::DrawList;
using view::GlyphItem;
using view::LineItem;
using view::PolygonItem;

// Staff-space size in drawing units. Tolerances below are written as multiples of it, so they
// scale with the staff.
constexpr double kSpace = 10;

// Staff with its top at y 100 and 10-unit spaces. Expected heights come from this staff's y(),
// middle(), bottom() and em(), so tests never hard-code pixel values.
StaffStyle testStaff()
{
    StaffStyle st;
    st.top = 100;
    st.space = kSpace;
    return st;
}

// Sounding pitches of the guitar staff's places (treble clef with the 8 below, C major).
constexpr int kBottomLine = 52; // E3, position 0
constexpr int kMiddleLine = 59; // B3, position 4
constexpr int kTopSpace = 64;   // E4, position 7

// A note carrying only a pitch. Ties and drum stay at their defaults unless a test sets them
// afterwards.
NoteIn note(int pitch)
{
    NoteIn n;
    n.pitch = pitch;
    return n;
}

// Builds a beat at x with note value base (1 whole, 2 half, 4 quarter and so on) holding a chord
// of the given pitches. An empty pitch list produces a rest, as the rest checks rely on.
BeatIn beat(double x, int base, std::vector<int> pitches, double time = -1)
{
    BeatIn b;
    b.x = x;
    b.base = base;
    // A negative time means "use x", so by default sounding order follows left-to-right order:
    // beat(150, 4, {66}) gets time 150. An explicit 0 is kept, which lets tests make a right-hand
    // beat sound first.
    b.time = time >= 0 ? time : x;
    for (int p : pitches)
        b.notes.push_back(note(p));
    return b;
}

// Wraps the beats as the measure's only voice, with the default key and the guitar clef unless
// overridden. tieOutX 400 gives an outgoing tie somewhere to run to; the tie test sets its own
// value.
MeasureIn measureOf(std::vector<BeatIn> beats, Key key = {}, Clef clef = Clef::Treble8vb)
{
    MeasureIn m;
    m.key = key;
    m.clef = clef;
    // The two empty braces leave the voice's other lists empty; tests reach them afterwards as
    // beams and tuplets.
    m.voices.push_back({std::move(beats), {}, {}});
    m.tieOutX = 400;
    return m;
}

// Runs the engraver into a fresh list and drops the returned Extent. Tests that need the extent
// call engraveMeasure directly.
DrawList engrave(const MeasureIn& m)
{
    DrawList out;
    engraveMeasure(m, testStaff(), out);
    return out;
}

// Keeps every item of one variant alternative in list order. Tests index the result (stems[0],
// ties[0]), so they depend on that order.
template <typename T> std::vector<T> itemsOf(const DrawList& list)
{
    std::vector<T> out;
    for (const auto& item : list) {
        if (const auto* p = std::get_if<T>(&item))
            out.push_back(*p);
    }
    return out;
}

// The draw list holds codepoints, so a glyph is recognised by comparing against
// metricsOf(g).codepoint.
std::vector<GlyphItem> glyphsOf(const DrawList& list, Glyph g)
{
    std::vector<GlyphItem> out;
    for (const auto& item : itemsOf<GlyphItem>(list)) {
        if (item.glyph == metricsOf(g).codepoint)
            out.push_back(item);
    }
    return out;
}

// Plain, cross, circled-cross and diamond heads all count, so drum heads are found by the same
// helpers as pitched ones.
bool isNotehead(const GlyphItem& g)
{
    for (Glyph h :
         {G::noteheadWhole, G::noteheadHalf, G::noteheadBlack, G::noteheadXWhole, G::noteheadXHalf,
          G::noteheadXBlack, G::noteheadCircleX, G::noteheadDiamondBlack}) {
        if (g.glyph == metricsOf(h).codepoint)
            return true;
    }
    return false;
}

// Natural plus single and double sharps and flats. The chord and accidental tests rely on this set
// to collect every sign that must not collide.
bool isAccidental(const GlyphItem& g)
{
    for (Glyph a : {G::accidentalFlat, G::accidentalNatural, G::accidentalSharp,
                    G::accidentalDoubleSharp, G::accidentalDoubleFlat}) {
        if (g.glyph == metricsOf(a).codepoint)
            return true;
    }
    return false;
}

std::vector<GlyphItem> noteheadsOf(const DrawList& list)
{
    std::vector<GlyphItem> out;
    for (const auto& g : itemsOf<GlyphItem>(list)) {
        if (isNotehead(g))
            out.push_back(g);
    }
    return out;
}

// Vertical lines: stems (ledger lines, the only other lines of a plain measure, lie flat).
std::vector<LineItem> stemsOf(const DrawList& list)
{
    std::vector<LineItem> out;
    for (const auto& l : itemsOf<LineItem>(list)) {
        // Exact equality of the x ends selects vertical lines. A diagonal grace slash fails both
        // this and the ledger test. Tuplet bracket hooks are vertical too, and the tuplet test
        // drops them by length.
        if (l.x1 == l.x2)
            out.push_back(l);
    }
    return out;
}

// Any horizontal line qualifies, so tuplet bracket halves also land here; the tuplet test reads
// the bracket through this helper.
std::vector<LineItem> ledgersOf(const DrawList& list)
{
    std::vector<LineItem> out;
    for (const auto& l : itemsOf<LineItem>(list)) {
        if (l.y1 == l.y2)
            out.push_back(l);
    }
    return out;
}

// y grows downward. This reads y1 as the end at the note and y2 as the free end, so an up stem has
// y2 smaller than y1.
bool stemUp(const LineItem& stem)
{
    return stem.y2 < stem.y1;
}

// Strict overlap with a 1e-6 margin, so boxes that only touch count as apart. A head ending at 105
// and an accidental starting at 105 pass.
bool overlap(const Bounds& a, const Bounds& b)
{
    constexpr double e = 1e-6;
    return a.left < b.right - e && b.left < a.right - e && a.top < b.bottom - e &&
           b.top < a.bottom - e;
}

double centreX(const Bounds& b)
{
    return (b.left + b.right) / 2;
}

// The y of a polygon's edge from its first to its second corner, at x.
double edgeY(const PolygonItem& p, double x)
{
    const auto& a = p.points[0];
    const auto& b = p.points[1];
    // Linear interpolation along the first edge. With corners (100, 50) and (200, 40), x 150 gives
    // 50 + (-10)(50)/100 = 45.
    return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
}

// For each note value from whole to 128th, checks the head, flag and rest glyphs. Only eighths and
// shorter take a flag.
TEST(Engrave, NoteheadsFlagsAndRestsByValue)
{
    struct Case
    {
        int base;
        Glyph head;
        std::optional<Glyph> flag;
        Glyph rest;
    };
    const Case cases[] = {
        {1, G::noteheadWhole, {}, G::restWhole},
        {2, G::noteheadHalf, {}, G::restHalf},
        {4, G::noteheadBlack, {}, G::restQuarter},
        {8, G::noteheadBlack, G::flag8thUp, G::rest8th},
        {16, G::noteheadBlack, G::flag16thUp, G::rest16th},
        {32, G::noteheadBlack, G::flag32ndUp, G::rest32nd},
        {64, G::noteheadBlack, G::flag64thUp, G::rest64th},
        {128, G::noteheadBlack, G::flag128thUp, G::rest128th},
    };
    const StaffStyle st = testStaff();
    for (const Case& c : cases) {
        const DrawList out = engrave(measureOf({beat(100, c.base, {kBottomLine})}));
        const auto heads = noteheadsOf(out);
        ASSERT_EQ(heads.size(), 1u) << c.base;
        EXPECT_EQ(heads[0].glyph, metricsOf(c.head).codepoint) << c.base;
        // kBottomLine is position 0, so the head must sit exactly on the bottom line's y.
        EXPECT_DOUBLE_EQ(heads[0].y, st.y(0)) << c.base;
        EXPECT_NEAR(centreX(heads[0].box), 100, 1e-9) << c.base;
        // Whole notes (base 1) have no stem, and every other value has exactly one.
        EXPECT_EQ(stemsOf(out).size(), c.base >= 2 ? 1u : 0u) << c.base;
        const auto flags = c.flag ? glyphsOf(out, *c.flag) : std::vector<GlyphItem>{};
        EXPECT_EQ(flags.size(), c.flag ? 1u : 0u) << c.base;
        if (c.flag) {
            // The flag hangs from the top of the stem (the shorter ones curl a little above it).
            const LineItem stem = stemsOf(out)[0];
            // The flag's left edge must be within a tenth of a space of the stem's left side,
            // which is the stem x minus half its width.
            EXPECT_NEAR(flags[0].box.left, stem.x1 - stem.width / 2, 0.01 * kSpace) << c.base;
            EXPECT_LE(flags[0].box.top, stem.y2 + 0.1 * kSpace) << c.base;
            // The flag's top may lie from three tenths of a space above the stem tip to a tenth
            // below it, and its bottom must reach more than two spaces down the stem.
            EXPECT_GE(flags[0].box.top, stem.y2 - 0.3 * kSpace) << c.base;
            EXPECT_GT(flags[0].box.bottom, stem.y2 + 2 * kSpace) << c.base;
        }

        // The same value with no pitches gives a rest. It must be centred on x 100 within half a
        // tenth of a space, with no notehead.
        const DrawList rest = engrave(measureOf({beat(100, c.base, {})}));
        const auto rests = glyphsOf(rest, c.rest);
        ASSERT_EQ(rests.size(), 1u) << c.base;
        EXPECT_NEAR(centreX(rests[0].box), 100, 0.05 * kSpace) << c.base;
        EXPECT_TRUE(noteheadsOf(rest).empty());
    }
}

// A lone note or chord points its stem away from whichever extreme lies farther from the middle
// line (position 4). On the middle line itself the stem goes down.
TEST(Engrave, StemsPointAwayFromTheNoteFarthestFromTheMiddleLine)
{
    struct Case
    {
        std::vector<int> pitches;
        bool up;
    };
    // Worked cases: 52 and 64 sit at 0 and 7, which is 4 below against 3 above, so the stem goes
    // up. 55 and 67 sit at 2 and 9, which is 2 against 5, so it goes down.
    const std::vector<Case> cases = {
        {{kBottomLine}, true},
        {{57}, true},           // A3 in the space under the middle line
        {{kMiddleLine}, false}, // on the middle line: down
        {{kTopSpace}, false},
        {{40}, true},                     // low E under the ledger lines
        {{kBottomLine, kTopSpace}, true}, // 4 below against 3 above
        {{48, 62}, true},                 // C3 (-2) and D4 (6)
        {{55, 67}, false},                // G3 (2) and G4 (9)
    };
    const StaffStyle st = testStaff();
    for (const Case& c : cases) {
        const DrawList out = engrave(measureOf({beat(100, 4, c.pitches)}));
        const auto stems = stemsOf(out);
        ASSERT_EQ(stems.size(), 1u);
        EXPECT_EQ(stemUp(stems[0]), c.up) << c.pitches.front();
        // A stem reaches at least the middle line.
        if (c.up)
            EXPECT_LE(stems[0].y2, st.middle() + 1e-9);
        else
            EXPECT_GE(stems[0].y2, st.middle() - 1e-9);
    }
}

// Voice 0 is the upper voice and keeps its stem up even on the bottom line. Voice 1 has 69 (A4,
// position 10, above the staff) and still points down.
TEST(Engrave, TwoVoicesPointTheirStemsApartWhereverTheirNotesLie)
{
    MeasureIn m = measureOf({beat(100, 4, {kBottomLine})});
    m.voices.push_back({{beat(100, 4, {kTopSpace + 5})}, {}, {}});
    const DrawList out = engrave(m);
    const auto stems = stemsOf(out);
    ASSERT_EQ(stems.size(), 2u);
    // The upper voice's low note still points up, the lower voice's high note down.
    EXPECT_TRUE(stemUp(stems[0]));
    EXPECT_FALSE(stemUp(stems[1]));
    // Its notes reach the upper voice's, so the lower voice moves aside.
    const auto heads = noteheadsOf(out);
    ASSERT_EQ(heads.size(), 2u);
    // The voices cross at the same x, so one head has to shift sideways; boxes that touch only on
    // an edge are allowed.
    EXPECT_FALSE(overlap(heads[0].box, heads[1].box));
}

TEST(Engrave, LedgerLinesFromTheStaffToTheNoteAsWideAsItsHead)
{
    struct Case
    {
        int pitch;
        std::vector<int> lines;
    };
    // Ledger lines are listed from the staff outward. 40 lies an octave under the bottom line at
    // position -7, a space, so lines stop at -6. 72 reaches position 12, a line, so it gets 10 and
    // 12.
    const std::vector<Case> cases = {
        {40, {-2, -4, -6}},                 // the open low E
        {48, {-2}},                         // C3
        {kMiddleLine, {}},  {72, {10, 12}}, // C5 written C6
        {69, {10}},                         // A4 written A5
    };
    const StaffStyle st = testStaff();
    for (const Case& c : cases) {
        const DrawList out = engrave(measureOf({beat(100, 4, {c.pitch})}));
        const auto ledgers = ledgersOf(out);
        ASSERT_EQ(ledgers.size(), c.lines.size()) << c.pitch;
        const Bounds head = noteheadsOf(out).at(0).box;
        // Each ledger must stick out past both sides of its head, yet be less than one space wider
        // than the head in total.
        for (std::size_t i = 0; i < ledgers.size(); ++i) {
            EXPECT_DOUBLE_EQ(ledgers[i].y1, st.y(c.lines[i])) << c.pitch;
            EXPECT_LT(ledgers[i].x1, head.left) << c.pitch;
            EXPECT_GT(ledgers[i].x2, head.right) << c.pitch;
            EXPECT_LT(ledgers[i].x2 - ledgers[i].x1, head.right - head.left + kSpace) << c.pitch;
        }
    }
}

TEST(Engrave, ChordsKeepTheirGlyphsApart)
{
    struct Case
    {
        const char* what;
        std::vector<int> pitches;
        Key key;
        int displaced; // noteheads set on the far side of the stem
    };
    const std::vector<Case> cases = {
        {"a second", {60, 62}, {}, 1},
        {"three steps", {60, 62, 64}, {}, 1},
        {"four steps", {60, 62, 64, 65}, {}, 2},
        {"a second across the middle line", {59, 60}, {}, 1},
        {"sharps on neighbours", {61, 63, 64}, {}, 1},
        {"the same letter twice", {60, 61}, {}, 1},
        {"flats in a flat key", {61, 65, 68}, {-1, false}, 0},
        {"a unison on two strings", {64, 64}, {}, 1},
        {"five steps", {60, 62, 64, 65, 67}, {}, 2},
        {"an open chord", {40, 47, 52, 55, 59, 64}, {}, 0},
        {"a cluster with accidentals", {61, 62, 64, 66}, {}, 2},
        {"low seconds on ledger lines", {40, 42, 43}, {}, 1},
    };
    for (const Case& c : cases) {
        // Each chord has one stem. Heads and accidentals are checked pairwise for collisions, and
        // heads are counted to see how many were moved across the stem.
        const DrawList out = engrave(measureOf({beat(100, 4, c.pitches)}, c.key));
        std::vector<GlyphItem> glyphs;
        for (const auto& g : itemsOf<GlyphItem>(out)) {
            if (isNotehead(g) || isAccidental(g))
                glyphs.push_back(g);
        }
        // Every pair is compared, so a clash anywhere in the chord is reported with both indices.
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            for (std::size_t j = i + 1; j < glyphs.size(); ++j)
                EXPECT_FALSE(overlap(glyphs[i].box, glyphs[j].box))
                    << c.what << ": glyphs " << i << " and " << j;
        }
        const auto heads = noteheadsOf(out);
        ASSERT_EQ(heads.size(), c.pitches.size()) << c.what;
        const auto stems = stemsOf(out);
        ASSERT_EQ(stems.size(), 1u) << c.what;
        // The note at the stem's root is never moved; count those beside it.
        const auto root = std::max_element(heads.begin(), heads.end(),
                                           [&](const GlyphItem& a, const GlyphItem& b) {
                                               return stemUp(stems[0]) ? a.y < b.y : a.y > b.y;
                                           });
        const int moved =
            static_cast<int>(std::count_if(heads.begin(), heads.end(), [&](const GlyphItem& h) {
                // A head counts as moved when its x differs from the root's by more than 1e-6. For
                // the second {60, 62} with the stem up, the upper head shifts and the count is 1.
                return std::abs(h.x - root->x) > 1e-6;
            }));
        EXPECT_EQ(moved, c.displaced) << c.what;
        // One stem serves the whole chord, beside every head.
        for (const auto& h : heads) {
            // Each head's box must come within one stem width of the stem's x, from either side,
            // so heads on both sides of the stem pass.
            EXPECT_LE(h.box.left, stems[0].x1 + stems[0].width) << c.what;
            EXPECT_GE(h.box.right, stems[0].x1 - stems[0].width) << c.what;
        }
    }
}

// Accidentals stay in force until the bar line, across voices, in sounding order rather than
// drawing order; a note tied in from the previous bar shows none.
TEST(Engrave, AccidentalsHoldThroughTheBarAcrossVoicesInTimeOrder)
{
    // Returns accidental codepoints sorted left to right, so the expected lists read in the order
    // the beats stand.
    auto accidentals = [](const DrawList& out) {
        std::vector<GlyphItem> acc;
        for (const auto& g : itemsOf<GlyphItem>(out)) {
            if (isAccidental(g))
                acc.push_back(g);
        }
        std::sort(acc.begin(), acc.end(),
                  [](const GlyphItem& a, const GlyphItem& b) { return a.x < b.x; });
        std::vector<char32_t> codes;
        for (const auto& a : acc)
            codes.push_back(a.glyph);
        return codes;
    };
    const char32_t sharp = metricsOf(G::accidentalSharp).codepoint;
    const char32_t natural = metricsOf(G::accidentalNatural).codepoint;
    const char32_t flat = metricsOf(G::accidentalFlat).codepoint;

    // F#, F#, F, F#: the second is carried, the third cancelled, the fourth sharpened again.
    EXPECT_EQ(accidentals(engrave(measureOf({beat(100, 4, {66}), beat(150, 4, {66}),
                                             beat(200, 4, {65}), beat(250, 4, {66})}))),
              (std::vector<char32_t>{sharp, natural, sharp}));
    // In F major the key's Bb needs nothing; B natural does, and Bb after it its flat again.
    EXPECT_EQ(accidentals(engrave(measureOf(
                  {beat(100, 4, {70}), beat(150, 4, {71}), beat(200, 4, {70})}, {-1, false}))),
              (std::vector<char32_t>{natural, flat}));

    // The voice that sounds first writes the sharp, whichever voice it is.
    for (bool upperFirst : {true, false}) {
        // With upperFirst, the upper voice's F# at x 100 sounds at time 0 and carries the sharp,
        // placed between x 50 and 100. Otherwise the lower voice's beat at x 200 sounds first, and
        // its sharp falls between 150 and 200.
        MeasureIn m = measureOf({beat(100, 4, {66}, upperFirst ? 0 : 1)});
        m.voices.push_back({{beat(200, 4, {66}, upperFirst ? 1 : 0)}, {}, {}});
        const DrawList out = engrave(m);
        std::vector<GlyphItem> acc;
        for (const auto& g : itemsOf<GlyphItem>(out)) {
            if (isAccidental(g))
                acc.push_back(g);
        }
        ASSERT_EQ(acc.size(), 1u) << upperFirst;
        EXPECT_LT(acc[0].x, upperFirst ? 100 : 200) << upperFirst;
        EXPECT_GT(acc[0].x, upperFirst ? 50 : 150) << upperFirst;
    }

    // A note tied over the bar line shows none; the next one on its place does.
    MeasureIn tied = measureOf({beat(100, 4, {66}), beat(150, 4, {66})});
    // tieEnd on the first F# marks it as tied in from the bar before, so it gets no sharp. The
    // second F# on the same place must then show one.
    tied.voices[0].beats[0].notes[0].tieEnd = true;
    EXPECT_EQ(accidentals(engrave(tied)), (std::vector<char32_t>{sharp}));
}

// Beamed groups draw no flags; every stem ends on the primary beam, and secondary pieces lie on
// the notehead side of it.
TEST(Engrave, BeamsJoinTheStemsOfTheirGroup)
{
    struct Case
    {
        const char* what;
        std::vector<BeatIn> beats;
        int slabs; // beam polygons: the primary beam and every secondary piece
    };
    const std::vector<Case> cases = {
        {"four eighths",
         {beat(100, 8, {52}), beat(130, 8, {55}), beat(160, 8, {59}), beat(190, 8, {57})},
         1},
        {"rising over the staff",
         {beat(100, 8, {40}), beat(130, 8, {47}), beat(160, 8, {64}), beat(190, 8, {69})},
         1},
        {"four sixteenths",
         {beat(100, 16, {64}), beat(120, 16, {62}), beat(140, 16, {60}), beat(160, 16, {59})},
         2},
        {"an eighth and two sixteenths",
         {beat(100, 8, {55}), beat(130, 16, {57}), beat(150, 16, {59})},
         2},
        {"a dotted eighth and a sixteenth", {beat(100, 8, {60}), beat(140, 16, {62})}, 2},
        {"chords", {beat(100, 8, {52, 55, 59}), beat(130, 8, {53, 57, 60})}, 1},
    };
    for (const Case& c : cases) {
        MeasureIn m = measureOf(c.beats);
        // beat() has no dots parameter, so the dotted case is patched after construction by
        // matching its label.
        if (std::string(c.what) == "a dotted eighth and a sixteenth")
            m.voices[0].beats[0].dots = 1;
        const int last = static_cast<int>(c.beats.size()) - 1;
        // One beam over every beat of the voice, from index 0 to the last.
        m.voices[0].beams.push_back({0, last, 0});
        const DrawList out = engrave(m);
        const auto beams = itemsOf<PolygonItem>(out);
        ASSERT_EQ(static_cast<int>(beams.size()), c.slabs) << c.what;
        // Beamed notes carry no eighth or sixteenth flags in either direction.
        for (Glyph f : {G::flag8thUp, G::flag8thDown, G::flag16thUp, G::flag16thDown})
            EXPECT_TRUE(glyphsOf(out, f).empty()) << c.what;
        const auto stems = stemsOf(out);
        ASSERT_EQ(stems.size(), c.beats.size()) << c.what;
        const PolygonItem& primary = beams[0];
        // The primary beam runs from the first stem to the last, and every stem ends on it.
        EXPECT_NEAR(primary.points[0].x, stems.front().x1 - stems.front().width / 2, 1e-9);
        EXPECT_NEAR(primary.points[1].x, stems.back().x1 + stems.back().width / 2, 1e-9);
        const bool up = stemUp(stems[0]);
        for (const auto& s : stems) {
            EXPECT_EQ(stemUp(s), up) << c.what;
            // All stems share one direction, end on the beam's first edge at their own x (via
            // edgeY), and are at least two spaces long.
            EXPECT_NEAR(s.y2, edgeY(primary, s.x1), 1e-6) << c.what;
            EXPECT_GE(std::abs(s.y2 - s.y1), 2 * kSpace) << c.what;
        }
        // A secondary beam lies between the stems of its notes, nearer the heads.
        for (std::size_t b = 1; b < beams.size(); ++b) {
            const auto& p = beams[b];
            const double mid = (p.points[0].x + p.points[1].x) / 2;
            EXPECT_GT(p.points[0].x, stems.front().x1 - kSpace) << c.what;
            EXPECT_LT(p.points[1].x, stems.back().x1 + kSpace) << c.what;
            // A positive towardHeads means the secondary piece lies below the primary at its
            // midpoint. With stems up the heads are below, so it must be positive; with stems down
            // it must be negative.
            const double towardHeads = edgeY(p, mid) - edgeY(primary, mid);
            EXPECT_GT(up ? towardHeads : -towardHeads, 0) << c.what;
        }
    }
}

// Hiding beats 2 and 3 (shown false) leaves two stems, and the beam must end before x 140, short
// of the hidden beat at 160.
TEST(Engrave, ABeamCutByALineBreakKeepsTheBeatsOfThisSystem)
{
    MeasureIn m =
        measureOf({beat(100, 8, {52}), beat(130, 8, {55}), beat(160, 8, {59}), beat(190, 8, {57})});
    m.voices[0].beams.push_back({0, 3, 0});
    m.voices[0].beats[2].shown = false;
    m.voices[0].beats[3].shown = false;
    const DrawList out = engrave(m);
    EXPECT_EQ(stemsOf(out).size(), 2u);
    ASSERT_EQ(itemsOf<PolygonItem>(out).size(), 1u);
    EXPECT_LT(itemsOf<PolygonItem>(out)[0].points[1].x, 140);

    // Alone on its system, the first beat takes a flag instead.
    m.voices[0].beats[1].shown = false;
    const DrawList one = engrave(m);
    EXPECT_TRUE(itemsOf<PolygonItem>(one).empty());
    EXPECT_EQ(glyphsOf(one, G::flag8thUp).size(), 1u);
}

// Rests alone stand on fixed places, and with two voices each voice's rest moves to its own side
// of the middle line.
TEST(Engrave, RestsArePlacedByVoice)
{
    const StaffStyle st = testStaff();
    const auto single = glyphsOf(engrave(measureOf({beat(100, 4, {})})), G::restQuarter);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_DOUBLE_EQ(single[0].y, st.middle());
    // A whole rest hangs from the fourth line.
    const auto whole = glyphsOf(engrave(measureOf({beat(100, 1, {})})), G::restWhole);
    ASSERT_EQ(whole.size(), 1u);
    // Position 6 is the fourth line from the bottom.
    EXPECT_DOUBLE_EQ(whole[0].y, st.y(6));

    // Both voices rest on the first beat. The upper voice's rest must go above the middle line and
    // the lower voice's below it, without touching.
    MeasureIn m = measureOf({beat(100, 4, {}), beat(150, 4, {kTopSpace})});
    m.voices.push_back({{beat(100, 4, {}), beat(150, 4, {kBottomLine})}, {}, {}});
    const auto rests = glyphsOf(engrave(m), G::restQuarter);
    ASSERT_EQ(rests.size(), 2u);
    EXPECT_LT(rests[0].y, st.middle());
    EXPECT_GT(rests[1].y, st.middle());
    EXPECT_FALSE(overlap(rests[0].box, rests[1].box));
}

TEST(Engrave, DotsStandInSpacesRightOfTheirNote)
{
    struct Case
    {
        int pitch;
        int voice;
        int dotPosition;
    };
    // Worked case: B3 on the middle line is at position 4, so its dots stand in the space at
    // position 5.
    const Case cases[] = {
        {kBottomLine, 0, 1}, // on a line: the space above
        {53, 0, 1},          // F3 in the first space
        {kMiddleLine, 0, 5},
        {55, 1, 1}, // G3 on the second line, lower voice: the space below
    };
    const StaffStyle st = testStaff();
    for (const Case& c : cases) {
        BeatIn b = beat(100, 4, {c.pitch});
        // Two dots, so the test can also check that they do not collide with each other.
        b.dots = 2;
        MeasureIn m = measureOf({b});
        // The lower of two voices, under a high upper one.
        if (c.voice == 1)
            m.voices.insert(m.voices.begin(), VoiceIn{{beat(100, 4, {kTopSpace + 5})}, {}, {}});
        const DrawList out = engrave(m);
        const auto dots = glyphsOf(out, G::augmentationDot);
        ASSERT_EQ(dots.size(), 2u) << c.pitch;
        const Bounds head = noteheadsOf(out).back().box;
        for (const auto& d : dots) {
            EXPECT_DOUBLE_EQ(d.y, st.y(c.dotPosition)) << c.pitch;
            EXPECT_GT(d.box.left, head.right) << c.pitch;
        }
        EXPECT_FALSE(overlap(dots[0].box, dots[1].box));
    }
}

TEST(Engrave, GraceNotesAreSmallSlashedEighths)
{
    // The grace beat stands at x 80 but shares time 100 with the main note. Its base of 16 is
    // still expected to draw a single eighth flag.
    BeatIn grace = beat(80, 16, {62}, 100);
    grace.grace = true;
    const StaffStyle st = testStaff();
    const DrawList out = engrave(measureOf({grace, beat(100, 4, {64}, 100)}));
    const auto heads = noteheadsOf(out);
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_LT(heads[0].size, heads[1].size);
    // A normal head is drawn at one em of the staff; the grace head and its flag must be smaller,
    // both the same size.
    EXPECT_DOUBLE_EQ(heads[1].size, st.em());
    const auto flags = glyphsOf(out, G::flag8thUp);
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_DOUBLE_EQ(flags[0].size, heads[0].size);
    // The slash crosses the grace note's stem.
    const auto stems = stemsOf(out);
    ASSERT_EQ(stems.size(), 2u);
    const LineItem& graceStem = stems[0];
    EXPECT_TRUE(stemUp(graceStem));
    std::vector<LineItem> slashes;
    for (const auto& l : itemsOf<LineItem>(out)) {
        // A line that is neither vertical nor horizontal is the slash. It must span the stem's x
        // and lie wholly above the stem's root at y1.
        if (l.x1 != l.x2 && l.y1 != l.y2)
            slashes.push_back(l);
    }
    ASSERT_EQ(slashes.size(), 1u);
    EXPECT_LT(slashes[0].x1, graceStem.x1);
    EXPECT_GT(slashes[0].x2, graceStem.x1);
    EXPECT_LT(std::max(slashes[0].y1, slashes[0].y2), graceStem.y1);
}

TEST(Engrave, TiesJoinTheSameNoteOrRunToTheMeasureEdge)
{
    const StaffStyle st = testStaff();
    // Two tied chords: each of the three notes is tied to its own again.
    MeasureIn m = measureOf({beat(100, 4, {52, 55, 59}), beat(160, 4, {52, 55, 59})});
    for (auto& n : m.voices[0].beats[0].notes)
        n.tieStart = true;
    for (auto& n : m.voices[0].beats[1].notes)
        n.tieEnd = true;
    DrawList out = engrave(m);
    auto ties = itemsOf<PolygonItem>(out);
    ASSERT_EQ(ties.size(), 3u);
    const auto heads = noteheadsOf(out);
    for (const auto& t : ties) {
        // boundsOf pads the ink, so the tie box is shrunk by one unit on each side before testing
        // it against every head. Each tie must start right of x 100 and end left of 160.
        const Bounds b = view::boundsOf(t);
        EXPECT_GT(b.left, 100) << "starts after the first chord";
        EXPECT_LT(b.right, 160) << "ends before the second";
        for (const auto& h : heads)
            EXPECT_FALSE(overlap(h.box, {b.left + 1, b.top + 1, b.right - 1, b.bottom - 1}));
    }

    // A single stem-up note ties below itself, out to the measure's end.
    MeasureIn out1 = measureOf({beat(100, 4, {kBottomLine})});
    out1.voices[0].beats[0].notes[0].tieStart = true;
    out1.tieOutX = 300;
    ties = itemsOf<PolygonItem>(engrave(out1));
    ASSERT_EQ(ties.size(), 1u);
    const Bounds b = view::boundsOf(ties[0]);
    // The tie must end within a space of tieOutX 300. Its top may not rise above the bottom line,
    // beyond one unit of padding, because it curves under the note.
    EXPECT_NEAR(b.right, 300, kSpace);
    EXPECT_GT(b.top, st.y(0) - 1);

    // A tie into the measure is drawn only where the measure must draw it.
    MeasureIn in = measureOf({beat(100, 4, {kTopSpace})});
    in.voices[0].beats[0].notes[0].tieEnd = true;
    // Without tieInX the incoming tie is not drawn. With tieInX 40 it starts within 2 units of 40.
    EXPECT_TRUE(itemsOf<PolygonItem>(engrave(in)).empty());
    in.tieInX = 40;
    ties = itemsOf<PolygonItem>(engrave(in));
    ASSERT_EQ(ties.size(), 1u);
    EXPECT_NEAR(view::boundsOf(ties[0]).left, 40, 2);
    // Stem down: the tie arches over the note.
    EXPECT_LT(view::boundsOf(ties[0]).bottom, st.y(7));
}

TEST(Engrave, TupletsShowTheirNumberAndABracketUnlessOneBeamHoldsThem)
{
    const StaffStyle st = testStaff();
    MeasureIn beamed = measureOf({beat(100, 8, {52}), beat(125, 8, {53}), beat(150, 8, {55})});
    beamed.voices[0].beams.push_back({0, 2, 0});
    // The tuplet covers beats 0 to 2 and is expected to show the glyph tuplet3. The beam over the
    // same span leaves no bracket, hence no horizontal lines.
    beamed.voices[0].tuplets.push_back({0, 2, 3});
    DrawList out = engrave(beamed);
    auto three = glyphsOf(out, G::tuplet3);
    ASSERT_EQ(three.size(), 1u);
    // The number must be centred on the middle beat at x 125, within a space.
    EXPECT_NEAR(centreX(three[0].box), 125, kSpace);
    // Above the beam of the stem-up group, with no bracket.
    const auto beam = itemsOf<PolygonItem>(out).at(0);
    EXPECT_LT(three[0].box.bottom, view::boundsOf(beam).top);
    EXPECT_TRUE(ledgersOf(out).empty());

    MeasureIn quarters = measureOf({beat(100, 4, {64}), beat(140, 4, {65}), beat(180, 4, {67})});
    quarters.voices[0].tuplets.push_back({0, 2, 3});
    out = engrave(quarters);
    three = glyphsOf(out, G::tuplet3);
    ASSERT_EQ(three.size(), 1u);
    // Stems down: number and bracket below the stems (the bracket's short hooks aside).
    for (const auto& s : stemsOf(out)) {
        // Only vertical lines longer than a space are stems; the shorter ones are the bracket's
        // hooks.
        if (std::abs(s.y2 - s.y1) > kSpace) {
            EXPECT_GT(three[0].box.top, std::max(s.y1, s.y2));
        }
    }
    // The bracket is two horizontal halves on either side of the number. Together they reach past
    // the first beat (100) and the last (180), and lie below the bottom line.
    const auto bracket = ledgersOf(out);
    ASSERT_EQ(bracket.size(), 2u);
    EXPECT_LT(bracket[0].x1, 100);
    EXPECT_GT(bracket[1].x2, 180);
    EXPECT_LT(bracket[0].x2, three[0].box.left);
    EXPECT_GT(bracket[1].x1, three[0].box.right);
    EXPECT_GT(bracket[0].y1, st.y(0));
}

TEST(Engrave, ArticulationsOnTheNoteheadSideOrnamentsAboveEverything)
{
    const StaffStyle st = testStaff();
    struct Case
    {
        int pitch;
        bool below;
    };
    // Low notes, 52 and 57, take stems up, so staccato and accent go below the head. The middle
    // line and above take stems down and put them above.
    for (const Case c : {Case{kBottomLine, true}, Case{kTopSpace, false}, Case{57, true},
                         Case{kMiddleLine, false}}) {
        BeatIn b = beat(100, 4, {c.pitch});
        b.staccato = true;
        b.accent = true;
        const DrawList out = engrave(measureOf({b}));
        const Bounds head = noteheadsOf(out).at(0).box;
        const auto dot = glyphsOf(out, c.below ? G::articStaccatoBelow : G::articStaccatoAbove);
        const auto accent = glyphsOf(out, c.below ? G::articAccentBelow : G::articAccentAbove);
        ASSERT_EQ(dot.size(), 1u) << c.pitch;
        ASSERT_EQ(accent.size(), 1u) << c.pitch;
        EXPECT_NEAR(centreX(dot[0].box), centreX(head), 1e-6);
        EXPECT_NEAR(centreX(accent[0].box), centreX(head), 1e-6);
        if (c.below) {
            EXPECT_GT(dot[0].box.top, head.bottom) << c.pitch;
            // The accent stands outside the staccato dot, farther from the head.
            EXPECT_GT(accent[0].box.top, dot[0].box.bottom) << c.pitch;
        } else {
            EXPECT_LT(dot[0].box.bottom, head.top) << c.pitch;
            EXPECT_LT(accent[0].box.bottom, dot[0].box.top) << c.pitch;
        }
        // Within the staff the dot sits in a space, clear of the lines.
        const double mid = (dot[0].box.top + dot[0].box.bottom) / 2;
        // Positions 0 to 8 in steps of 2 are the five lines. The dot's centre must stay more than
        // 0.3 space from each one.
        for (int line = 0; line <= 8; line += 2)
            EXPECT_GT(std::abs(mid - st.y(line)), 0.3 * kSpace) << c.pitch;
    }

    BeatIn trill = beat(100, 4, {kTopSpace + 5});
    trill.trill = true;
    BeatIn vibrato = beat(150, 8, {kBottomLine});
    vibrato.vibrato = true;
    // The trill is on 69, above the staff, and the vibrato on the eighth at 150; the quarter at
    // 220 gives the wave a next beat to run to.
    const DrawList out = engrave(measureOf({trill, vibrato, beat(220, 4, {kMiddleLine})}));
    const auto tr = glyphsOf(out, G::ornamentTrill);
    ASSERT_EQ(tr.size(), 1u);
    const auto wave = glyphsOf(out, G::guitarVibratoStroke);
    ASSERT_FALSE(wave.empty());
    // inkTop starts at the top line and moves up to the top of every other item, plus one unit for
    // boundsOf's padding. The trill and each wave segment must end above it.
    double inkTop = st.y(8);
    for (const auto& item : out) {
        if (const auto* g = std::get_if<GlyphItem>(&item);
            g && (g->glyph == tr[0].glyph || g->glyph == wave[0].glyph))
            continue;
        inkTop = std::min(inkTop, view::boundsOf(item).top + 1);
    }
    EXPECT_LT(tr[0].box.bottom, inkTop);
    // The wave runs from its beat to the next one.
    EXPECT_LT(wave.front().box.left, 150);
    EXPECT_GT(wave.back().box.right, 200);
    EXPECT_LT(wave.back().box.right, 225);
    for (const auto& w : wave)
        EXPECT_LT(w.box.bottom, inkTop);
}

TEST(Engrave, DrumsStandOnTheirKitPlacesWithCrossedCymbals)
{
    struct Case
    {
        int drum;
        int position;
        Glyph head;
    };
    const Case cases[] = {
        {36, 1, G::noteheadBlack},        // bass drum
        {38, 5, G::noteheadBlack},        // snare
        {50, 7, G::noteheadBlack},        // high tom
        {41, 2, G::noteheadBlack},        // floor tom
        {42, 9, G::noteheadXBlack},       // closed hi-hat
        {46, 9, G::noteheadCircleX},      // open hi-hat
        {44, -1, G::noteheadXBlack},      // pedal hi-hat
        {49, 10, G::noteheadXBlack},      // crash, on a ledger line
        {51, 8, G::noteheadXBlack},       // ride
        {53, 8, G::noteheadDiamondBlack}, // ride bell
    };
    const StaffStyle st = testStaff();
    for (const Case& c : cases) {
        // drumPlace gives the kit position on its own, without engraving; the drawn head must then
        // sit at that position's y.
        EXPECT_EQ(drumPlace(c.drum).position, c.position) << c.drum;
        BeatIn b;
        b.x = 100;
        NoteIn n;
        n.drum = c.drum;
        // With pitch 0 on every drum, the head's place and shape can only come from drum.
        n.pitch = 0;
        b.notes.push_back(n);
        // A key is passed anyway, and no accidental may appear under the percussion clef.
        const DrawList out = engrave(measureOf({b}, {3, false}, Clef::Percussion));
        const auto heads = noteheadsOf(out);
        ASSERT_EQ(heads.size(), 1u) << c.drum;
        EXPECT_EQ(heads[0].glyph, metricsOf(c.head).codepoint) << c.drum;
        EXPECT_DOUBLE_EQ(heads[0].y, st.y(c.position)) << c.drum;
        // No key on drums: no accidentals; one drum voice is written stems up.
        for (const auto& g : itemsOf<GlyphItem>(out))
            EXPECT_FALSE(isAccidental(g)) << c.drum;
        ASSERT_EQ(stemsOf(out).size(), 1u);
        EXPECT_TRUE(stemUp(stemsOf(out)[0])) << c.drum;
        // Position 10 is the first line above the top line (8), so only the crash needs a ledger.
        EXPECT_EQ(ledgersOf(out).size(), c.position >= 10 ? 1u : 0u) << c.drum;
    }
}

TEST(Engrave, BeatRoomGrowsWithAccidentalsSecondsAndDots)
{
    // Takes the first entry at both levels of beatRooms' result, the only beat of the only voice.
    auto roomOf = [](BeatIn b) { return beatRooms(measureOf({std::move(b)}), kSpace).at(0).at(0); };
    const BeatRoom plain = roomOf(beat(100, 4, {kBottomLine}));
    // The head's width in drawing units is its advance in spaces times kSpace. A plain quarter
    // takes about half of it on each side of x.
    const double head = metricsOf(G::noteheadBlack).advance * kSpace;
    EXPECT_NEAR(plain.left, head / 2, 0.1 * kSpace);
    EXPECT_NEAR(plain.right, head / 2, 0.1 * kSpace);

    const BeatRoom sharp = roomOf(beat(100, 4, {54})); // F#3
    // F#3 (54) needs a sharp, so the left room must grow by at least the sharp's full advance.
    EXPECT_GE(sharp.left, plain.left + metricsOf(G::accidentalSharp).advance * kSpace);

    BeatIn dotted = beat(100, 4, {kBottomLine});
    dotted.dots = 1;
    EXPECT_GT(roomOf(dotted).right, plain.right + 0.3 * kSpace);

    // A second stems up pushes its upper note to the right.
    const BeatRoom second = roomOf(beat(100, 2, {52, 53}));
    // 52 and 53 form a second with the stem up on a half note. The displaced upper head must add
    // at least 0.9 of a head width on the right.
    EXPECT_GT(second.right, plain.right + 0.9 * head);

    // A beat not shown takes no room.
    BeatIn hidden = beat(100, 4, {54});
    hidden.shown = false;
    const BeatRoom none = roomOf(hidden);
    // A hidden beat reports exactly zero on both sides.
    EXPECT_EQ(none.left, 0);
    EXPECT_EQ(none.right, 0);
}

TEST(Engrave, DamagedValuesStayWithinBounds)
{
    // Values a damaged file could carry: pitches far out of range, lengths no note has,
    // runs past the measure's beats. The drawing stays small and on the page.
    BeatIn high = beat(100, 0, {100000, -5000});
    high.dots = 1000;
    BeatIn tiny = beat(150, 1 << 20, {60});
    BeatIn empty = beat(200, -3, {});
    MeasureIn m = measureOf({high, tiny, empty});
    // Beam and tuplet ranges reach outside the three beats, and one tuplet has a huge number. The
    // engraver must cope with all of these.
    m.voices[0].beams.push_back({-4, 99, 0});
    m.voices[0].tuplets.push_back({1, 50, 0});
    m.voices[0].tuplets.push_back({-2, 1, 1234567});
    const StaffStyle st = testStaff();
    DrawList out;
    const Extent e = engraveMeasure(m, st, out);
    // Fewer than 200 items in total, an extent within 45 spaces of either staff edge, and at most
    // six dots.
    EXPECT_LT(out.size(), 200u);
    // MIDI's highest note is 64 staff spaces over the lowest.
    EXPECT_GT(e.top, st.top - 45 * kSpace);
    EXPECT_LT(e.bottom, st.bottom() + 45 * kSpace);
    EXPECT_LE(glyphsOf(out, G::augmentationDot).size(), 6u);
}

TEST(Engrave, ExtentCoversEverythingDrawn)
{
    const StaffStyle st = testStaff();
    DrawList out;
    const Extent plain = engraveMeasure(measureOf({beat(100, 1, {kMiddleLine})}), st, out);
    // A whole note on the middle line draws nothing beyond the staff, so the extent is exactly the
    // top line y(8) to the bottom line y(0).
    EXPECT_DOUBLE_EQ(plain.top, st.y(8));
    EXPECT_DOUBLE_EQ(plain.bottom, st.y(0));

    out.clear();
    // Low E (40) hangs below the staff and F5 (77) rises above it. Every item, less its padding,
    // must fit inside the returned extent.
    const Extent low = engraveMeasure(measureOf({beat(100, 4, {40}), beat(150, 8, {77})}), st, out);
    for (const auto& item : out) {
        const Bounds b = view::boundsOf(item);
        // boundsOf pads by a pixel round the ink.
        EXPECT_GE(b.top + 1.5, low.top);
        EXPECT_LE(b.bottom - 1.5, low.bottom);
    }
    // Low E sits at position -7, and the ink around it must push the bottom past that y. The
    // eighth on 77 must lift the top above position 12.
    EXPECT_GT(low.bottom, st.y(-7));
    EXPECT_LT(low.top, st.y(12));
}

} // namespace
} // namespace corvanta::notation
