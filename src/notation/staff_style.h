#pragma once

#include "notation/smufl.h"
#include "view/draw_list.h"

#include <string>

namespace corvanta::notation {

// Where a five-line staff stands and how it is inked. Staff positions count half spaces
// above the bottom line (0 the bottom line, 8 the top line).
struct StaffStyle
{
    // y of the top line, in drawing units.
    double top = 0;
    // The staff space: from one line to the next, in drawing units.
    double space = 8;
    view::Color ink;
    // The font family the glyph items name: the music font as registered.
    std::string family = std::string(kMusicFontFamily);

    double y(int position) const { return top + (8 - position) * space / 2; }
    double middle() const { return y(4); }
    double bottom() const { return y(0); }
    // The font's em for glyphs drawn at `scale`.
    double em(double scale = 1) const { return kStaffSpacesPerEm * space * scale; }
};

// A glyph with its origin at (x, y), at `scale` times the staff's size. Its box is the ink
// box from the font's metadata.
view::GlyphItem glyphItem(Glyph g, double x, double y, double scale, const StaffStyle& st);

// The ink box of a glyph with its origin at (x, y), at `scale` times a staff space `space`.
view::Bounds glyphBox(Glyph g, double x, double y, double scale, double space);

// A glyph's advance width in drawing units.
double glyphAdvance(Glyph g, double scale, double space);

} // namespace corvanta::notation
