/*
 * Tests StaffLayout, which places measures and beats on a tab staff. The tests cover how tall a
 * system is given the optional rows it needs, how beat width depends on duration and label width,
 * and how measures break into pieces across justified systems. They also cover the room taken
 * before the first beat, hit-testing with beatAt, and how the left margin grows for long line
 * names. Each test builds measures from the shared fixtures, lays them out at a page width, and
 * checks geometry through the layout's accessors. The three helpers keep the cases short.
 */
#include "staff_fixtures.h"

#include "view/staff_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvanta::view {
namespace {

using namespace fixture;
using song::MeasureData;

// Changes only the duration of a fixture beat, so within a test two cells differ by length alone
// unless notes are passed.
song::BeatData beatOf(std::int64_t ticks, std::vector<song::NoteData> notes = {note(1, 0)})
{
    song::BeatData b = beat(std::move(notes));
    b.Duration = ticks;
    return b;
}

// Every line gets the same name, so the left margin is the same across cases. The string count
// sets the number of lines, and rhythm is the only option passed.
StaffLayout layoutOf(const std::vector<MeasureData>& ms, double width, int strings = 6,
                     bool rhythm = true)
{
    std::vector<std::string> names(static_cast<std::size_t>(strings), "E");
    return StaffLayout(ms, stringLines(names), width, {rhythm});
}

// Distance from a cell's left edge to its right edge. The tests compare these to see which beat
// was given more room.
double cellWidth(const StaffLayout& l, int m, int b)
{
    return l.beat(m, b).right - l.beat(m, b).left;
}

TEST(StaffLayout, SystemRowsTakeRoomOnlyWhenTheStaffUsesThem)
{
    auto plain = plainMeasures(3);
    auto marked = plainMeasures(3);
    // The repeat ending on one measure and the chord name on another each need a row of their own,
    // which adds 16 and 17 to the height.
    marked[1].RepeatAlternative = 1;
    marked[2].Chord = "Am";
    // A key change, an artificial harmonic with vibrato; the first measure's key is no change.
    auto keyed = plainMeasures(3);
    keyed[0].Key = "C major";
    keyed[2].Key = "G major";
    keyed[1].Beats[0].Notes[0].Harmonic = 2;
    keyed[1].Beats[0].Notes[0].Vibrato = true;
    auto sameKey = plainMeasures(2);
    // Both measures name the same key, so nothing changes and no key row is added.
    sameKey[0].Key = sameKey[1].Key = "E minor";
    // With six strings the lines span five gaps of 18, which is the 90 in the expected heights.
    // Seven strings give six gaps, or 108. Plain with no rhythm totals 15 + 10 + 90 + 14 = 129.
    struct Case
    {
        const char* what;
        const std::vector<MeasureData>* measures;
        int strings;
        bool rhythm;
        double height;
    };
    // Number row 15, 10 above the first line, 18 per line gap, then 14 below the last line
    // or the rhythm area (10 + 38).
    const std::vector<Case> cases = {
        {"plain, no rhythm", &plain, 6, false, 15 + 10 + 90 + 14},
        {"plain with rhythm", &plain, 6, true, 15 + 10 + 90 + 10 + 38},
        {"seven strings", &plain, 7, false, 15 + 10 + 108 + 14},
        {"ending and chord rows", &marked, 6, false, 16 + 17 + 15 + 10 + 90 + 14},
        {"key, harmonic and vibrato rows", &keyed, 6, false, 15 + 15 + 14 + 10 + 10 + 90 + 14},
        {"one key throughout", &sameKey, 6, false, 15 + 10 + 90 + 14},
    };
    for (const auto& c : cases) {
        const StaffLayout l = layoutOf(*c.measures, 800, c.strings, c.rhythm);
        EXPECT_EQ(l.systemHeight(), c.height) << c.what;
        // Systems are stacked at equal height with kSystemGap between neighbours, so a staff of
        // one system is exactly systemHeight tall.
        EXPECT_EQ(l.totalHeight(), l.numSystems() * c.height + (l.numSystems() - 1) * kSystemGap)
            << c.what;
    }
}

TEST(StaffLayout, LongerNotesGetMoreRoomAndBusyMeasuresMore)
{
    // One measure: whole, half, quarter, eighth, sixteenth of open strings.
    const std::vector<MeasureData> ms = {
        measure(1, {beatOf(3840), beatOf(1920), beatOf(960), beatOf(480), beatOf(240)}),
        measure(2, {beatOf(3840)}),
    };
    const StaffLayout l = layoutOf(ms, 1200);
    // Beats are listed longest first, so each cell must be strictly wider than the next. The loop
    // stops one short so that b + 1 stays among the five beats.
    for (int b = 0; b + 1 < 5; ++b)
        EXPECT_GT(cellWidth(l, 0, b), cellWidth(l, 0, b + 1)) << "beat " << b;
    // Both measures hold 3840 ticks, but the first splits them into five beats. Its piece must
    // therefore be wider than the single whole note's piece.
    const auto& p = l.pieces();
    EXPECT_GT(p[0].x1 - p[0].x0, p[1].x1 - p[1].x0);
}

TEST(StaffLayout, WideLabelsWidenTheirBeat)
{
    // A natural harmonic, tapping and a ghost note together wrap the fret number in every sign the
    // label can carry.
    const auto wide = [](song::NoteData& n) {
        n.Harmonic = 1;
        n.Tapping = true;
        n.GhostNote = true;
    };
    const std::vector<MeasureData> ms = {
        measure(1, {beatOf(240, {note(1, 12, wide)}), beatOf(240, {note(1, 12)})})};
    const StaffLayout l = layoutOf(ms, 1200);
    // "<T(12)>" is seven monospace characters of size 12: the cell holds it with room.
    EXPECT_GE(cellWidth(l, 0, 0), 7 * 12 * 0.62);
    // The second beat has the same length and fret but a bare label, so any extra width must come
    // from the label.
    EXPECT_GT(cellWidth(l, 0, 0), cellWidth(l, 0, 1));
}

TEST(StaffLayout, SystemsBreakAtThePageWidthAndFullOnesAreJustified)
{
    std::vector<MeasureData> ms;
    // Forty measures of eight 480-tick beats, with frets 10 to 17 spread over the six strings.
    // That is far more than one line holds at any of the three widths.
    for (int i = 0; i < 40; ++i) {
        std::vector<song::BeatData> beats;
        for (int b = 0; b < 8; ++b)
            beats.push_back(beatOf(480, {note(1 + b % 6, 10 + b)}));
        ms.push_back(measure(i + 1, std::move(beats)));
    }
    // Starts high so the first width always passes the fewer-systems check.
    int previousSystems = 1000;
    for (double width : {800.0, 1000.0, 1200.0}) {
        const StaffLayout l = layoutOf(ms, width);
        ASSERT_GT(l.numSystems(), 1) << width;
        EXPECT_LT(l.numSystems(), previousSystems) << "a wider page holds more per line";
        previousSystems = l.numSystems();
        for (int s = 0; s < l.numSystems(); ++s) {
            const auto& sys = l.systems()[static_cast<std::size_t>(s)];
            const auto& first = l.pieces()[static_cast<std::size_t>(sys.firstPiece)];
            const auto& last = l.pieces()[static_cast<std::size_t>(sys.endPiece - 1)];
            // Each system starts at the left margin and none may pass the right margin. Every
            // system except the last must end exactly on the right margin, which is the
            // justification under test.
            EXPECT_DOUBLE_EQ(first.x0, l.leftMargin()) << width << " system " << s;
            EXPECT_LE(last.x1, width - kRightMargin + 1e-9) << width << " system " << s;
            if (s + 1 < l.numSystems()) {
                EXPECT_NEAR(last.x1, width - kRightMargin, 1e-6) << width << " system " << s;
            }
        }
        // Every beat lies inside its piece, left to right.
        for (const auto& p : l.pieces()) {
            // x follows the right edge of the previous cell. Each cell must start at or after it
            // and hold its label point strictly inside, with 1e-9 allowed for rounding.
            double x = p.x0;
            for (int b = p.firstBeat; b < p.endBeat; ++b) {
                const BeatPlace& place = l.beat(p.measure, b);
                EXPECT_GE(place.left, x - 1e-9);
                EXPECT_GT(place.x, place.left);
                EXPECT_LT(place.x, place.right);
                x = place.right;
            }
            EXPECT_LE(x, p.x1 + 1e-9);
        }
    }
}

TEST(StaffLayout, MeasureTooWideForALineContinuesOnTheNext)
{
    std::vector<song::BeatData> beats;
    // Sixty-four 60-tick beats with changing frets make measure index 1 too wide for an 800 line.
    for (int b = 0; b < 64; ++b)
        beats.push_back(beatOf(60, {note(1, 10 + b % 10)}));
    const std::vector<MeasureData> ms = {measure(1, {beatOf(960)}), measure(2, std::move(beats)),
                                         measure(3, {beatOf(960)})};
    const StaffLayout l = layoutOf(ms, 800);
    const auto pieces = l.piecesOf(1);
    ASSERT_GE(pieces.size(), 2u);
    int expectedFirst = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto& p = l.pieces()[static_cast<std::size_t>(pieces[i])];
        // The pieces must cover beats 0 to 63 with no gap or overlap: each one starts where the
        // last ended. Only the first piece opens the measure and only the last closes it.
        EXPECT_EQ(p.firstBeat, expectedFirst);
        EXPECT_EQ(p.opens, i == 0);
        EXPECT_EQ(p.closes, i + 1 == pieces.size());
        EXPECT_LE(p.x1, 800 - kRightMargin + 1e-9);
        expectedFirst = p.endBeat;
        if (i > 0) {
            // Each continuation lands on the very next system.
            EXPECT_EQ(p.system, l.pieces()[static_cast<std::size_t>(pieces[i - 1])].system + 1);
        }
    }
    EXPECT_EQ(expectedFirst, 64);
}

TEST(StaffLayout, TimeSignatureAndRepeatTakeRoomBeforeTheFirstBeat)
{
    auto ms = plainMeasures(3);
    ms[1].RepeatOpen = true;
    ms[2].Numerator = 12;
    ms[2].Denominator = 8;
    const StaffLayout l = layoutOf(ms, 1000);
    // The lambda indexes pieces by measure, which holds only while no measure is split across
    // lines.
    auto lead = [&](int m) {
        return l.beat(m, 0).left - l.pieces()[static_cast<std::size_t>(m)].x0;
    };
    EXPECT_LT(lead(1), lead(0) + 14 + 1e-9); // no signature, a repeat sign
    EXPECT_GT(lead(1), 14);
    EXPECT_GT(lead(2), 2 * 14 * 0.62); // "12" over "8"
    // The first piece shows the signature, the middle one has the same signature as the measure
    // before it and hides it, and the changed 12/8 shows it again.
    EXPECT_TRUE(l.pieces()[0].showsTimeSignature);
    EXPECT_FALSE(l.pieces()[1].showsTimeSignature);
    EXPECT_TRUE(l.pieces()[2].showsTimeSignature);
}

TEST(StaffLayout, BeatAtFindsTheDrawnBeat)
{
    std::vector<MeasureData> ms = {measure(1, {beatOf(960), beatOf(480), beatOf(480)}), measure(2),
                                   measure(3, {beatOf(1920), beatOf(1920)})};
    const StaffLayout l = layoutOf(ms, 800);
    const double top = l.systemTop(0);
    const double v = l.firstLine(0);
    struct Case
    {
        const char* what;
        double x, y;
        BeatHit expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto& b01 = l.beat(0, 1);
    const auto& p2 = l.pieces()[1];
    // Cells reach from a piece's left edge across the full system height, so a point just left of
    // a cell belongs to the beat before it. Points in an empty measure, left of the margin, below
    // the staff, or with a NaN coordinate all give the default BeatHit.
    const std::vector<Case> cases = {
        {"on the label of a beat", l.beat(0, 2).x, v, {0, 2, true}},
        {"left edge of a cell", b01.left + 0.01, v, {0, 1, true}},
        {"just left of a cell", b01.left - 0.01, v, {0, 0, true}},
        {"time signature area goes to the first beat", l.pieces()[0].x0 + 2, v, {0, 0, true}},
        {"above the lines", l.beat(2, 1).x, top + 1, {2, 1, true}},
        {"bottom of the system", l.beat(2, 0).x, top + l.systemHeight(), {2, 0, true}},
        {"measure without beats", (p2.x0 + p2.x1) / 2, v, {}},
        {"left of the opening bar line", l.leftMargin() - 1, v, {}},
        {"below the staff", 100, l.totalHeight() + 1, {}},
        {"not a number", nan, v, {}},
        {"not a number for y", 100, nan, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(l.beatAt(c.x, c.y), c.expected) << c.what;
    // With no measures at all, every point misses.
    EXPECT_EQ(StaffLayout({}, stringLines({}), 800).beatAt(100, 100), BeatHit{});
}

TEST(StaffLayout, LongLineNamesWidenTheMargin)
{
    const auto ms = plainMeasures(1);
    // With no line names the margin stays at its minimum.
    EXPECT_EQ(StaffLayout(ms, stringLines({}), 800).leftMargin(), kMinLeftMargin);
    StaffLines drums;
    drums.drums = true;
    drums.names = {"Splash", "BD"};
    // "Splash" has six characters, so the margin must exceed 4 + 6 * 11 * 0.62, about 44.9.
    EXPECT_GT(StaffLayout(ms, drums, 800).leftMargin(), 4 + 6 * 11 * 0.62);
}

} // namespace
} // namespace corvanta::view
