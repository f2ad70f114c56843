#pragma once

#include "song/song.h"
#include "view/staff_lines.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace corvanta::view {

// Constants of the staff, in widget units (y grows downwards).
inline constexpr double kLineSpacing = 18;
inline constexpr double kSystemGap = 28;
inline constexpr double kMinLeftMargin = 30;
inline constexpr double kRightMargin = 8;
inline constexpr double kMinDrawWidth = 400;
inline constexpr double kEmptyHeight = 40;

// Text styles every part of the staff agrees on, so that the room the layout reserves is the
// room the drawing uses.
struct TextStyle
{
    double size;
    bool bold;
    bool monospace;
};

inline constexpr TextStyle kLineNameStyle{11, true, true};
inline constexpr TextStyle kMeasureNumberStyle{10, false, false};
inline constexpr TextStyle kEndingStyle{9, true, false};
inline constexpr TextStyle kChordStyle{11, true, false};
inline constexpr TextStyle kDirectionStyle{11, true, false};
inline constexpr TextStyle kTimeSignatureStyle{14, true, true};
inline constexpr TextStyle kMarkStyle{9, false, true};
inline constexpr TextStyle kGraceStyle{9, false, true};
inline constexpr TextStyle kFretStyle{12, false, true};
inline constexpr TextStyle kAccentStyle{10, true, false};
inline constexpr TextStyle kLegatoStyle{9, false, true};
inline constexpr TextStyle kTupletStyle{9, false, true};
inline constexpr TextStyle kKeyStyle{10, true, false};
inline constexpr TextStyle kClefStyle{13, true, false};
inline constexpr TextStyle kSmallClefStyle{7, true, false};
// Room the clef takes at the start of every system.
inline constexpr double kClefRoom = 22;

double textWidth(std::string_view text, TextStyle style);

// The text of a beat's marks row as the staff writes it. A trill ends in "tr", and `trill`
// tells the caller to draw its wave after the text, at least kMinTrillWave long.
std::string drawnMarkText(const song::BeatData& b, bool& trill);
inline constexpr double kMinTrillWave = 10;

// `text` cut to fit `room` at the given style, ending in "…" when it had to be shortened;
// empty when not even the first character fits with it.
std::string elided(const std::string& text, double room, TextStyle style);
inline double textHeight(TextStyle style)
{
    return 1.2 * style.size;
}

// What the layout may show besides the tab itself.
struct LayoutOptions
{
    // Stems, beams, flags, dots, tuplets and rests under the tab.
    bool showRhythm = true;

    bool operator==(const LayoutOptions&) const = default;
};

// The rows of a system, as offsets from its top. A row the staff never uses is -1 and takes
// no room; every system of one staff has the same rows, so they all have the same height.
struct StaffRows
{
    double ending = -1;    // alternative-ending brackets and their passes
    double direction = -1; // Segno, Coda, D.S. al Coda ...
    double key = -1;       // key changes
    double chord = -1;     // chord names over their beats
    double number = 0;     // measure numbers and repeat counts
    double marks = -1;     // pick strokes, slaps, trills, fades, whammy bar
    double palmMute = -1;  // P.M. spans
    double letRing = -1;   // let-ring spans
    double harmonic = -1;  // harmonic marks (A.H., P.H. ...) over their beats
    double vibrato = -1;   // vibrato waves over their beats
    double bend = -1;      // bend amounts
    double technique = -1; // accents, staccato dots, hammer-on and pull-off letters
    double firstLine = 0;  // the first staff line
    double rhythm = -1;    // top of the rhythm area below the last line
    double height = 0;     // the whole system
};

// Where one beat lies: its cell from left to right, and x, the centre of its labels and stem.
struct BeatPlace
{
    double left = 0;
    double right = 0;
    double x = 0;
};

// A run of a measure's beats drawn on one system. A measure is one piece unless it is too wide
// for a whole system, when its beats continue on the next system.
struct MeasurePiece
{
    int measure = 0;
    int firstBeat = 0;
    int endBeat = 0; // one past the last beat
    int system = 0;
    double x0 = 0;      // left bar line
    double x1 = 0;      // right bar line (or where the continuation breaks)
    bool opens = true;  // holds the measure's start: its number, repeat sign, time signature
    bool closes = true; // holds its end: the closing bar line
    bool showsTimeSignature = false;
    // The key change written over the measure's start ("G major"); empty when none.
    std::string keyChange;
    // Room at the start of the piece for the clef, when the piece opens its system.
    double clef = 0;
    // Where the measure's own content starts: after the clef.
    double start() const { return x0 + clef; }
};

struct StaffSystem
{
    double top = 0;
    int firstPiece = 0;
    int endPiece = 0;
    // x where the staff lines end: the page edge, or the last bar line of a short last system.
    double right = 0;
};

// A beat found under a point: measure index into the shown measures and beat index.
struct BeatHit
{
    int measure = -1;
    int beat = -1;
    bool found = false;

    bool operator==(const BeatHit&) const = default;
};

// The layout of a staff by its content: every beat gets the room its labels and marks need,
// more for longer notes, and systems break where the width is full and are justified to it.
class StaffLayout
{
public:
    // `width` is the widget's width; the layout uses at least the minimum drawing width.
    StaffLayout(std::span<const song::MeasureData> measures, const StaffLines& lines, double width,
                LayoutOptions options = {});

    double width() const { return width_; }
    double leftMargin() const { return leftMargin_; }
    const StaffRows& rows() const { return rows_; }
    int numLines() const { return lines_; }
    double linesSpan() const { return kLineSpacing * (lines_ - 1); }
    int numMeasures() const { return static_cast<int>(measureBeatStart_.size()) - 1; }

    const std::vector<StaffSystem>& systems() const { return systems_; }
    const std::vector<MeasurePiece>& pieces() const { return pieces_; }
    int numSystems() const { return static_cast<int>(systems_.size()); }
    double systemHeight() const { return rows_.height; }
    double systemTop(int system) const;
    double firstLine(int system) const { return systemTop(system) + rows_.firstLine; }
    // Systems stacked with a gap between them, none after the last; 0 without measures.
    double totalHeight() const;

    // Pieces of a measure, in order (one unless the measure continues on the next system).
    std::span<const int> piecesOf(int measure) const;
    // The piece that holds a beat (the measure's first piece for a measure without beats).
    int pieceOfBeat(int measure, int beat) const;
    const BeatPlace& beat(int measure, int beat) const;
    int systemOf(int measure) const;

    // The beat under (x, y). The whole system height counts; space before a measure's first
    // beat belongs to it and space after the last beat to the last; a measure without beats
    // yields nothing.
    BeatHit beatAt(double x, double y) const;

private:
    void computeRows(std::span<const song::MeasureData> measures, const StaffLines& lines,
                     LayoutOptions options);
    void placeMeasures(std::span<const song::MeasureData> measures, const StaffLines& lines,
                       LayoutOptions options);

    double width_;
    double leftMargin_ = kMinLeftMargin;
    int lines_;
    StaffRows rows_;
    std::vector<StaffSystem> systems_;
    std::vector<MeasurePiece> pieces_;
    std::vector<BeatPlace> beats_;
    std::vector<int> beatPiece_;
    // Index into beats_ of each measure's first beat, and one past the end.
    std::vector<std::size_t> measureBeatStart_;
    // Indices into pieces_, grouped by measure.
    std::vector<int> measurePieces_;
    std::vector<std::size_t> measurePieceStart_;
};

} // namespace corvanta::view
