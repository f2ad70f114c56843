#pragma once

#include "notation/pitch.h"
#include "notation/smufl.h"
#include "notation/staff_style.h"
#include "view/draw_list.h"

#include <optional>
#include <vector>

namespace corvanta::notation {

// The five lines of the staff from x0 to x1.
void engraveStaffLines(double x0, double x1, const StaffStyle& st, view::DrawList& out);

// The clef's glyph and the staff position its origin stands on (the G line for a G clef).
struct ClefSign
{
    Glyph glyph;
    int position;
};
ClefSign clefSign(Clef clef);

// Draws the clef with its left edge at x; returns the width it takes.
double engraveClef(Clef clef, double x, const StaffStyle& st, view::DrawList& out);
double clefWidth(Clef clef, double space);

// One accidental of a key signature.
struct KeyGlyph
{
    Glyph glyph;
    int position;

    bool operator==(const KeyGlyph&) const = default;
};

// The accidentals of a key signature, left to right, in the order sharps (F C G D A E B) and
// flats (B E A D G C F) are written. After a key change, naturals first cancel what the
// previous key had and the new one does not. A percussion staff has none.
std::vector<KeyGlyph> keySignatureGlyphs(Key key, Clef clef, std::optional<Key> previous = {});

// Draws the key signature from x; returns the width it takes (0 when it has no glyphs).
double engraveKeySignature(Key key, Clef clef, std::optional<Key> previous, double x,
                           const StaffStyle& st, view::DrawList& out);
double keySignatureWidth(Key key, Clef clef, std::optional<Key> previous, double space);

// The digits of a time signature's number, most significant first (a number below 1 reads 4).
std::vector<Glyph> timeSignatureDigits(int n);

// Draws a time signature from x, the numerator over the denominator, each centred on the
// wider of the two; returns the width it takes.
double engraveTimeSignature(int numerator, int denominator, double x, const StaffStyle& st,
                            view::DrawList& out);
double timeSignatureWidth(int numerator, int denominator, double space);

} // namespace corvanta::notation
