#pragma once

#include "plugin/neck_diagram_config.h"
#include "view/draw_list.h"

#include <cstdint>

namespace corvanta::view {

// The smallest size a neck diagram asks for, and the size it is drawn at before its first
// layout.
inline constexpr double kNeckMinWidth = 200;
inline constexpr double kNeckMinHeight = 175;

// The theme colours a neck diagram is drawn with.
struct NeckDiagramTheme
{
    Color foreground; // lines, the starting fret and the muted marks
    Color primary;    // dots without a readable colour of their own
};

// Where the six strings and the six fret lines of a diagram of a given size lie. Strings run
// upright from the top line down to the last fret line; string 6 is leftmost.
struct NeckGeometry
{
    static constexpr double kLeft = 30;
    static constexpr double kRight = 10;
    static constexpr double kTop = 14;
    static constexpr double kBottom = 12;

    double width = kNeckMinWidth;
    double height = kNeckMinHeight;
    double stringSpacing = 0;
    double fretSpacing = 0;
    double dotRadius = 0;

    // For a widget of that size; a widget not laid out yet (below 1 pixel) counts as the
    // minimum size.
    static NeckGeometry forSize(double width, double height);

    double stringX(std::int64_t string) const
    {
        return kLeft + static_cast<double>(6 - string) * stringSpacing;
    }
    // Line 0 is the top line (the nut at the first fret), line 5 the last fret line.
    double fretLineY(int line) const { return kTop + line * fretSpacing; }
    double right() const { return width - kRight; }
    double bottom() const { return fretLineY(5); }
};

// The drawing objects of a diagram showing `config` in a widget of the given size, in drawing
// order: starting fret, muted marks, top line, fret lines, strings, then each shown dot with
// its label. Dots off the five shown frets or off the six strings are left out.
DrawList buildNeckDiagram(const plugin::NeckDiagramConfig& config, double width, double height,
                          const NeckDiagramTheme& theme);

} // namespace corvanta::view
