#include "view/staff_builder.h"

#include "view/beat_annotation.h"
#include "view/fret_label.h"

#include <algorithm>
#include <array>
#include <string>

namespace corvanta::view {

namespace {

struct TextStyle
{
    double size;
    bool bold;
    bool monospace;
};

constexpr TextStyle kStringNameStyle{11, true, true};
constexpr TextStyle kMeasureNumberStyle{10, false, false};
constexpr TextStyle kEndingStyle{9, true, false};
constexpr TextStyle kChordStyle{11, true, false};
constexpr TextStyle kTimeSignatureStyle{13, true, true};
constexpr TextStyle kAnnotationStyle{9, false, true};
constexpr TextStyle kGraceStyle{9, false, true};
constexpr TextStyle kFretStyle{12, false, true};
constexpr TextStyle kAccentStyle{10, true, false};
constexpr TextStyle kLegatoStyle{9, false, true};

constexpr std::array<const char*, 6> kDefaultNames = {"e", "B", "G", "D", "A", "E"};

// Curves are drawn as this many straight segments.
constexpr int kCurveSegments = 8;

void addText(DrawList& out, std::string text, double x, double y, Color c, TextStyle st)
{
    out.emplace_back(TextItem{std::move(text), x, y, c, st.size, st.bold, st.monospace});
}

void addLine(DrawList& out, double x1, double y1, double x2, double y2, Color c, double width)
{
    out.emplace_back(LineItem{x1, y1, x2, y2, c, width});
}

void addRect(DrawList& out, double x, double y, double w, double h, Color c)
{
    out.emplace_back(RectItem{x, y, w, h, c});
}

// Width estimates count UTF-8 bytes, never measured glyphs.
double bytes(const std::string& s)
{
    return static_cast<double>(s.size());
}

// Lowest ending number among the first eight bits; 0 when none of them is set.
int endingNumber(std::int64_t alternatives)
{
    for (int bit = 0; bit < 8; ++bit) {
        if (alternatives & (std::int64_t{1} << bit))
            return bit + 1;
    }
    return 0;
}

struct TimeSignature
{
    std::int64_t num = 0;
    std::int64_t den = 0;

    bool operator==(const TimeSignature&) const = default;
};

// A number that is not readable counts as 4.
TimeSignature timeSignatureOf(const song::MeasureData& m)
{
    return {m.Numerator < 1 ? 4 : m.Numerator, m.Denominator < 1 ? 4 : m.Denominator};
}

// First beat after `from` that has a note on `string`, or -1.
int nextBeatOnString(const song::MeasureData& m, std::size_t from, std::int64_t string)
{
    for (std::size_t i = from + 1; i < m.Beats.size(); ++i) {
        for (const auto& n : m.Beats[i].Notes) {
            if (n.String == string)
                return static_cast<int>(i);
        }
    }
    return -1;
}

bool hasNoteOn(const song::BeatData& beat, std::int64_t string)
{
    return std::any_of(beat.Notes.begin(), beat.Notes.end(),
                       [&](const song::NoteData& n) { return n.String == string; });
}

} // namespace

// Positions shared by every step of one measure.
struct StaffBuilder::MeasureFrame
{
    double u;  // system top
    double v;  // first string line
    double t;  // first to last string line
    double x0; // left edge
    double x1; // right edge
    double K;  // beat cell width
    bool firstInSystem;

    double anchor(std::size_t beat) const
    {
        return x0 + static_cast<double>(beat) * K + kBeatAnchor * K;
    }
    double stringY(std::int64_t s) const { return v + kStringSpacing * static_cast<double>(s - 1); }
};

StaffBuilder::StaffBuilder(const TabStaffFields& fields, double width)
    : fields_(fields), geo_(fields.Tuning.size(), fields.Measures.size()),
      width_(std::max(width, kMinDrawWidth)), pal_(staffPalette(fields.DarkMode))
{
}

void StaffBuilder::addRepeatDots(double x, double v, DrawList& out) const
{
    double y1 = v + 27;
    double y2 = v + 45;
    if (geo_.numStrings() < 4) {
        const double m = v + geo_.linesSpan() / 2;
        y1 = m - 7;
        y2 = m + 7;
    }
    out.emplace_back(CircleItem{x - 2.5, y1 - 2.5, 5, 5, pal_.barLine});
    out.emplace_back(CircleItem{x - 2.5, y2 - 2.5, 5, 5, pal_.barLine});
}

void StaffBuilder::addSystemHeader(int system, DrawList& out) const
{
    const double v = geo_.firstLine(system);
    const double t = geo_.linesSpan();
    const int strings = geo_.numStrings();
    for (int i = 1; i <= strings; ++i) {
        const double y = v + kStringSpacing * (i - 1);
        std::string name = fields_.Tuning.empty() ? kDefaultNames[static_cast<std::size_t>(i - 1)]
                                                  : fields_.Tuning[static_cast<std::size_t>(i - 1)];
        addRect(out, 1, y - 8, 28, 15, pal_.background);
        addText(out, std::move(name), 4, y - 8, pal_.stringName, kStringNameStyle);
    }
    for (int i = 1; i <= strings; ++i) {
        const double y = v + kStringSpacing * (i - 1);
        addLine(out, kLeftMargin, y, width_ - kRightMargin, y, pal_.stringLine, 1);
    }
    addLine(out, kLeftMargin, v, kLeftMargin, v + t, pal_.barLine, 2.5);
    const auto& first = fields_.Measures[static_cast<std::size_t>(geo_.firstMeasureOf(system))];
    if (first.RepeatOpen) {
        addLine(out, 33, v, 33, v + t, pal_.barLine, 3.5);
        addRepeatDots(43, v, out);
    }
}

void StaffBuilder::addMeasure(int measure, DrawList& out) const
{
    const auto& m = fields_.Measures[static_cast<std::size_t>(measure)];
    const int system = geo_.systemOf(measure);
    MeasureFrame f{};
    f.u = geo_.systemTop(system);
    f.v = geo_.firstLine(system);
    f.t = geo_.linesSpan();
    f.x0 = geo_.measureLeft(width_, measure);
    f.x1 = f.x0 + geo_.measureWidth(width_, system);
    f.K = m.Beats.empty() ? 0 : (f.x1 - f.x0) / static_cast<double>(m.Beats.size());
    f.firstInSystem = measure == geo_.firstMeasureOf(system);

    if (m.RepeatOpen && !f.firstInSystem) {
        addLine(out, f.x0, f.v, f.x0, f.v + f.t, pal_.barLine, 1.5);
        addLine(out, f.x0 + 2, f.v, f.x0 + 2, f.v + f.t, pal_.barLine, 3.5);
        addRepeatDots(f.x0 + 12, f.v, out);
    }
    addEnding(m, f, out);
    addMeasureNumber(m, f, out);
    addChordAndDirection(m, f, out);
    addTimeSignature(measure, f, out);
    if (!m.Beats.empty()) {
        addAnnotations(m, f, out);
        addHighlights(measure, f, out);
        addNotes(m, f, out);
        addSlides(m, f, out);
        addLegatoLetters(m, f, out);
        addTies(m, f, out);
    }
    addClosingBar(m, f, out);
}

void StaffBuilder::addEnding(const song::MeasureData& m, const MeasureFrame& f, DrawList& out) const
{
    if (m.RepeatAlternative <= 0)
        return;
    addLine(out, f.x0 + 1, f.u + 12, f.x1, f.u + 12, pal_.ending, 1.5);
    addLine(out, f.x0 + 1, f.u + 12, f.x0 + 1, f.u + 18, pal_.ending, 1.5);
    addText(out, std::to_string(endingNumber(m.RepeatAlternative)) + ".", f.x0 + 4, f.u + 2,
            pal_.ending, kEndingStyle);
}

void StaffBuilder::addMeasureNumber(const song::MeasureData& m, const MeasureFrame& f,
                                    DrawList& out) const
{
    std::string number = std::to_string(m.Number);
    addRect(out, f.x0 + 2, f.u + 32, 7 * bytes(number) + 6, 14, pal_.background);
    addText(out, std::move(number), f.x0 + 3, f.u + 32, pal_.secondaryText, kMeasureNumberStyle);
}

void StaffBuilder::addChordAndDirection(const song::MeasureData& m, const MeasureFrame& f,
                                        DrawList& out) const
{
    const double y = f.u + 46;
    double c = f.x0 + 3;
    if (!m.Chord.empty()) {
        const double box = 7.5 * bytes(m.Chord) + 6;
        addRect(out, c - 1, y, box, 14, pal_.background);
        addText(out, m.Chord, c, y, pal_.chord, kChordStyle);
        c += box + 2;
    }
    if (!m.Direction.empty()) {
        addRect(out, c - 1, y, 7.5 * bytes(m.Direction) + 6, 14, pal_.background);
        addText(out, m.Direction, c, y, pal_.direction, kChordStyle);
    }
}

void StaffBuilder::addTimeSignature(int measure, const MeasureFrame& f, DrawList& out) const
{
    // The signature carries across systems: it shows on the first measure of the staff and
    // wherever it changes, so the previous one is simply that of the measure before.
    const TimeSignature current =
        timeSignatureOf(fields_.Measures[static_cast<std::size_t>(measure)]);
    const TimeSignature previous =
        measure == 0 ? TimeSignature{}
                     : timeSignatureOf(fields_.Measures[static_cast<std::size_t>(measure - 1)]);
    if (current == previous)
        return;
    std::string num = std::to_string(current.num);
    std::string den = std::to_string(current.den);
    const double widest = std::max(bytes(num), bytes(den));
    addRect(out, f.x0 + 2, f.v + 0.1 * f.t - 1, 9 * widest + 4, 0.45 * f.t + 14, pal_.background);
    addText(out, std::move(num), f.x0 + 4, f.v + 0.1 * f.t, pal_.secondaryText,
            kTimeSignatureStyle);
    addText(out, std::move(den), f.x0 + 4, f.v + 0.55 * f.t, pal_.secondaryText,
            kTimeSignatureStyle);
}

void StaffBuilder::addAnnotations(const song::MeasureData& m, const MeasureFrame& f,
                                  DrawList& out) const
{
    for (auto& entry : collectBeatAnnotations(m.Beats)) {
        const double ax = f.anchor(static_cast<std::size_t>(entry.beatIdx));
        const double n = bytes(entry.text);
        addRect(out, ax - 1, f.u + 18, 4 + 7 * n, 12, pal_.background);
        addText(out, std::move(entry.text), ax, f.u + 18, pal_.annotation, kAnnotationStyle);
        if (entry.spanEnd >= 0 && entry.spanEnd > entry.beatIdx) {
            addLine(out, ax + 4 + 7 * n, f.u + 24,
                    f.anchor(static_cast<std::size_t>(entry.spanEnd)) + 7 * n, f.u + 24,
                    pal_.annotation, 1);
        }
    }
}

void StaffBuilder::addHighlights(int measure, const MeasureFrame& f, DrawList& out) const
{
    const int beats =
        static_cast<int>(fields_.Measures[static_cast<std::size_t>(measure)].Beats.size());
    auto cellRect = [&](int beat, Color c) {
        addRect(out, f.x0 + beat * f.K + 1, f.v - 2, f.K - 2, f.t + 4, c);
    };
    if (fields_.ActiveMeasure == measure && fields_.ActiveBeat >= 0 && fields_.ActiveBeat < beats)
        cellRect(fields_.ActiveBeat, pal_.activeBeat);
    if (fields_.SelectedMeasure == measure && fields_.SelectedBeat >= 0 &&
        fields_.SelectedBeat < beats) {
        cellRect(fields_.SelectedBeat, pal_.startPosition);
        // A small downward triangle just above the first string line.
        const double c = f.x0 + fields_.SelectedBeat * f.K + 0.5 * f.K;
        const double top = f.v - 8;
        const double tip = f.v - 2;
        addLine(out, c - 5, top, c + 5, top, pal_.startMarker, 2);
        addLine(out, c - 5, top, c, tip, pal_.startMarker, 2);
        addLine(out, c + 5, top, c, tip, pal_.startMarker, 2);
    }
}

void StaffBuilder::addNotes(const song::MeasureData& m, const MeasureFrame& f, DrawList& out) const
{
    for (std::size_t b = 0; b < m.Beats.size(); ++b) {
        for (const auto& n : m.Beats[b].Notes) {
            if (validString(n.String))
                addNote(n, f.anchor(b), f, out);
        }
    }
}

void StaffBuilder::addNote(const song::NoteData& n, double a, const MeasureFrame& f,
                           DrawList& out) const
{
    const double y = f.stringY(n.String);
    if (n.GraceNote) {
        std::string grace = "g" + std::to_string(n.GraceNote->Fret);
        const double g = 5 * bytes(grace);
        addRect(out, a - g - 3, y - 7, g + 2, 12, pal_.background);
        addText(out, std::move(grace), a - g - 2, y - 7, pal_.grace, kGraceStyle);
    }
    std::string label = fretLabel(n);
    const double lw = 7 * bytes(label) + 4;
    addRect(out, a - 3, y - 8, lw, 15, pal_.background);
    addText(out, std::move(label), a, y - 8, pal_.fretText, kFretStyle);

    if (n.HeavyAccentuatedNote)
        addText(out, "^", a, y - 20, pal_.accent, kAccentStyle);
    else if (n.AccentuatedNote)
        addText(out, ">", a, y - 20, pal_.accent, kAccentStyle);

    if (n.Bend && !n.Bend->Points.empty()) {
        const double s0 = a + lw;
        const double L = 0.6 * f.K;
        if (L > 4) {
            const double tipX = s0 + L;
            const double tipY = y - 21;
            addLine(out, tipX - 4, y - 17, tipX, tipY, pal_.bend, 1.5);
            addLine(out, tipX + 4, y - 17, tipX, tipY, pal_.bend, 1.5);
            auto px = [&](double r) { return s0 + r * L; };
            auto py = [&](double r) { return y - 9 - 12 * (1 - (1 - r) * (1 - r)); };
            for (int s = 0; s < kCurveSegments; ++s) {
                const double r0 = static_cast<double>(s) / kCurveSegments;
                const double r1 = static_cast<double>(s + 1) / kCurveSegments;
                addLine(out, px(r0), py(r0), px(r1), py(r1), pal_.bend, 1.5);
            }
        }
    }

    if (n.Trill) {
        // The zigzag sits in the annotation row, right of the trill's text.
        const double A = 0.55 * f.K - 21;
        if (A > 8) {
            auto zx = [&](int k) { return a + 25 + static_cast<double>(k) / kCurveSegments * A; };
            auto zy = [&](int k) { return f.u + (k % 2 == 0 ? 22.5 : 27.5); };
            for (int s = 0; s < kCurveSegments; ++s)
                addLine(out, zx(s), zy(s), zx(s + 1), zy(s + 1), pal_.annotation, 1);
        }
    }
}

void StaffBuilder::addSlides(const song::MeasureData& m, const MeasureFrame& f, DrawList& out) const
{
    for (std::size_t b = 0; b < m.Beats.size(); ++b) {
        const double a = f.anchor(b);
        for (const auto& n : m.Beats[b].Notes) {
            if (n.SlideType == 0 || !validString(n.String))
                continue;
            const double y = f.stringY(n.String);
            const double lw = 7 * bytes(fretLabel(n)) + 4;
            switch (n.SlideType) {
            case 3:
            case 4:
                addLine(out, a - 2 - 0.35 * f.K, n.SlideType == 3 ? y + 4 : y - 4, a - 2, y,
                        pal_.slide, 1.5);
                break;
            case 5:
            case 6:
                addLine(out, a + lw, y, a + lw + 0.35 * f.K, n.SlideType == 5 ? y + 4 : y - 4,
                        pal_.slide, 1.5);
                break;
            case 1:
            case 2: {
                const int next = nextBeatOnString(m, b, n.String);
                const double endX =
                    next >= 0 ? f.anchor(static_cast<std::size_t>(next)) - 2 : a + lw + 0.5 * f.K;
                // Always drawn rising: the line marks a slide, not its direction.
                addLine(out, a + lw, y + 2, endX, y - 2, pal_.slide, 1.5);
                break;
            }
            default:
                break;
            }
        }
    }
}

void StaffBuilder::addLegatoLetters(const song::MeasureData& m, const MeasureFrame& f,
                                    DrawList& out) const
{
    // The letter stands between this beat and the next, so nothing crosses a bar line.
    for (std::size_t b = 0; b + 1 < m.Beats.size(); ++b) {
        for (const auto& n : m.Beats[b].Notes) {
            if (!(n.HammerOn || n.PullOff) || !validString(n.String))
                continue;
            if (!hasNoteOn(m.Beats[b + 1], n.String))
                continue;
            const double x = (f.anchor(b) + f.anchor(b + 1)) / 2 - 3;
            addText(out, n.PullOff ? "p" : "h", x, f.stringY(n.String) - 18, pal_.legato,
                    kLegatoStyle);
        }
    }
}

void StaffBuilder::addTies(const song::MeasureData& m, const MeasureFrame& f, DrawList& out) const
{
    for (std::size_t b = 0; b < m.Beats.size(); ++b) {
        for (const auto& n : m.Beats[b].Notes) {
            if (!n.TieOrigin || !validString(n.String))
                continue;
            const double y = f.stringY(n.String);
            const double s = f.anchor(b) + 7 * bytes(fretLabel(n)) + 4;
            const int next = nextBeatOnString(m, b, n.String);
            const double e =
                next >= 0 ? f.anchor(static_cast<std::size_t>(next)) : f.anchor(b) + 0.8 * f.K;
            const double w = e - s;
            if (w < 4)
                continue;
            auto px = [&](double r) { return s + r * w; };
            auto py = [&](double r) { return y - 3 - 32 * r * (1 - r); };
            for (int k = 0; k < kCurveSegments; ++k) {
                const double r0 = static_cast<double>(k) / kCurveSegments;
                const double r1 = static_cast<double>(k + 1) / kCurveSegments;
                addLine(out, px(r0), py(r0), px(r1), py(r1), pal_.legato, 1.5);
            }
        }
    }
}

void StaffBuilder::addClosingBar(const song::MeasureData& m, const MeasureFrame& f,
                                 DrawList& out) const
{
    const double bottom = f.v + f.t;
    if (m.RepeatClose < 1) {
        addLine(out, f.x1, f.v, f.x1, bottom, pal_.barLine, 1.5);
        return;
    }
    // The repeat count itself is not shown.
    addRepeatDots(f.x1 - 10, f.v, out);
    addLine(out, f.x1 - 3, f.v, f.x1 - 3, bottom, pal_.barLine, 3.5);
    addLine(out, f.x1, f.v, f.x1, bottom, pal_.barLine, 1.5);
}

DrawList rebuild(const TabStaffFields& fields, double width)
{
    DrawList out;
    if (fields.Measures.empty())
        return out;
    const StaffBuilder builder(fields, width);
    const auto& geo = builder.geometry();
    for (int s = 0; s < geo.numSystems(); ++s) {
        builder.addSystemHeader(s, out);
        for (int j = 0; j < geo.measuresIn(s); ++j)
            builder.addMeasure(geo.firstMeasureOf(s) + j, out);
    }
    return out;
}

} // namespace corvanta::view
