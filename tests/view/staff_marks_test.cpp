// Marks of notes and beats drawn apart from the fret numbers: harmonics, vibrato, staccato,
// trills; tuplet numbers, chord names cut to their room, key changes and clefs.
#include "staff_fixtures.h"

#include "view/fret_label.h"
#include "view/staff_builder.h"
#include "view/staff_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvanta::view {
namespace {

using namespace fixture;
using song::BeatData;
using song::MeasureData;
using song::NoteData;

// One page width shared by the drawn list and the layout, so positions taken from each can be
// compared.
constexpr double kWidth = 800;

// Sets only the measures and leaves every other field at its default, so the builder and the
// layout see the same settings.
TabStaffFields staffOf(const std::vector<MeasureData>& measures)
{
    TabStaffFields f;
    f.Measures = measures;
    return f;
}

// Uses the lines and options derived from the fields, so its rows and cells match what rebuild
// draws for the same fields.
StaffLayout layoutOf(const TabStaffFields& f, double width = kWidth)
{
    return StaffLayout(f.Measures, linesOf(f), width, optionsOf(f));
}

std::vector<std::string> textsOf(const std::vector<TextItem>& items)
{
    std::vector<std::string> out;
    for (const auto& t : items)
        out.push_back(t.text);
    return out;
}

// Horizontal centre of the text's measured box, used to check that a mark sits over a beat's x.
double centreX(const TextItem& t)
{
    const Bounds b = textBox(t);
    return (b.left + b.right) / 2;
}

// Runs of joined line segments (each starting where the one before ended), as x extents.
struct Run
{
    double left;
    double right;
};

// Takes the lines by value, so filtering and sorting leave the caller's list alone. Keeps segments
// lying wholly between top and bottom, drops vertical ones, and sorts by starting x. Segments of
// 10 to 12, 12 to 14 and 30 to 32 give two runs: 10 to 14 and 30 to 32.
std::vector<Run> joinedRuns(std::vector<LineItem> lines, double top, double bottom)
{
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const LineItem& l) {
                                   return std::min(l.y1, l.y2) < top ||
                                          std::max(l.y1, l.y2) > bottom || l.x1 == l.x2;
                               }),
                lines.end());
    std::sort(lines.begin(), lines.end(),
              [](const LineItem& a, const LineItem& b) { return a.x1 < b.x1; });
    std::vector<Run> runs;
    for (const auto& l : lines) {
        // A segment joins a run only where the run ended, within 1e-6. Any gap starts a new run,
        // which is how separate waves are told apart.
        if (!runs.empty() && std::abs(runs.back().right - l.x1) < 1e-6)
            runs.back().right = l.x2;
        else
            runs.push_back({l.x1, l.x2});
    }
    return runs;
}

TEST(StaffLabel, TheStringLineCarriesOnlyTheNumbersOwnSigns)
{
    struct Case
    {
        const char* what;
        NoteData note;
        std::string label;
        std::string mark;
    };
    // The label keeps only the signs that belong to the number: brackets for a natural harmonic, T
    // for tapping, parentheses for a ghost note. Other harmonic kinds become a separate mark, and
    // the feedback kind has no mark. A dead note's x replaces the fret but still keeps its
    // harmonic mark.
    const std::vector<Case> cases = {
        {"artificial harmonic with vibrato and staccato",
         note(1, 12,
              [](NoteData& n) {
                  n.Harmonic = 2;
                  n.Vibrato = true;
                  n.Staccato = true;
              }),
         "12", "A.H."},
        {"natural harmonic keeps its brackets", note(1, 12, [](NoteData& n) { n.Harmonic = 1; }),
         "<12>", ""},
        {"tapped ghost note",
         note(1, 5,
              [](NoteData& n) {
                  n.Tapping = true;
                  n.GhostNote = true;
              }),
         "T(5)", ""},
        {"pinch", note(1, 3, [](NoteData& n) { n.Harmonic = 3; }), "3", "P.H."},
        {"tapped harmonic", note(1, 3, [](NoteData& n) { n.Harmonic = 4; }), "3", "T.H."},
        {"semi harmonic", note(1, 3, [](NoteData& n) { n.Harmonic = 5; }), "3", "S.H."},
        {"feedback harmonic has no mark", note(1, 3, [](NoteData& n) { n.Harmonic = 6; }), "3", ""},
        {"dead note",
         note(1, 3,
              [](NoteData& n) {
                  n.DeadNote = true;
                  n.Harmonic = 2;
              }),
         "x", "A.H."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fretNumberLabel(c.note), c.label) << c.what;
        // Only the harmonic kind is passed, so the note's other flags cannot affect the mark.
        EXPECT_EQ(harmonicMark(c.note.Harmonic), c.mark) << c.what;
    }
}

TEST(StaffMarks, HarmonicAndVibratoStandAboveTheStaffApartFromTheFret)
{
    const std::vector<MeasureData> ms = {
        measure(1, {beat({note(2, 12,
                               [](NoteData& n) {
                                   n.Harmonic = 2;
                                   n.Vibrato = true;
                               }),
                          note(3, 12, [](NoteData& n) { n.Harmonic = 3; })}),
                    beat({note(1, 5, [](NoteData& n) { n.Harmonic = 2; })}), beat({note(1, 0)})})};
    const TabStaffFields f = staffOf(ms);
    const DrawList list = rebuild(f, kWidth);
    const StaffLayout l = layoutOf(f);
    const auto& pal = staffPalette(false);

    // Fret labels lose their harmonic signs, so all four read as plain numbers in note order.
    const auto frets = textsColoured(list, pal.fretText);
    EXPECT_EQ(textsOf(frets), (std::vector<std::string>{"12", "12", "5", "0"}));

    const auto marks = textsColoured(list, pal.annotation);
    // Both marks of the first beat are joined into one text in note order, and the second beat
    // gets its own. The plain open string adds no mark.
    ASSERT_EQ(textsOf(marks), (std::vector<std::string>{"A.H. P.H.", "A.H."}));
    EXPECT_NEAR(centreX(marks[0]), l.beat(0, 0).x, 1e-9);
    EXPECT_NEAR(centreX(marks[1]), l.beat(0, 1).x, 1e-9);
    const double firstLine = l.firstLine(0);
    for (const auto& m : marks) {
        EXPECT_LT(textBox(m).bottom, firstLine - 7.2) << "clear of the top string's labels";
        // Beside each other, the two mark texts must not overlap.
        EXPECT_LE(textBox(marks[0]).right, textBox(marks[1]).left);
    }

    // One wave over the first beat only, in a row of its own between the marks and the lines.
    const StaffRows& rows = l.rows();
    // Row offsets are measured from the system's top; a negative value would mean the row is
    // absent.
    ASSERT_GE(rows.vibrato, 0);
    const double top = l.systemTop(0) + rows.vibrato;
    // Only annotation-coloured segments inside the 10 units below the row's top count as waves.
    const auto waves = joinedRuns(linesColoured(list, pal.annotation), top, top + 10);
    ASSERT_EQ(waves.size(), 1u);
    EXPECT_GE(waves[0].left, l.beat(0, 0).left);
    EXPECT_LE(waves[0].right, l.beat(0, 0).right);
    // The wave must be more than 8 wide and lie within the first beat's cell.
    EXPECT_GT(waves[0].right - waves[0].left, 8);
    EXPECT_LT(top + 10, firstLine - 7.2);
}

// A harmonic held by ties is marked once, over the beat that strikes it.
TEST(StaffMarks, HeldHarmonicIsMarkedOnce)
{
    // The first 12 is struck. The next two carry TieDestination and must add no mark. The 7 on
    // beat 3 is struck again and is marked again.
    const auto ah = [](NoteData& n) { n.Harmonic = 2; };
    const auto held = [](NoteData& n) {
        n.Harmonic = 2;
        n.TieDestination = true;
    };
    const std::vector<MeasureData> ms = {
        measure(1, {beat({note(1, 12, ah)}), beat({note(1, 12, held)}), beat({note(1, 12, held)}),
                    beat({note(1, 7, ah)})})};
    const TabStaffFields f = staffOf(ms);
    const DrawList list = rebuild(f, kWidth);
    const StaffLayout l = layoutOf(f);
    const auto marks = textsColoured(list, staffPalette(false).annotation);
    ASSERT_EQ(textsOf(marks), (std::vector<std::string>{"A.H.", "A.H."}));
    EXPECT_NEAR(centreX(marks[0]), l.beat(0, 0).x, 1e-9);
    EXPECT_NEAR(centreX(marks[1]), l.beat(0, 3).x, 1e-9);
}

TEST(StaffMarks, VibratoOnNeighbouringBeatsIsOneWave)
{
    const auto vib = [](NoteData& n) { n.Vibrato = true; };
    const std::vector<MeasureData> ms = {
        measure(1, {beat({note(1, 5, vib)}), beat({note(2, 7, vib)}), beat({note(1, 5, vib)}),
                    beat({note(1, 3)}), beat({note(4, 2, vib)})})};
    const TabStaffFields f = staffOf(ms);
    const DrawList list = rebuild(f, kWidth);
    const StaffLayout l = layoutOf(f);
    const double top = l.systemTop(0) + l.rows().vibrato;
    const auto waves =
        joinedRuns(linesColoured(list, staffPalette(false).annotation), top, top + 10);
    ASSERT_EQ(waves.size(), 2u);
    // The first wave runs from before beat 0's label to past beat 2's, but stops before beat 3's
    // cell. The second wave starts after beat 3's cell and stays inside beat 4's.
    EXPECT_LT(waves[0].left, l.beat(0, 0).x);
    EXPECT_GT(waves[0].right, l.beat(0, 2).x);
    EXPECT_LT(waves[0].right, l.beat(0, 3).left);
    EXPECT_GT(waves[1].left, l.beat(0, 3).right);
    EXPECT_LE(waves[1].right, l.beat(0, 4).right);
}

TEST(StaffMarks, NoVibratoOrHarmonicRowWhenNoNoteHasThem)
{
    const auto ms = plainMeasures(3);
    const TabStaffFields f = staffOf(ms);
    // Without any harmonic or vibrato, both row offsets are negative, so neither row takes height.
    EXPECT_LT(layoutOf(f).rows().vibrato, 0);
    EXPECT_LT(layoutOf(f).rows().harmonic, 0);
}

TEST(StaffMarks, StaccatoIsADotAboveTheStaffClearOfTheAccent)
{
    const std::vector<MeasureData> ms = {
        measure(1, {beat({note(3, 7, [](NoteData& n) { n.Staccato = true; })}),
                    beat({note(3, 7, [](NoteData& n) {
                        n.Staccato = true;
                        n.AccentuatedNote = true;
                    })})})};
    const TabStaffFields f = staffOf(ms);
    const DrawList list = rebuild(f, kWidth);
    const StaffLayout l = layoutOf(f);
    const auto& pal = staffPalette(false);
    // Dots are picked out as circles filled with the accent colour. The accent itself is text in
    // that same colour.
    std::vector<CircleItem> dots;
    for (const auto& c : itemsOf<CircleItem>(list)) {
        if (c.fill == pal.accent)
            dots.push_back(c);
    }
    ASSERT_EQ(dots.size(), 2u);
    // A circle's x is its left edge, so x + w / 2 is its centre, which must sit on beat 0's label
    // point.
    EXPECT_NEAR(dots[0].x + dots[0].w / 2, l.beat(0, 0).x, 1e-9);
    const auto accents = textsColoured(list, pal.accent);
    ASSERT_EQ(accents.size(), 1u);
    for (const auto& d : dots)
        EXPECT_LT(d.y + d.h, l.firstLine(0) - 7.2);
    // On the accented beat the dot must move clear of the accent text, yet stay inside its own
    // cell.
    EXPECT_FALSE(boundsOf(dots[1]).intersects(textBox(accents[0])));
    EXPECT_GT(dots[1].x, l.beat(0, 1).left);
    EXPECT_LT(dots[1].x + dots[1].w, l.beat(0, 1).right);
}

// Tuplet numbers a measure of the given beat lengths shows, in order.
std::vector<std::string> tupletNumbers(const std::vector<std::int64_t>& ticks, std::int64_t num = 4,
                                       std::int64_t den = 4)
{
    // Builds one measure of open-string beats with the given tick lengths in num/den, draws it at
    // kWidth, and collects the texts drawn in the tuplet style.
    std::vector<BeatData> beats;
    for (auto t : ticks) {
        BeatData b = beat({note(1, 0)});
        b.Duration = t;
        beats.push_back(b);
    }
    const std::vector<MeasureData> ms = {measure(1, beats, num, den)};
    const DrawList list = rebuild(staffOf(ms), kWidth);
    std::vector<std::string> out;
    for (const auto& t : itemsOf<TextItem>(list)) {
        // Size, boldness, monospace and colour together pick the tuplet numbers out of everything
        // drawn.
        if (t.size == kTupletStyle.size && !t.bold && t.monospace &&
            t.color == staffPalette(false).fretText)
            out.push_back(t.text);
    }
    return out;
}

TEST(StaffRhythm, TupletsAreGroupedUnderTheirOwnNumber)
{
    struct Case
    {
        const char* what;
        std::vector<std::int64_t> ticks;
        std::vector<std::string> numbers;
    };
    // In 4/4 four 960-tick beats fill a measure. Six 160s make 960, one beat, and read as one 6.
    // Six 320s make 1920 and read as two 3s of three 320s each. Five 192s also make 960 and keep
    // their 5.
    const std::vector<Case> cases = {
        {"a sextuplet of sixteenths on a beat",
         {160, 160, 160, 160, 160, 160, 960, 960, 960},
         {"6"}},
        {"two sextuplets, then a triplet of eighths",
         {160, 160, 160, 160, 160, 160, 160, 160, 160, 160, 160, 160, 320, 320, 320, 960},
         {"6", "6", "3"}},
        {"eighth triplets stay triplets", {320, 320, 320, 320, 320, 320, 960, 960}, {"3", "3"}},
        {"sixteenth triplets off the beat stay triplets",
         {480, 160, 160, 160, 160, 160, 160, 480, 960, 960},
         {"3", "3"}},
        {"a lone sixteenth triplet", {160, 160, 160, 480, 960, 960, 960}, {"3"}},
        {"sextuplets of thirty-seconds, two to a beat",
         {80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 960, 960, 960},
         {"6", "6"}},
        {"quintuplets keep their number", {192, 192, 192, 192, 192, 960, 960, 960}, {"5"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tupletNumbers(c.ticks), c.numbers) << c.what;
}

TEST(StaffMarks, TrillAlwaysShowsItsWaveWithinItsCell)
{
    const auto trill = [](NoteData& n) { n.Trill = song::TrillData{7, 240}; };
    auto shortBeat = [&](std::int64_t ticks, bool withTrill) {
        BeatData b = beat({withTrill ? note(1, 5, trill) : note(1, 3)});
        b.Duration = ticks;
        return b;
    };
    // At each length, two trill beats surround a plain beat. The 120-tick cells are the narrowest,
    // so they test whether the wave still fits.
    for (std::int64_t ticks : {120, 240, 960}) {
        SCOPED_TRACE(ticks);
        const std::vector<MeasureData> ms = {measure(
            1, {shortBeat(ticks, true), shortBeat(ticks, false), shortBeat(ticks, true)}, 1, 4)};
        const TabStaffFields f = staffOf(ms);
        const DrawList list = rebuild(f, kWidth);
        const StaffLayout l = layoutOf(f);
        const auto& pal = staffPalette(false);
        const auto texts = textsColoured(list, pal.annotation);
        ASSERT_EQ(textsOf(texts), (std::vector<std::string>{"tr", "tr"}));
        // rows().marks is the system-relative top of the row holding "tr" and its wave. The
        // 14-unit band keeps only lines from that row.
        const double top = l.systemTop(0) + l.rows().marks;
        const auto waves = joinedRuns(linesColoured(list, pal.annotation), top, top + 14);
        ASSERT_EQ(waves.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const BeatPlace& cell = l.beat(0, 2 * i);
            // Each wave starts after its "tr" text, ends inside its own cell, and is never shorter
            // than kMinTrillWave, even in 120-tick cells.
            EXPECT_GE(waves[static_cast<std::size_t>(i)].left,
                      textBox(texts[static_cast<std::size_t>(i)]).right);
            EXPECT_LE(waves[static_cast<std::size_t>(i)].right, cell.right);
            EXPECT_GE(waves[static_cast<std::size_t>(i)].right -
                          waves[static_cast<std::size_t>(i)].left,
                      kMinTrillWave - 1e-9);
        }
    }
}

TEST(StaffMarks, LongChordNamesAreCutShortBeforeTheNextName)
{
    const std::string longName = "C#m7b5(add9,#11,b13)/G#";
    auto named = [](const std::string& chord) {
        BeatData b = beat({note(1, 0)});
        b.Duration = 240;
        b.Chord = chord;
        return b;
    };
    const std::vector<MeasureData> ms = {
        measure(1, {named(longName), named("E"), named(""), named(""), named(longName)}, 5, 16)};
    const TabStaffFields f = staffOf(ms);
    const auto chords = textsColoured(rebuild(f, kWidth), staffPalette(false).chord);
    ASSERT_EQ(chords.size(), 3u);
    // The ellipsis is U+2026, three bytes in UTF-8, so the suffix checks below compare byte
    // counts.
    const std::string ellipsis = "\u2026";
    // Cut to the room before "E", keeping its start.
    EXPECT_NE(chords[0].text, longName);
    ASSERT_GT(chords[0].text.size(), ellipsis.size());
    EXPECT_EQ(chords[0].text.substr(chords[0].text.size() - ellipsis.size()), ellipsis);
    // rfind with position 0 returns 0 only when longName begins with the kept prefix.
    EXPECT_EQ(longName.rfind(chords[0].text.substr(0, chords[0].text.size() - ellipsis.size()), 0),
              0u);
    // The cut name must end at or before the start of the next name, "E".
    EXPECT_LE(textBox(chords[0]).right, textBox(chords[1]).left);
    EXPECT_EQ(chords[1].text, "E");
    // The last name runs on to the end of the lines, where it has room enough.
    EXPECT_EQ(chords[2].text, longName);
    EXPECT_LE(textBox(chords[2]).right, kWidth);
}

TEST(StaffMarks, ChordNameAtTheLineEndStopsThere)
{
    BeatData b = beat({note(1, 0)});
    // A 100-letter name on the last beat has nothing after it but the end of the line.
    b.Chord = std::string(100, 'A');
    const std::vector<MeasureData> ms = {measure(1, {beat({note(1, 0)}), beat({note(1, 0)}), b})};
    const TabStaffFields f = staffOf(ms);
    // At both widths the name must be cut to end by the right margin, so fewer than 100 letters
    // remain.
    for (double width : {400.0, 800.0}) {
        const auto chords = textsColoured(rebuild(f, width), staffPalette(false).chord);
        ASSERT_EQ(chords.size(), 1u);
        EXPECT_LE(textBox(chords[0]).right, width - kRightMargin);
        EXPECT_LT(chords[0].text.size(), 100u);
    }
}

TEST(StaffMarks, KeyChangesAreNamedWhereTheKeyChanges)
{
    auto ms = plainMeasures(6);
    const char* keys[] = {"C major", "C major", "G major", "G major", "E minor", "E minor"};
    for (std::size_t i = 0; i < ms.size(); ++i)
        ms[i].Key = keys[i];
    const TabStaffFields f = staffOf(ms);
    const DrawList list = rebuild(f, kWidth);
    const StaffLayout l = layoutOf(f);
    std::vector<std::string> shown;
    for (const auto& t : textsColoured(list, staffPalette(false).direction))
        shown.push_back(t.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"G major", "E minor"}))
        << "not at the first measure, where the song header names the key";
    // Only the G major text is checked for place. It must lie within the first piece of measure
    // index 2, where the key changes, and sit above the first system's first line.
    for (const auto& t : itemsOf<TextItem>(list)) {
        if (t.text != "G major")
            continue;
        const MeasurePiece& p = l.pieces()[static_cast<std::size_t>(l.piecesOf(2).front())];
        EXPECT_GE(textBox(t).left, p.x0);
        EXPECT_LE(textBox(t).right, p.x1);
        EXPECT_LT(textBox(t).bottom, l.firstLine(0) - 7.2);
    }

    // Without a change, no row for it.
    for (auto& m : ms)
        m.Key = "D major";
    EXPECT_LT(layoutOf(staffOf(ms)).rows().key, 0);
}

TEST(StaffClef, EverySystemOpensWithTabWrittenDownwardsBeforeItsFirstBeat)
{
    // Forty plain measures overflow one 800-wide line, so several systems each need a clef.
    const auto ms = plainMeasures(40);
    const TabStaffFields f = staffOf(ms);
    const DrawList list = rebuild(f, kWidth);
    const StaffLayout l = layoutOf(f);
    ASSERT_GT(l.numSystems(), 1);
    std::vector<TextItem> clef;
    for (const auto& t : itemsOf<TextItem>(list)) {
        // Clef letters are picked out as bold, non-monospace text at the clef size.
        if (t.size == kClefStyle.size && t.bold && !t.monospace)
            clef.push_back(t);
    }
    // T, A and B are three separate texts for each system, listed in system order.
    ASSERT_EQ(clef.size(), static_cast<std::size_t>(3 * l.numSystems()));
    for (int s = 0; s < l.numSystems(); ++s) {
        SCOPED_TRACE(s);
        const auto at = static_cast<std::size_t>(3 * s);
        EXPECT_EQ(clef[at].text + clef[at + 1].text + clef[at + 2].text, "TAB");
        const MeasurePiece& first = l.pieces()[static_cast<std::size_t>(
            l.systems()[static_cast<std::size_t>(s)].firstPiece)];
        const BeatPlace& beat = l.beat(first.measure, 0);
        const double top = l.firstLine(s);
        for (std::size_t i = at; i < at + 3; ++i) {
            EXPECT_GE(textBox(clef[i]).left, first.x0);
            // Each letter must stay left of the first fret label, which is centred on the beat's x
            // and one digit wide. It must also stay within the vertical span of the lines.
            EXPECT_LE(textBox(clef[i]).right, beat.x - textWidth("0", kFretStyle) / 2);
            EXPECT_GE(textBox(clef[i]).top, top);
            EXPECT_LE(textBox(clef[i]).bottom, top + l.linesSpan());
            if (i > at) {
                // Letters stack downward with no overlap, 1e-9 allowed for rounding.
                EXPECT_LE(textBox(clef[i - 1]).bottom, textBox(clef[i]).top + 1e-9);
            }
        }
        // A click on the clef picks the system's first beat.
        const BeatHit hit = l.beatAt(centreX(clef[at]), top);
        EXPECT_EQ(hit, (BeatHit{first.measure, 0, true}));
    }
}

TEST(StaffClef, DrumTabOpensWithThePercussionClef)
{
    std::vector<MeasureData> ms;
    // Thirty measures with two notes each on strings 1 and 2 give several systems.
    for (int i = 0; i < 30; ++i)
        ms.push_back(measure(i + 1, {beat({note(1, 36), note(2, 42)})}));
    TabStaffFields f = staffOf(ms);
    f.Percussion = true;
    const DrawList list = rebuild(f, kWidth);
    const StaffLayout l = layoutOf(f);
    ASSERT_GT(l.numSystems(), 1);
    const auto& pal = staffPalette(false);
    // No text reads "T", so no TAB letters are drawn.
    for (const auto& t : itemsOf<TextItem>(list))
        EXPECT_NE(t.text, "T") << "no TAB on drum tab";
    // The percussion clef is two upright rectangles per system in the secondary text colour. They
    // lie between the piece's left edge and the first beat's cell.
    const auto bars = rectsColoured(list, pal.secondaryText);
    ASSERT_EQ(bars.size(), static_cast<std::size_t>(2 * l.numSystems()));
    for (int s = 0; s < l.numSystems(); ++s) {
        const MeasurePiece& first = l.pieces()[static_cast<std::size_t>(
            l.systems()[static_cast<std::size_t>(s)].firstPiece)];
        for (int k = 0; k < 2; ++k) {
            const RectItem& r = bars[static_cast<std::size_t>(2 * s + k)];
            EXPECT_GE(r.x, first.x0);
            EXPECT_LE(r.x + r.w, l.beat(first.measure, 0).left);
            EXPECT_GT(r.h, r.w) << "upright bars";
        }
    }
}

} // namespace
} // namespace corvanta::view
