/*
 * Turns a tab staff's fields into a draw list. rebuild derives the staff lines and a StaffLayout,
 * then a StaffBuilder draws each system's header and each measure piece in turn. addPiece fixes
 * the order of layers within a piece, from clef and repeat start through text rows, notes, bends
 * and connectors to rhythm and closing bar, so later items paint over earlier ones. Erase boxes
 * under texts hide the lines beneath. Every position comes from the layout, and all drawing
 * methods are const.
 */
#include "view/staff_builder.h"

#include "view/beat_annotation.h"
#include "view/staff_texts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace corvanta::view {

namespace {

// Curves are drawn as this many straight segments.
constexpr int kCurveSegments = 8;
// The rhythm area: stems run from its top down to the beams.
constexpr double kStemLength = 22;
// The vertical step between beam levels, and between flags on an unbeamed note.
constexpr double kBeamStep = 5;

void addText(DrawList& out, std::string text, double x, double y, Color c, TextStyle st)
{
    // No box size is given, so the text is placed by its corner only, unlike the boxed texts of
    // addCentred.
    out.emplace_back(TextItem{std::move(text), x, y, c, st.size, st.bold, st.monospace});
}

// A text centred on (cx, cy), on an erase box of its estimated size when `erase` is given.
void addCentred(DrawList& out, std::string text, double cx, double cy, Color c, TextStyle st,
                const Color* erase)
{
    // The two extra units widen the erase box and the text area by one unit on each side.
    const double w = textWidth(text, st) + 2;
    const double h = textHeight(st);
    if (erase)
        out.emplace_back(RectItem{cx - w / 2, cy - h / 2, w, h, *erase});
    out.emplace_back(
        TextItem{std::move(text), cx - w / 2, cy - h / 2, c, st.size, st.bold, st.monospace, w, h});
}

void addLine(DrawList& out, double x1, double y1, double x2, double y2, Color c, double width)
{
    out.emplace_back(LineItem{x1, y1, x2, y2, c, width});
}

void addRect(DrawList& out, double x, double y, double w, double h, Color c)
{
    out.emplace_back(RectItem{x, y, w, h, c});
}

// A wavy line from x0 to x1 around height y, in zigzags about three units wide.
void addWave(DrawList& out, double x0, double x1, double y, Color c)
{
    if (x1 <= x0)
        return;
    // At least two zigzags; a span of 10 gives lround(3.33) = 3 segments of 3.33 each. Each
    // segment crosses from 2.5 on one side of y to 2.5 on the other, alternating direction.
    const int steps = std::max(2, static_cast<int>(std::lround((x1 - x0) / 3)));
    const double step = (x1 - x0) / steps;
    for (int s = 0; s < steps; ++s) {
        const double up = s % 2 == 0 ? -2.5 : 2.5;
        addLine(out, x0 + s * step, y - up, x0 + (s + 1) * step, y + up, c, 1.2);
    }
}

// First beat after `from` and before `end` with a note on `line`, or -1.
int nextBeatOnLine(const song::MeasureData& m, int from, int end, int line, const StaffLines& lines,
                   const song::NoteData** found = nullptr)
{
    // Only beats in [from + 1, end) are searched, so a note on the same line in a later piece is
    // not found; `found` is written only on success.
    for (int i = from + 1; i < end; ++i) {
        for (const auto& n : m.Beats[static_cast<std::size_t>(i)].Notes) {
            if (lines.lineOf(n) == line) {
                if (found)
                    *found = &n;
                return i;
            }
        }
    }
    return -1;
}

// Parses a note name such as "E4" or "C#-1" into its MIDI number.
std::optional<std::int64_t> midiOfName(const std::string& name)
{
    // Semitones above C for each letter, indexed from 'A'.
    static const int kSteps[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.empty() || name[0] < 'A' || name[0] > 'G')
        return std::nullopt;
    // "E4" gives 4 + 5 × 12 = 64, "C#-1" gives 1 and "Cb4" gives 59. A letter with no octave makes
    // stoi throw, which returns nullopt.
    std::int64_t pc = kSteps[name[0] - 'A'];
    std::size_t i = 1;
    if (i < name.size() && name[i] == '#') {
        ++pc;
        ++i;
    } else if (i < name.size() && name[i] == 'b') {
        --pc;
        ++i;
    }
    try {
        std::size_t used = 0;
        // Text left after the octave, as in "E4x", rejects the name.
        const int octave = std::stoi(name.substr(i), &used);
        if (used != name.size() - i)
            return std::nullopt;
        return (octave + 1) * 12 + pc;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

StaffLines linesOf(const TabStaffFields& fields)
{
    // Drum staves take their lines from the measures rather than from a tuning.
    if (fields.Percussion)
        return drumLines(fields.Measures);
    StaffLines lines = stringLines(fields.Tuning);
    // A pitched track with no strings of its own (voice, keys) may hold notes below the
    // lowest fret of the tuning it was given; such a staff names its notes instead.
    bool below = false;
    // A single negative fret anywhere in the track is enough.
    for (const auto& m : fields.Measures) {
        for (const auto& b : m.Beats) {
            for (const auto& n : b.Notes)
                below = below || n.Fret < 0;
        }
    }
    if (below) {
        for (const auto& name : lines.names) {
            const auto midi = midiOfName(name);
            // An unparsable name still takes a slot, as -1, so tuningMIDI stays indexed like the
            // names; noteNames then holds whether every name parsed.
            lines.tuningMIDI.push_back(midi ? *midi : -1);
        }
        lines.noteNames = std::all_of(lines.tuningMIDI.begin(), lines.tuningMIDI.end(),
                                      [](std::int64_t v) { return v >= 0; });
    }
    return lines;
}

LayoutOptions optionsOf(const TabStaffFields& fields)
{
    // The layout options carry only whether the rhythm row is shown.
    return {fields.ShowRhythm};
}

// Positions shared by every step of one piece.
struct StaffBuilder::Frame
{
    const MeasurePiece* piece;
    int pieceId;
    double u; // system top
    double v; // first line
    double t; // first to last line

    double lineY(int line) const { return v + kLineSpacing * (line - 1); }
    // Row offsets are measured from the system top.
    double row(double offset) const { return u + offset; }
};

StaffBuilder::StaffBuilder(const TabStaffFields& fields, const StaffLines& lines,
                           const StaffLayout& layout)
    : fields_(fields), lines_(lines), layout_(layout), pal_(staffPalette(fields.DarkMode))
{
}

void StaffBuilder::addRepeatDots(double x, double v, DrawList& out) const
{
    const double t = layout_.linesSpan();
    // Fixed heights below the first line; a staff of under four lines puts the dots 7 above and
    // below its middle instead.
    double y1 = v + 27;
    double y2 = v + 45;
    if (layout_.numLines() < 4) {
        const double m = v + t / 2;
        y1 = m - 7;
        y2 = m + 7;
    }
    out.emplace_back(CircleItem{x - 2.5, y1 - 2.5, 5, 5, pal_.barLine});
    out.emplace_back(CircleItem{x - 2.5, y2 - 2.5, 5, 5, pal_.barLine});
}

void StaffBuilder::addSystemHeader(int system, DrawList& out) const
{
    const StaffSystem& sys = layout_.systems()[static_cast<std::size_t>(system)];
    const double v = layout_.firstLine(system);
    const double t = layout_.linesSpan();
    const double margin = layout_.leftMargin();
    for (int i = 1; i <= layout_.numLines(); ++i) {
        const double y = v + kLineSpacing * (i - 1);
        // Each name sits on a background box across the left margin.
        addRect(out, 1, y - 8, margin - 2, 15, pal_.background);
        addText(out, lines_.names[static_cast<std::size_t>(i - 1)], 4, y - 7, pal_.stringName,
                kLineNameStyle);
    }
    for (int i = 1; i <= layout_.numLines(); ++i) {
        const double y = v + kLineSpacing * (i - 1);
        addLine(out, margin, y, sys.right, y, pal_.stringLine, 1);
    }
    // The system's opening bar joins the first and last lines at the margin.
    addLine(out, margin, v, margin, v + t, pal_.barLine, 2.5);
}

void StaffBuilder::addPiece(int piece, DrawList& out) const
{
    const MeasurePiece& p = layout_.pieces()[static_cast<std::size_t>(piece)];
    const auto& m = fields_.Measures[static_cast<std::size_t>(p.measure)];
    // One frame per piece carries the system's top, first line and line span to every step below.
    Frame f{&p, piece, layout_.systemTop(p.system), layout_.firstLine(p.system),
            layout_.linesSpan()};

    // clef holds the width reserved for the clef, zero where the piece shows none.
    if (p.clef > 0)
        addClef(f, out);
    // The repeat-open bar lies 3 units in from the piece start, with its dots 8 further;
    // addTimeSignature moves right by 14 to clear them.
    if (p.opens && m.RepeatOpen) {
        addLine(out, p.start() + 3, f.v, p.start() + 3, f.v + f.t, pal_.barLine, 3.5);
        addRepeatDots(p.start() + 11, f.v, out);
    }
    addTopRows(m, f, out);
    if (p.showsTimeSignature)
        addTimeSignature(m, f, out);
    addPassage(f, out);
    // A piece without beats still gets its top rows, passage band, rhythm and bar lines, but no
    // beat content.
    if (p.firstBeat < p.endBeat) {
        addHighlights(f, out);
        addBeatRows(m, f, out);
        addSpans(m, f, out);
        addVibrato(m, f, out);
        addTechniques(m, f, out);
        addNotes(m, f, out);
        addBends(m, f, out);
        addConnectors(m, f, out);
    }
    // A negative row index means the layout made no rhythm row.
    if (layout_.rows().rhythm >= 0)
        addRhythm(m, f, out);
    addClosingBar(m, f, out);
}

void StaffBuilder::addTopRows(const song::MeasureData& m, const Frame& f, DrawList& out) const
{
    const MeasurePiece& p = *f.piece;
    const StaffRows& rows = layout_.rows();
    // The ending line runs across every piece of the measure, so a measure broken over two systems
    // keeps its bracket on both parts. The hook and the label appear only where the measure opens.
    if (m.RepeatAlternative > 0 && rows.ending >= 0) {
        const double y = f.row(rows.ending) + 2;
        addLine(out, p.x0 + 2, y, p.x1 - 2, y, pal_.ending, 1.5);
        if (p.opens) {
            addLine(out, p.x0 + 2, y, p.x0 + 2, y + 12, pal_.ending, 1.5);
            addText(out, endingLabel(m.RepeatAlternative), p.x0 + 5, y + 1, pal_.ending,
                    kEndingStyle);
        }
    }
    if (p.opens && rows.direction >= 0) {
        const std::string direction = directionText(m);
        if (!direction.empty())
            addText(out, direction, p.x0 + 4, f.row(rows.direction) + 1, pal_.direction,
                    kDirectionStyle);
    }
    if (p.opens && rows.key >= 0 && !p.keyChange.empty())
        addText(out, p.keyChange, p.x0 + 4, f.row(rows.key) + 1, pal_.direction, kKeyStyle);
    const double numberY = f.row(rows.number) + 1;
    if (p.opens)
        addText(out, std::to_string(m.Number), p.x0 + 3, numberY, pal_.secondaryText,
                kMeasureNumberStyle);
    if (p.closes && m.RepeatClose > 0) {
        std::string count = repeatCountText(m.RepeatClose);
        // The repeat count is right-aligned 3 units inside the piece's end.
        const double w = textWidth(count, kMeasureNumberStyle);
        addText(out, std::move(count), p.x1 - 3 - w, numberY, pal_.barLine, kMeasureNumberStyle);
    }
}

void StaffBuilder::addClef(const Frame& f, DrawList& out) const
{
    const MeasurePiece& p = *f.piece;
    // The clef is centred in its reserved width and on the middle of the lines.
    const double cx = p.x0 + p.clef / 2;
    const double mid = f.v + f.t / 2;
    if (lines_.drums) {
        // The percussion clef: two short thick bars across the middle of the lines.
        const double half = std::max(9.0, std::min(f.t / 2 - 4, kLineSpacing));
        addRect(out, cx - 4.5, mid - half, 3, 2 * half, pal_.secondaryText);
        addRect(out, cx + 1.5, mid - half, 3, 2 * half, pal_.secondaryText);
        return;
    }
    // "TAB" read downwards, each letter on an erase box over the lines.
    const TextStyle st = layout_.numLines() >= 4 ? kClefStyle : kSmallClefStyle;
    const double step = textHeight(st);
    // The letters stand one text height apart about the middle of the lines: T above, A on it, B
    // below.
    for (int i = 0; i < 3; ++i)
        addCentred(out, std::string(1, "TAB"[i]), cx, mid + (i - 1) * step, pal_.secondaryText, st,
                   &pal_.background);
}

void StaffBuilder::addTimeSignature(const song::MeasureData& m, const Frame& f, DrawList& out) const
{
    // A non-positive numerator or denominator is written as 4, matching the grouping in
    // beamGroupTicks.
    const std::string num = std::to_string(m.Numerator < 1 ? 4 : m.Numerator);
    const std::string den = std::to_string(m.Denominator < 1 ? 4 : m.Denominator);
    const double digits =
        std::max(textWidth(num, kTimeSignatureStyle), textWidth(den, kTimeSignatureStyle));
    const double left = f.piece->start() + (m.RepeatOpen ? 14 : 0) + 5;
    // Both numbers share a centre set by the wider of the two, and stand one text height apart
    // about the middle of the lines.
    const double cx = left + digits / 2 + 1;
    const double mid = f.v + f.t / 2;
    const double h = textHeight(kTimeSignatureStyle);
    addCentred(out, num, cx, mid - h / 2, pal_.secondaryText, kTimeSignatureStyle,
               &pal_.background);
    addCentred(out, den, cx, mid + h / 2, pal_.secondaryText, kTimeSignatureStyle,
               &pal_.background);
}

void StaffBuilder::addPassage(const Frame& f, DrawList& out) const
{
    const MeasurePiece& p = *f.piece;
    const int firstMeasure = fields_.PassageFirstMeasure;
    const int lastMeasure = fields_.PassageLastMeasure;
    // A negative first measure means no passage is set.
    if (firstMeasure < 0 || p.measure < firstMeasure || p.measure > lastMeasure)
        return;
    // The passage's beats within this piece, and whether it goes on beyond either side.
    const int from = p.measure == firstMeasure ? std::max(fields_.PassageFirstBeat, 0) : 0;
    // A negative last beat lets the passage run to the end of its last measure.
    const int to = p.measure == lastMeasure && fields_.PassageLastBeat >= 0
                       ? fields_.PassageLastBeat
                       : std::numeric_limits<int>::max();
    // These are the passage's beats clipped to this piece; if first exceeds last, the passage
    // misses the piece's beats.
    const int first = std::max(from, p.firstBeat);
    const int last = std::min(to, p.endBeat - 1);
    // beginsHere says the passage does not reach in from an earlier piece, and endsHere that it
    // does not run on past this one. Together they decide where the band stops short and where the
    // loop bracket closes.
    const bool beginsHere = p.measure == firstMeasure && from >= p.firstBeat;
    const bool endsHere = p.measure == lastMeasure && to < p.endBeat;
    double left = p.x0 + 1;
    double right = p.x1 - 1;
    // A piece without beats is filled between its edges.
    if (p.firstBeat < p.endBeat) {
        if (first > last)
            return;
        // Within a system the band runs on across bar lines; it starts and ends at beat cells.
        left = first == p.firstBeat && !beginsHere ? p.x0 : layout_.beat(p.measure, first).left + 1;
        // A band continuing from the previous piece starts at x0, and one continuing into the next
        // ends at x1, so the bands of adjacent pieces meet.
        right = last == p.endBeat - 1 && !endsHere ? p.x1 : layout_.beat(p.measure, last).right - 1;
    }
    const double top = f.v - 9;
    const double bottom = f.v + f.t + 9;
    addRect(out, left, top, right - left, bottom - top,
            fields_.LoopOn ? pal_.loopPassage : pal_.passage);
    if (!fields_.LoopOn)
        return;
    // A bracket under the looped beats, closed at the passage's two ends.
    addLine(out, left, bottom, right, bottom, pal_.loopBracket, 2);
    // The end ticks stand only at the passage's real ends, not where it crosses into another piece
    // or system.
    if (beginsHere)
        addLine(out, left, bottom - 6, left, bottom, pal_.loopBracket, 2);
    if (endsHere)
        addLine(out, right, bottom - 6, right, bottom, pal_.loopBracket, 2);
}

void StaffBuilder::addHighlights(const Frame& f, DrawList& out) const
{
    const MeasurePiece& p = *f.piece;
    // Returns whether the cell lies in this piece, so the start marker is drawn only on the piece
    // holding the selection.
    auto cell = [&](int measure, int beat, Color c) {
        if (measure != p.measure || beat < p.firstBeat || beat >= p.endBeat)
            return false;
        const BeatPlace& b = layout_.beat(measure, beat);
        addRect(out, b.left + 1, f.v - 9, b.right - b.left - 2, f.t + 18, c);
        return true;
    };
    cell(fields_.ActiveMeasure, fields_.ActiveBeat, pal_.activeBeat);
    // The selection is drawn after the active beat, so it covers it when both are the same beat.
    if (cell(fields_.SelectedMeasure, fields_.SelectedBeat, pal_.startPosition)) {
        // A small downward triangle just above the first line.
        const double c = layout_.beat(p.measure, fields_.SelectedBeat).x;
        // The triangle is 10 units wide, and its tip touches the top of the highlight, 9 above the
        // first line.
        const double top = f.v - 15;
        const double tip = f.v - 9;
        addLine(out, c - 5, top, c + 5, top, pal_.startMarker, 2);
        addLine(out, c - 5, top, c, tip, pal_.startMarker, 2);
        addLine(out, c + 5, top, c, tip, pal_.startMarker, 2);
    }
}

void StaffBuilder::addBeatRows(const song::MeasureData& m, const Frame& f, DrawList& out) const
{
    const MeasurePiece& p = *f.piece;
    const StaffRows& rows = layout_.rows();
    for (int b = p.firstBeat; b < p.endBeat; ++b) {
        const auto& beat = m.Beats[static_cast<std::size_t>(b)];
        const BeatPlace& place = layout_.beat(p.measure, b);
        if (rows.chord >= 0) {
            std::string chord = beatChordText(m, static_cast<std::size_t>(b));
            if (!chord.empty()) {
                const double x = place.x - 3;
                // The chord name is shortened to the room before the next chord name; if nothing
                // fits, none is drawn.
                chord = elided(chord, chordRoomEnd(f, b) - x, kChordStyle);
                if (!chord.empty())
                    addText(out, std::move(chord), x, f.row(rows.chord) + 1, pal_.chord,
                            kChordStyle);
            }
        }
        if (rows.harmonic >= 0) {
            std::string harmonics = lines_.harmonicMarksOf(beat);
            if (!harmonics.empty())
                addCentred(out, std::move(harmonics), place.x, f.row(rows.harmonic) + 7,
                           pal_.annotation, kMarkStyle, nullptr);
        }
        if (rows.marks < 0)
            continue;
        bool trill = false;
        // drawnMarkText reports through trill whether the marks include a trill, whose wave is
        // drawn after the text.
        std::string marks = drawnMarkText(beat, trill);
        if (marks.empty())
            continue;
        const double x = place.x - 3;
        const double y = f.row(rows.marks) + 1;
        // end is where the mark text stops, measured before the text is moved into the list.
        const double end = x + textWidth(marks, kMarkStyle);
        addText(out, std::move(marks), x, y, pal_.annotation, kMarkStyle);
        // A trill's wave runs on from its "tr" through the rest of its cell.
        if (trill)
            addWave(out, end + 1, std::max(end + 4, place.right - 3), y + 6, pal_.annotation);
    }
}

double StaffBuilder::chordRoomEnd(const Frame& f, int beat) const
{
    // Up to the next chord name on the same system, or the right edge of the page.
    constexpr double kGap = 4;
    const MeasurePiece& p = *f.piece;
    const StaffSystem& sys = layout_.systems()[static_cast<std::size_t>(p.system)];
    const int here = f.pieceId;
    // Looks first at the beats after this one in its piece, then at every beat of the later pieces
    // of the system.
    for (int id = here; id < sys.endPiece; ++id) {
        const MeasurePiece& q = layout_.pieces()[static_cast<std::size_t>(id)];
        const auto& m = fields_.Measures[static_cast<std::size_t>(q.measure)];
        for (int b = id == here ? beat + 1 : q.firstBeat; b < q.endBeat; ++b) {
            if (!beatChordText(m, static_cast<std::size_t>(b)).empty())
                return layout_.beat(q.measure, b).x - 3 - kGap;
        }
    }
    // The last name of a system may run on over the margin after a short last system.
    return layout_.width() - kRightMargin;
}

void StaffBuilder::addVibrato(const song::MeasureData& m, const Frame& f, DrawList& out) const
{
    const MeasurePiece& p = *f.piece;
    const double row = layout_.rows().vibrato;
    if (row < 0)
        return;
    // Consecutive beats with vibrato share one wave, from the first one's cell to the last's.
    int b = p.firstBeat;
    // Only beats in this piece are joined, so a vibrato run broken by a system break gets a wave
    // on each part.
    while (b < p.endBeat) {
        if (!lines_.hasVibrato(m.Beats[static_cast<std::size_t>(b)])) {
            ++b;
            continue;
        }
        int last = b;
        while (last + 1 < p.endBeat &&
               lines_.hasVibrato(m.Beats[static_cast<std::size_t>(last + 1)]))
            ++last;
        // The wave spans from 3 inside the first cell's left edge to 3 inside the last cell's
        // right edge.
        const double x0 = layout_.beat(p.measure, b).left + 3;
        const double x1 = layout_.beat(p.measure, last).right - 3;
        addWave(out, x0, x1, f.row(row) + 5, pal_.annotation);
        b = last + 1;
    }
}

void StaffBuilder::addSpans(const song::MeasureData& m, const Frame& f, DrawList& out) const
{
    const MeasurePiece& p = *f.piece;
    const StaffRows& rows = layout_.rows();
    auto draw = [&](double row, const char* text, const NoteTest& test) {
        if (row < 0)
            return;
        const double y = f.row(row) + 1;
        // Spans cover the whole measure and are clipped to this piece below.
        for (const auto& span : findSpanAnnotations(m.Beats, test, text)) {
            const int first = std::max(span.beatIdx, p.firstBeat);
            const int last = std::min(span.spanEnd, p.endBeat - 1);
            if (first > last)
                continue;
            // A span begun in an earlier piece has no text here and continues from just inside the
            // piece's left edge.
            double x = p.x0 + 2;
            if (span.beatIdx >= p.firstBeat) {
                x = layout_.beat(p.measure, span.beatIdx).x - 3;
                addText(out, text, x, y, pal_.annotation, kMarkStyle);
                x += textWidth(text, kMarkStyle) + 2;
            }
            const double end = layout_.beat(p.measure, last).right - 4;
            // The line needs more than 2 units of room. Its closing tick appears only where the
            // span actually ends, not where a piece break cuts it.
            if (end > x + 2) {
                const double ly = y + 5;
                addLine(out, x, ly, end, ly, pal_.annotation, 1);
                if (span.spanEnd == last)
                    addLine(out, end, ly - 3, end, ly + 3, pal_.annotation, 1);
            }
        }
    };
    draw(rows.palmMute, "P.M.",
         [this](const song::NoteData& n) { return n.PalmMute && lines_.lineOf(n) != 0; });
    draw(rows.letRing, "let ring",
         [this](const song::NoteData& n) { return n.LetRing && lines_.lineOf(n) != 0; });
}

void StaffBuilder::addTechniques(const song::MeasureData& m, const Frame& f, DrawList& out) const
{
    const MeasurePiece& p = *f.piece;
    const double row = layout_.rows().technique;
    if (row < 0)
        return;
    const double cy = f.row(row) + 7;
    for (int b = p.firstBeat; b < p.endBeat; ++b) {
        const auto& beat = m.Beats[static_cast<std::size_t>(b)];
        const double x = layout_.beat(p.measure, b).x;
        bool heavy = false, accent = false, staccato = false;
        const char* letter = nullptr;
        double letterX = 0;
        for (const auto& n : beat.Notes) {
            const int line = lines_.lineOf(n);
            if (line == 0)
                continue;
            heavy = heavy || n.HeavyAccentuatedNote;
            accent = accent || n.AccentuatedNote;
            staccato = staccato || n.Staccato;
            // The letter comes from the first note with a hammer-on or pull-off whose next note on
            // its line is in the very next beat of this piece. A note with both flags shows "P",
            // and the letter stands midway between the two beats.
            if (!letter && (n.HammerOn || n.PullOff) &&
                nextBeatOnLine(m, b, p.endBeat, line, lines_) == b + 1) {
                letter = n.PullOff ? "P" : "H";
                letterX = (x + layout_.beat(p.measure, b + 1).x) / 2;
            }
        }
        // With an accent as well, the staccato dot stands just right of it.
        const bool both = (heavy || accent) && staccato;
        // A heavy accent is drawn instead of a plain one when both are set. With a staccato too,
        // the accent moves 3 left and the dot 4.5 right.
        if (heavy || accent)
            addCentred(out, heavy ? "^" : ">", both ? x - 3 : x, cy, pal_.accent, kAccentStyle,
                       nullptr);
        if (staccato) {
            const double dx = both ? x + 4.5 : x;
            out.emplace_back(CircleItem{dx - 1.5, cy - 1.5, 3, 3, pal_.accent});
        }
        if (letter)
            addCentred(out, letter, letterX, cy, pal_.legato, kLegatoStyle, nullptr);
    }
}

void StaffBuilder::addNotes(const song::MeasureData& m, const Frame& f, DrawList& out) const
{
    const MeasurePiece& p = *f.piece;
    std::vector<bool> used(static_cast<std::size_t>(layout_.numLines()) + 1);
    for (int b = p.firstBeat; b < p.endBeat; ++b) {
        const double x = layout_.beat(p.measure, b).x;
        std::fill(used.begin(), used.end(), false);
        for (const auto& n : m.Beats[static_cast<std::size_t>(b)].Notes) {
            const int line = lines_.lineOf(n);
            // One label per line and beat: two kit pieces may share a line (closed and open
            // hi-hat), and a damaged file may name a string twice.
            if (line == 0 || used[static_cast<std::size_t>(line)])
                continue;
            used[static_cast<std::size_t>(line)] = true;
            const double y = f.lineY(line);
            std::string label = lines_.labelOf(n);
            // Half of the label's box width, which addCentred makes the text width plus 2.
            const double half = textWidth(label, kFretStyle) / 2 + 1;
            if (n.GraceNote) {
                // Small and just before its note.
                std::string grace = lines_.graceLabelOf(n);
                const double gw = textWidth(grace, kGraceStyle) + 2;
                // The grace box's right edge falls at x − half − 1, one unit left of the main
                // label's box.
                addCentred(out, std::move(grace), x - half - 1 - gw / 2, y, pal_.grace, kGraceStyle,
                           &pal_.background);
            }
            // The erase box hides the string line behind the fret number.
            addCentred(out, std::move(label), x, y, pal_.fretText, kFretStyle, &pal_.background);
        }
    }
}

void StaffBuilder::addBends(const song::MeasureData& m, const Frame& f, DrawList& out) const
{
    const MeasurePiece& p = *f.piece;
    const double row = layout_.rows().bend;
    if (row < 0)
        return;
    for (int b = p.firstBeat; b < p.endBeat; ++b) {
        const double x = layout_.beat(p.measure, b).x;
        std::string amount;
        double amountX = 0;
        for (const auto& n : m.Beats[static_cast<std::size_t>(b)].Notes) {
            const int line = lines_.lineOf(n);
            if (line == 0 || !n.Bend || n.Bend->Points.empty())
                continue;
            const double y = f.lineY(line);
            // The bend starts 2 units right of the fret label and ends 7 further right, at the
            // arrow tip in the bend row.
            const double s0 = x + textWidth(lines_.labelOf(n), kFretStyle) / 2 + 2;
            const double tipX = s0 + 7;
            const double tipY = f.row(row) + 13;
            auto px = [&](double r) { return s0 + r * (tipX - s0); };
            // 1 − (1 − r)² rises steeply at first and then levels out, so the curve leaves the
            // note steeply and meets the tip nearly flat; r = 0.5 already covers three quarters of
            // the height.
            auto py = [&](double r) {
                return (y - 3) + (tipY - (y - 3)) * (1 - (1 - r) * (1 - r));
            };
            for (int s = 0; s < kCurveSegments; ++s) {
                const double r0 = static_cast<double>(s) / kCurveSegments;
                const double r1 = static_cast<double>(s + 1) / kCurveSegments;
                addLine(out, px(r0), py(r0), px(r1), py(r1), pal_.bend, 1.5);
            }
            // Two short strokes below the tip form the arrowhead.
            addLine(out, tipX - 3, tipY + 4, tipX, tipY, pal_.bend, 1.5);
            addLine(out, tipX + 3, tipY + 4, tipX, tipY, pal_.bend, 1.5);
            // A released bend gets a line back down from the tip to 6 above the string line.
            if (bendReleases(*n.Bend))
                addLine(out, tipX, tipY, tipX + 9, y - 6, pal_.bend, 1.5);
            // The text kept for each beat is the longest one, and the first of equal length.
            const std::string text = bendAmountText(*n.Bend);
            // One amount per beat: the highest of its bent notes.
            if (text.size() > amount.size() || amount.empty()) {
                amount = text;
                amountX = tipX;
            }
        }
        if (!amount.empty())
            addCentred(out, amount, amountX, f.row(row) + 6, pal_.bend, kMarkStyle, nullptr);
    }
}

void StaffBuilder::addConnectors(const song::MeasureData& m, const Frame& f, DrawList& out) const
{
    const MeasurePiece& p = *f.piece;
    for (int b = p.firstBeat; b < p.endBeat; ++b) {
        const double x = layout_.beat(p.measure, b).x;
        const double cellRight = layout_.beat(p.measure, b).right;
        for (const auto& n : m.Beats[static_cast<std::size_t>(b)].Notes) {
            const int line = lines_.lineOf(n);
            // Only notes with a slide or the start of a tie need a connector.
            if (line == 0 || (n.SlideType == 0 && !n.TieOrigin))
                continue;
            const double y = f.lineY(line);
            const double right = x + textWidth(lines_.labelOf(n), kFretStyle) / 2 + 2;
            const double left = x - textWidth(lines_.labelOf(n), kFretStyle) / 2 - 2;
            const song::NoteData* target = nullptr;
            const int next = nextBeatOnLine(m, b, p.endBeat, line, lines_, &target);
            // With no later note on the line in this piece, the connector runs 10 past the label
            // but stays 2 inside the cell.
            double end = std::min(right + 10, cellRight - 2);
            if (next >= 0) {
                const double nx = layout_.beat(p.measure, next).x;
                // Otherwise it stops 2 units before the target's label.
                end = nx - textWidth(lines_.labelOf(*target), kFretStyle) / 2 - 2;
            }
            switch (n.SlideType) {
            // Types 3 and 4 are short strokes ending at the label's left side, rising and falling
            // into it. Types 5 and 6 start at its right side, falling and rising away.
            case 3:
                addLine(out, left - 8, y + 4, left, y - 1, pal_.slide, 1.5);
                break;
            case 4:
                addLine(out, left - 8, y - 4, left, y + 1, pal_.slide, 1.5);
                break;
            case 5:
                addLine(out, right, y - 1, right + 8, y + 4, pal_.slide, 1.5);
                break;
            case 6:
                addLine(out, right, y + 1, right + 8, y - 4, pal_.slide, 1.5);
                break;
            case 1:
            // Runs up to the next note on the line. It falls only when that note's fret is lower,
            // so with no target it rises.
            case 2: {
                // Rising to a higher fret, falling to a lower one.
                const bool down = target && target->Fret < n.Fret;
                addLine(out, right, down ? y - 3 : y + 3, end, down ? y + 3 : y - 3, pal_.slide,
                        1.5);
                break;
            }
            default:
                break;
            }
            // A tie needs at least 4 units. Its arc starts at y − 4 and peaks 5 higher at its
            // middle, where 20 r (1 − r) is 5.
            if (n.TieOrigin && end - right >= 4) {
                const double w = end - right;
                auto px = [&](double r) { return right + r * w; };
                auto py = [&](double r) { return y - 4 - 20 * r * (1 - r); };
                for (int k = 0; k < kCurveSegments; ++k) {
                    const double r0 = static_cast<double>(k) / kCurveSegments;
                    const double r1 = static_cast<double>(k + 1) / kCurveSegments;
                    addLine(out, px(r0), py(r0), px(r1), py(r1), pal_.legato, 1.5);
                }
            }
        }
    }
}

void StaffBuilder::addRest(const NoteValue& v, double x, double r, DrawList& out) const
{
    const Color c = pal_.fretText;
    // Whole and half rests are blocks at slightly different heights in the rhythm row.
    switch (v.base) {
    case 1:
        addRect(out, x - 4, r + 8, 8, 3, c);
        break;
    case 2:
        addRect(out, x - 4, r + 10, 8, 3, c);
        break;
    case 4:
        addLine(out, x - 2, r + 3, x + 2, r + 8, c, 1.5);
        addLine(out, x + 2, r + 8, x - 2, r + 13, c, 2);
        addLine(out, x - 2, r + 13, x + 2, r + 18, c, 1.5);
        addLine(out, x + 2, r + 18, x - 1, r + 21, c, 1.5);
        break;
    default: {
        // Eighth and shorter rests have one slanted stem that grows 4 units per flag, with a dot
        // and a short stroke for each flag. A sixteenth has 2 flags and a stem down to r + 16.
        const int flags = beamCount(v);
        addLine(out, x + 3, r + 3, x - 1, r + 8 + 4 * flags, c, 1.2);
        for (int k = 0; k < flags; ++k) {
            const double y = r + 3 + 4 * k;
            out.emplace_back(CircleItem{x - 4, y, 3.5, 3.5, c});
            addLine(out, x - 2, y + 3, x + 3 - 0.25 * (4 * k), y + 1, c, 1);
        }
        break;
    }
    }
    for (int d = 0; d < v.dots; ++d)
        out.emplace_back(CircleItem{x + 5 + 4 * d, r + 9, 2.5, 2.5, c});
}

void StaffBuilder::addRhythm(const song::MeasureData& m, const Frame& f, DrawList& out) const
{
    const MeasurePiece& p = *f.piece;
    const double r = f.row(layout_.rows().rhythm);
    const double bottom = r + kStemLength;
    const Color c = pal_.fretText;
    // Sized to the whole measure so beat indices work directly; only this piece's beats are
    // filled.
    std::vector<NoteValue> values(m.Beats.size());
    for (int b = p.firstBeat; b < p.endBeat; ++b)
        values[static_cast<std::size_t>(b)] =
            noteValueOf(m.Beats[static_cast<std::size_t>(b)].Duration);
    auto xOf = [&](int b) { return layout_.beat(p.measure, b).x; };

    // Which beats a beam joins: groups of the time signature's beat, cut where the piece ends.
    std::vector<int> groupOf(m.Beats.size(), -1);
    // Groups are clipped to this piece. A clipped run of one beat is dropped, and that beat gets
    // flags.
    std::vector<BeatRun> groups;
    for (const auto& g : beamGroups(m.Beats, m.Numerator, m.Denominator)) {
        const int first = std::max(g.first, p.firstBeat);
        const int last = std::min(g.last, p.endBeat - 1);
        if (last > first) {
            for (int b = first; b <= last; ++b)
                groupOf[static_cast<std::size_t>(b)] = static_cast<int>(groups.size());
            groups.push_back({first, last, 0});
        }
    }

    for (int b = p.firstBeat; b < p.endBeat; ++b) {
        const auto& beat = m.Beats[static_cast<std::size_t>(b)];
        const NoteValue& v = values[static_cast<std::size_t>(b)];
        const double x = xOf(b);
        if (beat.Notes.empty()) {
            addRest(v, x, r, out);
            continue;
        }
        // A whole note has no stem, and a half note's stem starts 11 lower than the others.
        if (v.base >= 2)
            addLine(out, x, v.base == 2 ? r + 11 : r, x, bottom, c, 1);
        for (int d = 0; d < v.dots; ++d)
            out.emplace_back(CircleItem{x + 3 + 4 * d, bottom - 4, 2.5, 2.5, c});
        const int beams = beamCount(v);
        // Beats outside a beam group draw their beams as flags: slanted strokes stacked upward by
        // kBeamStep.
        if (groupOf[static_cast<std::size_t>(b)] < 0) {
            for (int k = 0; k < beams; ++k) {
                const double y = bottom - kBeamStep * k;
                addLine(out, x, y, x + 7, y - 7, c, 1.5);
            }
        }
    }
    for (const BeatRun& g : groups) {
        // The first beam joins the whole group. Levels 2 to 4 are drawn only between neighbours
        // that both have that many beams.
        addLine(out, xOf(g.first), bottom, xOf(g.last), bottom, c, 3);
        for (int level = 2; level <= 4; ++level) {
            const double y = bottom - kBeamStep * (level - 1);
            for (int b = g.first; b <= g.last; ++b) {
                if (beamCount(values[static_cast<std::size_t>(b)]) < level)
                    continue;
                const bool nextToo =
                    b < g.last && beamCount(values[static_cast<std::size_t>(b + 1)]) >= level;
                const bool prevToo =
                    b > g.first && beamCount(values[static_cast<std::size_t>(b - 1)]) >= level;
                // A note with a level that neither neighbour shares gets a 7-unit stub, pointing
                // left unless it is the first of the group.
                if (nextToo)
                    addLine(out, xOf(b), y, xOf(b + 1), y, c, 3);
                else if (!prevToo)
                    // A lone shorter note gets a stub pointing into its group.
                    addLine(out, xOf(b), y, b > g.first ? xOf(b) - 7 : xOf(b) + 7, y, c, 3);
            }
        }
    }
    for (const auto& t : tupletGroups(m.Beats, m.Numerator, m.Denominator)) {
        // A tuplet broken by a piece boundary gets no bracket on either part.
        if (t.first < p.firstBeat || t.last >= p.endBeat)
            continue;
        const double x0 = xOf(t.first) - 3;
        const double x1 = xOf(t.last) + 3;
        // The bracket lies 31 below the row top, 9 under the beams, with 3-unit end hooks rising
        // toward the stems.
        const double y = r + 31;
        addLine(out, x0, y - 3, x0, y, c, 1);
        addLine(out, x0, y, x1, y, c, 1);
        addLine(out, x1, y - 3, x1, y, c, 1);
        addCentred(out, std::to_string(t.number), (x0 + x1) / 2, y, c, kTupletStyle,
                   &pal_.background);
    }
}

void StaffBuilder::addClosingBar(const song::MeasureData& m, const Frame& f, DrawList& out) const
{
    const MeasurePiece& p = *f.piece;
    if (!p.closes)
        return;
    const double bottom = f.v + f.t;
    // A measure without a closing repeat ends with one thin bar. With one, it ends with dots, a
    // thick bar 3 inside and a thin bar at the edge.
    if (m.RepeatClose < 1) {
        addLine(out, p.x1, f.v, p.x1, bottom, pal_.barLine, 1.5);
        return;
    }
    addRepeatDots(p.x1 - 10, f.v, out);
    addLine(out, p.x1 - 3, f.v, p.x1 - 3, bottom, pal_.barLine, 3.5);
    addLine(out, p.x1, f.v, p.x1, bottom, pal_.barLine, 1.5);
}

DrawList rebuild(const TabStaffFields& fields, double width)
{
    DrawList out;
    // An empty track gives an empty list, and no layout is made.
    if (fields.Measures.empty())
        return out;
    const StaffLines lines = linesOf(fields);
    const StaffLayout layout(fields.Measures, lines, width, optionsOf(fields));
    const StaffBuilder builder(fields, lines, layout);
    // Each system's header goes in before its pieces, so the pieces paint over the staff lines.
    for (int s = 0; s < layout.numSystems(); ++s) {
        builder.addSystemHeader(s, out);
        const auto& sys = layout.systems()[static_cast<std::size_t>(s)];
        for (int id = sys.firstPiece; id < sys.endPiece; ++id)
            builder.addPiece(id, out);
    }
    return out;
}

} // namespace corvanta::view
