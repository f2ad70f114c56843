/*
 * Lays out a tab staff by its content. The constructor sizes the left margin from the widest line
 * name, then computeRows picks the rows above the staff that any measure uses and stacks them into
 * one system height shared by all systems. placeMeasures then measures each beat's needs, breaks
 * measures greedily into systems, cutting a measure between beats when it is wider than a system,
 * justifies the systems and flattens beat places into arrays indexed per measure. computeRows must
 * run first, because placeMeasures uses rows_.height for the system tops; the query methods only
 * read the arrays both leave behind.
 */
#include "view/staff_layout.h"

#include "view/beat_annotation.h"
#include "view/draw_list.h"
#include "view/rhythm.h"
#include "view/staff_texts.h"

#include <algorithm>
#include <cmath>

namespace corvanta::view {

namespace {

// Heights of the rows above the staff.
constexpr double kEndingRow = 16;
constexpr double kDirectionRow = 17;
constexpr double kChordRow = 17;
constexpr double kNumberRow = 15;
constexpr double kMarkRow = 14;
constexpr double kTechniqueRow = 14;
constexpr double kVibratoRow = 10;
constexpr double kKeyRow = 15;
constexpr double kMaxChordRoom = 90;
// From the last row to the first line: fret labels reach 7.2 above their line.
constexpr double kAboveLines = 10;
constexpr double kBelowLines = 14;
// The rhythm area: stems, beams and flags, then the tuplet row.
constexpr double kRhythmGap = 10;
constexpr double kRhythmHeight = 38;

// Room between a bar line and the first beat, and after the last.
constexpr double kMeasureLead = 6;
constexpr double kMeasureTail = 4;
constexpr double kRepeatRoom = 14;
constexpr double kMinCell = 16;
// Width of a quarter note when its labels need less; other values scale with a power of
// their length below one, so a whole note is about twice as wide as a quarter and a
// thirty-second about half as wide.
constexpr double kQuarterWidth = 34;
// Width is 34·(ticks/quarter)^0.5, so a half note gets 34·1.414 ≈ 48 and an eighth 34·0.707 ≈ 24,
// before labels may widen them.
constexpr double kDurationPower = 0.5;

// Room a beat asks for, split at its x so labels can reach further on one side than the other;
// cell may exceed left + right when the note's duration asks for more.
struct BeatNeeds
{
    double left = 0;  // from the cell's left edge to x
    double right = 0; // from x to the cell's right edge
    double cell = 0;  // the natural cell width
};

// Starts at half the minimum cell on each side, widens left and right for the widest note label
// and its grace label, slides, bends and legato, then for harmonic marks, the marks row and the
// chord name; the cell is the larger of that sum and the duration width.
BeatNeeds needsOf(const song::MeasureData& m, std::size_t index, const StaffLines& lines,
                  LayoutOptions options)
{
    const song::BeatData& b = m.Beats[index];
    BeatNeeds need;
    need.left = kMinCell / 2;
    need.right = kMinCell / 2;
    for (const auto& n : b.Notes) {
        // Notes for which lineOf returns 0 reserve no room here.
        if (lines.lineOf(n) == 0)
            continue;
        // A label 14 wide gives half 8, so left 10 and right 11 before any grace label, slide or
        // bend is added.
        const double half = textWidth(lines.labelOf(n), kFretStyle) / 2 + 1;
        double left = half + 2;
        double right = half + 3;
        if (n.GraceNote)
            left += textWidth(lines.graceLabelOf(n), kGraceStyle) + 3;
        // Slide types 3 and 4 take room on the left of the label; every other nonzero type takes
        // it on the right.
        if (n.SlideType == 3 || n.SlideType == 4)
            left += 9;
        if (n.SlideType != 0 && n.SlideType != 3 && n.SlideType != 4)
            right += 9;
        if (n.Bend && !n.Bend->Points.empty()) {
            const double amount = textWidth(bendAmountText(*n.Bend), kMarkStyle);
            // The bend keeps at least 10 for half its amount text: an amount 12 wide gives half +
            // 8 + 10 + 3, one 30 wide gives half + 8 + 15 + 3.
            right = std::max(right, half + 8 + std::max(amount / 2, 10.0) + 3);
        }
        if (n.HammerOn || n.PullOff)
            right = std::max(right, half + 6);
        need.left = std::max(need.left, left);
        need.right = std::max(need.right, right);
    }
    // Harmonic marks stand centred over the beat.
    const std::string harmonics = lines.harmonicMarksOf(b);
    if (!harmonics.empty()) {
        const double half = textWidth(harmonics, kMarkStyle) / 2 + 1;
        need.left = std::max(need.left, half);
        need.right = std::max(need.right, half);
    }
    // Texts in the rows above start 3 left of x.
    bool trill = false;
    // After the call, marks ends in "tr" for a trill, and room for the wave and its gaps is added
    // after the text instead of a plain 2.
    const std::string marks = drawnMarkText(b, trill);
    if (!marks.empty())
        need.right = std::max(need.right, textWidth(marks, kMarkStyle) - 3 +
                                              (trill ? 1 + kMinTrillWave + 3 : 2));
    // A long chord name gets a fair share of room, not all it asks for: what does not fit is
    // cut short where it is drawn.
    const std::string chord = beatChordText(m, index);
    // A chord name 120 wide is counted as 90, so the beat asks for 89 on the right.
    if (!chord.empty())
        need.right =
            std::max(need.right, std::min(textWidth(chord, kChordStyle), kMaxChordRoom) - 1);
    const double natural = need.left + need.right;
    double byDuration =
        kQuarterWidth * std::pow(static_cast<double>(song::effectiveDuration(b.Duration)) /
                                     static_cast<double>(song::kTicksPerQuarter),
                                 kDurationPower);
    // With the rhythm area shown, a beat without notes keeps at least 20 for duration.
    if (options.showRhythm && b.Notes.empty())
        byDuration = std::max(byDuration, 20.0);
    // The duration width is capped at four quarters (136), so a very long note cannot widen its
    // cell beyond that, while labels still can.
    need.cell = std::max(natural, std::min(byDuration, 4 * kQuarterWidth));
    return need;
}

// Spans start with their text over the first beat; that beat must hold the text.
void widenForSpans(const song::MeasureData& m, const char* text, const NoteTest& test,
                   std::vector<BeatNeeds>& needs)
{
    for (const auto& span : findSpanAnnotations(m.Beats, test, text)) {
        auto& n = needs[static_cast<std::size_t>(span.beatIdx)];
        n.right = std::max(n.right, textWidth(text, kMarkStyle) - 1);
        n.cell = std::max(n.cell, n.left + n.right);
    }
}

struct TimeSignature
{
    std::int64_t num = 0;
    std::int64_t den = 0;

    bool operator==(const TimeSignature&) const = default;
};

// A numerator or denominator below 1 counts as 4, so 0/0 compares equal to 4/4 and does not by
// itself show a new time signature.
TimeSignature timeSignatureOf(const song::MeasureData& m)
{
    return {m.Numerator < 1 ? 4 : m.Numerator, m.Denominator < 1 ? 4 : m.Denominator};
}

} // namespace

double textWidth(std::string_view text, TextStyle style)
{
    return estimatedTextWidth(text, style.size, style.bold, style.monospace);
}

// The last character of a trailing "tr~" is dropped so only "tr" is drawn, and `trill` is set so
// the caller draws the wave.
std::string drawnMarkText(const song::BeatData& b, bool& trill)
{
    std::string marks = beatMarkText(b);
    trill = marks.size() >= 3 && marks.compare(marks.size() - 3, 3, "tr~") == 0;
    if (trill)
        marks.pop_back();
    return marks;
}

// Grows a prefix one UTF-8 character at a time while prefix plus ellipsis fits, keeping the last
// fitting candidate; text that fits whole is returned unchanged.
std::string elided(const std::string& text, double room, TextStyle style)
{
    if (textWidth(text, style) <= room)
        return text;
    static const std::string kEllipsis = "\u2026";
    // Cut between characters, never inside a multi-byte one.
    std::size_t i = 0;
    std::string fitted;
    while (i < text.size()) {
        std::size_t next = i + 1;
        // Bytes whose top two bits are 10 are continuation bytes and stay with the character
        // before them.
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        const std::string candidate = text.substr(0, next) + kEllipsis;
        if (textWidth(candidate, style) > room)
            break;
        fitted = candidate;
        i = next;
    }
    return fitted;
}

// The margin holds the widest line name with 4 before and 6 after, e.g. a name 30 wide gives 40;
// lines_ is at least 1 so linesSpan is never negative.
StaffLayout::StaffLayout(std::span<const song::MeasureData> measures, const StaffLines& lines,
                         double width, LayoutOptions options)
    : width_(std::max(width, kMinDrawWidth)), lines_(std::max(1, lines.count()))
{
    double widest = 0;
    for (const auto& name : lines.names)
        widest = std::max(widest, textWidth(name, kLineNameStyle));
    leftMargin_ = std::max(kMinLeftMargin, 4 + widest + 6);
    computeRows(measures, lines, options);
    placeMeasures(measures, lines, options);
}

void StaffLayout::computeRows(std::span<const song::MeasureData> measures, const StaffLines& lines,
                              LayoutOptions options)
{
    bool key = false;
    // The key row is used only when some measure after the first changes to a non-empty key; the
    // first measure's key never counts.
    for (std::size_t i = 1; i < measures.size(); ++i)
        key = key || (measures[i].Key != measures[i - 1].Key && !measures[i].Key.empty());
    bool ending = false, direction = false, chord = false, marks = false, palmMute = false,
         letRing = false, harmonic = false, vibrato = false, bend = false, technique = false;
    for (const auto& m : measures) {
        ending = ending || m.RepeatAlternative > 0;
        direction = direction || !directionText(m).empty();
        chord = chord || !m.Chord.empty();
        for (std::size_t i = 0; i < m.Beats.size(); ++i) {
            const auto& b = m.Beats[i];
            chord = chord || !b.Chord.empty();
            marks = marks || !beatMarkText(b).empty();
            harmonic = harmonic || !lines.harmonicMarksOf(b).empty();
            vibrato = vibrato || lines.hasVibrato(b);
            for (const auto& n : b.Notes) {
                if (lines.lineOf(n) == 0)
                    continue;
                palmMute = palmMute || n.PalmMute;
                letRing = letRing || n.LetRing;
                bend = bend || (n.Bend && !n.Bend->Points.empty());
                technique = technique || n.AccentuatedNote || n.HeavyAccentuatedNote ||
                            n.HammerOn || n.PullOff || n.Staccato;
            }
        }
    }
    double y = 0;
    // Hands out rows top-down in call order; an unused row gets -1 and y does not move, so the
    // order of the calls below is the order of the rows on the page.
    auto take = [&](bool used, double height) {
        if (!used)
            return -1.0;
        const double top = y;
        y += height;
        return top;
    };
    rows_.ending = take(ending, kEndingRow);
    rows_.direction = take(direction, kDirectionRow);
    rows_.key = take(key, kKeyRow);
    rows_.chord = take(chord, kChordRow);
    // The number row is always present, so every system has at least one row above the lines.
    rows_.number = take(true, kNumberRow);
    rows_.marks = take(marks, kMarkRow);
    rows_.palmMute = take(palmMute, kMarkRow);
    rows_.letRing = take(letRing, kMarkRow);
    rows_.harmonic = take(harmonic, kMarkRow);
    rows_.vibrato = take(vibrato, kVibratoRow);
    rows_.bend = take(bend, kMarkRow);
    rows_.technique = take(technique, kTechniqueRow);
    // The time signature's two digits stand on the middle of the lines; on a staff of one or two
    // lines (a drum part with one kit piece) they reach beyond the lines, so the rows above and
    // below make room for them.
    const double reach = std::max(0.0, textHeight(kTimeSignatureStyle) - linesSpan() / 2);
    rows_.firstLine = y + std::max(kAboveLines, reach);
    const double last = rows_.firstLine + linesSpan();
    if (options.showRhythm) {
        rows_.rhythm = last + std::max(kRhythmGap, reach);
        rows_.height = rows_.rhythm + kRhythmHeight;
    } else {
        rows_.height = last + std::max(kBelowLines, reach);
    }
}

void StaffLayout::placeMeasures(std::span<const song::MeasureData> measures,
                                const StaffLines& lines, LayoutOptions options)
{
    // Room one system offers to measure content, between the left margin and the right margin.
    const double available = width_ - leftMargin_ - kRightMargin;
    // Both prefix arrays start with 0 and each measure appends its end, so numMeasures is their
    // size minus one.
    measureBeatStart_.assign(1, 0);
    measurePieceStart_.assign(1, 0);

    // Natural widths first: every beat's needs, every measure's lead and tail.
    struct Planned
    {
        std::vector<BeatNeeds> needs;
        double lead = kMeasureLead;
        double tail = kMeasureTail;
        double minWidth = 0;
        bool timeSignature = false;
        std::string keyChange;
    };
    std::vector<Planned> plan(measures.size());
    TimeSignature previous{};
    for (std::size_t i = 0; i < measures.size(); ++i) {
        const auto& m = measures[i];
        Planned& p = plan[i];
        p.needs.reserve(m.Beats.size());
        for (std::size_t b = 0; b < m.Beats.size(); ++b)
            p.needs.push_back(needsOf(m, b, lines, options));
        widenForSpans(
            m, "P.M.", [](const song::NoteData& n) { return n.PalmMute; }, p.needs);
        widenForSpans(
            m, "let ring", [](const song::NoteData& n) { return n.LetRing; }, p.needs);
        const TimeSignature ts = timeSignatureOf(m);
        // The time signature is shown on the first measure and wherever its defaulted value
        // differs from the previous measure's.
        p.timeSignature = i == 0 || !(ts == previous);
        previous = ts;
        if (m.RepeatOpen)
            p.lead += kRepeatRoom;
        if (p.timeSignature) {
            const double digits = std::max(textWidth(std::to_string(ts.num), kTimeSignatureStyle),
                                           textWidth(std::to_string(ts.den), kTimeSignatureStyle));
            p.lead += digits + 8;
        }
        if (m.RepeatClose > 0)
            p.tail += kRepeatRoom;
        // Texts of the rows above stand inside the measure.
        const std::string count = repeatCountText(m.RepeatClose);
        double top = textWidth(std::to_string(m.Number), kMeasureNumberStyle) + 6;
        if (!count.empty())
            top += textWidth(count, kMeasureNumberStyle) + 6;
        if (m.RepeatAlternative > 0)
            top = std::max(top, textWidth(endingLabel(m.RepeatAlternative), kEndingStyle) + 10);
        const std::string direction = directionText(m);
        if (!direction.empty())
            top = std::max(top, textWidth(direction, kDirectionStyle) + 8);
        if (i > 0 && m.Key != measures[i - 1].Key && !m.Key.empty()) {
            p.keyChange = m.Key;
            top = std::max(top, textWidth(m.Key, kKeyStyle) + 8);
        }
        // A measure without beats still gets at least 40, so its bar lines stay apart.
        p.minWidth = std::max(top, m.Beats.empty() ? 40.0 : 0.0);
    }

    // Then greedy line breaking, measure by measure; a measure wider than a whole system
    // continues on the next one.
    struct Cell
    {
        int measure;
        int beat;
    };
    auto naturalWidth = [&](const Planned& p) {
        double w = p.lead + p.tail;
        for (const auto& n : p.needs)
            w += n.cell;
        return std::max(w, p.minWidth);
    };

    std::vector<std::vector<int>> systemPieces;
    std::vector<double> pieceWidths;
    double used = 0;
    auto newSystem = [&]() {
        systemPieces.emplace_back();
        used = 0;
    };
    newSystem();
    auto addPiece = [&](const MeasurePiece& piece, double w) {
        pieces_.push_back(piece);
        pieceWidths.push_back(w);
        systemPieces.back().push_back(static_cast<int>(pieces_.size()) - 1);
        used += w;
    };
    for (std::size_t i = 0; i < measures.size(); ++i) {
        const Planned& p = plan[i];
        const double w = naturalWidth(p);
        MeasurePiece piece;
        piece.measure = static_cast<int>(i);
        piece.endBeat = static_cast<int>(p.needs.size());
        piece.showsTimeSignature = p.timeSignature;
        piece.keyChange = p.keyChange;
        // A new system starts only when the current one already holds something, so a measure too
        // wide for any system still lands first on an empty system.
        if (used > 0 && used + w > available)
            newSystem();
        if (used == 0)
            piece.clef = kClefRoom;
        // A measure that fits, or that has fewer than two beats and cannot be cut, is added whole
        // even if it overflows the system.
        if (w + piece.clef <= available || p.needs.size() < 2) {
            addPiece(piece, w + piece.clef);
            continue;
        }
        // Too wide for any system: cut it between beats.
        std::size_t b = 0;
        while (b < p.needs.size()) {
            MeasurePiece part = piece;
            part.firstBeat = static_cast<int>(b);
            part.opens = b == 0;
            if (!part.opens)
                part.keyChange.clear();
            // Every part after the first opens a system of its own.
            part.clef = kClefRoom;
            // Only the opening part pays the measure's full lead (repeat sign, time signature);
            // later parts use the plain lead.
            double pw = (part.opens ? p.lead : kMeasureLead) + part.clef;
            std::size_t e = b;
            while (e < p.needs.size()) {
                const double tail = e + 1 == p.needs.size() ? p.tail : 0;
                // The e > b test lets at least one beat into every part, so the loop always
                // advances even when one beat alone is wider than a system.
                if (e > b && pw + p.needs[e].cell + tail > available)
                    break;
                pw += p.needs[e].cell;
                ++e;
            }
            part.endBeat = static_cast<int>(e);
            part.closes = e == p.needs.size();
            part.showsTimeSignature = part.opens && p.timeSignature;
            if (part.closes)
                pw += p.tail;
            // Every part after the first finds the system non-empty and so starts a new one.
            if (used > 0)
                newSystem();
            addPiece(part, pw);
            b = e;
        }
    }

    // Justify every full system; a short last system keeps its natural widths.
    beats_.clear();
    beatPiece_.clear();
    std::vector<std::vector<BeatPlace>> places(measures.size());
    for (std::size_t i = 0; i < measures.size(); ++i)
        places[i].resize(measures[i].Beats.size());
    beatPiece_.resize(0);
    std::vector<std::vector<int>> beatPieces(measures.size());
    for (std::size_t i = 0; i < measures.size(); ++i)
        beatPieces[i].assign(measures[i].Beats.size(), 0);

    for (std::size_t s = 0; s < systemPieces.size(); ++s) {
        const auto& ids = systemPieces[s];
        double natural = 0;
        for (int id : ids)
            natural += pieceWidths[static_cast<std::size_t>(id)];
        const bool last = s + 1 == systemPieces.size();
        // Every system but the last is stretched to the available width; the last only when it is
        // over 70% full. With 600 available, a last system of 450 exceeds 420 and scales by about
        // 1.33, while one of 300 keeps scale 1. A system that overflows gets a scale below 1.
        const bool justify = !last || natural > 0.7 * available;
        const double scale = justify && natural > 0 ? available / natural : 1.0;
        StaffSystem sys;
        // A system can be empty only when there are no measures; it then gets an empty range at
        // the end of pieces_.
        sys.firstPiece = ids.empty() ? static_cast<int>(pieces_.size()) : ids.front();
        sys.endPiece = ids.empty() ? sys.firstPiece : ids.back() + 1;
        double x = leftMargin_;
        for (int id : ids) {
            MeasurePiece& piece = pieces_[static_cast<std::size_t>(id)];
            const Planned& p = plan[static_cast<std::size_t>(piece.measure)];
            piece.system = static_cast<int>(s);
            piece.x0 = x;
            const double w = pieceWidths[static_cast<std::size_t>(id)] * scale;
            piece.x1 = x + w;
            // The fixed parts keep their width; the beats share what is left.
            const double lead = (piece.opens ? p.lead : kMeasureLead) + piece.clef;
            const double tail = piece.closes ? p.tail : 0;
            double cells = 0;
            for (int b = piece.firstBeat; b < piece.endBeat; ++b)
                cells += p.needs[static_cast<std::size_t>(b)].cell;
            const double room = std::max(0.0, w - lead - tail);
            // k spreads the scaled room over the cells in proportion, e.g. room 120 over cells of
            // 40 and 20 gives 80 and 40; x stays n.left from the cell's left edge, unscaled.
            const double k = cells > 0 ? room / cells : 1.0;
            double cx = x + lead;
            for (int b = piece.firstBeat; b < piece.endBeat; ++b) {
                const BeatNeeds& n = p.needs[static_cast<std::size_t>(b)];
                BeatPlace& place =
                    places[static_cast<std::size_t>(piece.measure)][static_cast<std::size_t>(b)];
                place.left = cx;
                place.right = cx + n.cell * k;
                place.x = cx + n.left;
                beatPieces[static_cast<std::size_t>(piece.measure)][static_cast<std::size_t>(b)] =
                    id;
                cx = place.right;
            }
            x = piece.x1;
        }
        // A justified system's lines run to the right margin; a short last system's end at its
        // last bar line.
        sys.right = justify ? width_ - kRightMargin : x;
        systems_.push_back(sys);
    }
    // Without measures the one empty system is dropped, so numSystems and totalHeight give 0.
    if (measures.empty())
        systems_.clear();

    // Beat places are flattened in measure order, and each measure's end is appended after it.
    for (std::size_t i = 0; i < measures.size(); ++i) {
        beats_.insert(beats_.end(), places[i].begin(), places[i].end());
        beatPiece_.insert(beatPiece_.end(), beatPieces[i].begin(), beatPieces[i].end());
        measureBeatStart_.push_back(beats_.size());
    }
    // Pieces were created in measure order, so each measure's pieces are grouped here in
    // left-to-right order.
    std::vector<std::vector<int>> byMeasure(measures.size());
    for (std::size_t id = 0; id < pieces_.size(); ++id)
        byMeasure[static_cast<std::size_t>(pieces_[id].measure)].push_back(static_cast<int>(id));
    for (const auto& ids : byMeasure) {
        measurePieces_.insert(measurePieces_.end(), ids.begin(), ids.end());
        measurePieceStart_.push_back(measurePieces_.size());
    }
    for (std::size_t s = 0; s < systems_.size(); ++s)
        systems_[s].top = static_cast<double>(s) * (rows_.height + kSystemGap);
}

double StaffLayout::systemTop(int system) const
{
    // Same value as the top stored on each system: 150 high rows put system 2 at 2·(150 + 28) =
    // 356.
    return system * (rows_.height + kSystemGap);
}

double StaffLayout::totalHeight() const
{
    // Three systems of height 150 give 3·150 + 2·28 = 506.
    const int n = numSystems();
    if (n == 0)
        return 0;
    return n * rows_.height + kSystemGap * (n - 1);
}

std::span<const int> StaffLayout::piecesOf(int measure) const
{
    // A measure outside the shown range has no pieces.
    if (measure < 0 || measure >= numMeasures())
        return {};
    const auto m = static_cast<std::size_t>(measure);
    return std::span<const int>(measurePieces_)
        .subspan(measurePieceStart_[m], measurePieceStart_[m + 1] - measurePieceStart_[m]);
}

int StaffLayout::pieceOfBeat(int measure, int beat) const
{
    const auto m = static_cast<std::size_t>(measure);
    const std::size_t count = measureBeatStart_[m + 1] - measureBeatStart_[m];
    // A beat index outside the measure falls back to its first piece; the measure itself must be
    // in range, since its first piece is read.
    if (beat < 0 || static_cast<std::size_t>(beat) >= count)
        return piecesOf(measure).front();
    return beatPiece_[measureBeatStart_[m] + static_cast<std::size_t>(beat)];
}

const BeatPlace& StaffLayout::beat(int measure, int beat) const
{
    // No bounds checks: measure and beat must both be in range.
    return beats_[measureBeatStart_[static_cast<std::size_t>(measure)] +
                  static_cast<std::size_t>(beat)];
}

int StaffLayout::systemOf(int measure) const
{
    // A measure cut over several systems reports the system of its first piece.
    return pieces_[static_cast<std::size_t>(piecesOf(measure).front())].system;
}

BeatHit StaffLayout::beatAt(double x, double y) const
{
    // Finds the system whose full height holds y, then the first piece whose span holds x;
    // adjacent pieces share an edge, so x on a bar line goes to the left piece.
    for (int s = 0; s < numSystems(); ++s) {
        const double top = systemTop(s);
        if (!(y >= top && y <= top + rows_.height))
            continue;
        const StaffSystem& sys = systems_[static_cast<std::size_t>(s)];
        for (int id = sys.firstPiece; id < sys.endPiece; ++id) {
            const MeasurePiece& p = pieces_[static_cast<std::size_t>(id)];
            // Written so that a NaN coordinate matches nothing.
            if (!(x >= p.x0 && x <= p.x1))
                continue;
            if (p.firstBeat >= p.endBeat)
                return {};
            // The last beat whose cell starts at or before x wins, so x left of the first cell
            // still picks the first beat.
            int found = p.firstBeat;
            for (int b = p.firstBeat; b < p.endBeat; ++b) {
                if (x >= beat(p.measure, b).left)
                    found = b;
            }
            return {p.measure, found, true};
        }
    }
    return {};
}

} // namespace corvanta::view
