#include "notation/signs.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace corvanta::notation {

namespace {

// Treble-clef positions of the accidentals of a signature, in the order they are written.
constexpr std::array<int, 7> kSharpPositions = {8, 5, 9, 6, 3, 7, 4}; // F C G D A E B
constexpr std::array<int, 7> kFlatPositions = {4, 7, 3, 6, 2, 5, 1};  // B E A D G C F
// Room after each sign of the staff's opening, in staff spaces.
constexpr double kSignGap = 0.5;

int clefShift(Clef clef)
{
    // The bass clef's lines hold the same letters two places lower.
    return clef == Clef::Bass8vb ? -2 : 0;
}

// Signed accidental count kept within the seven a signature can hold.
int clamped(Key k)
{
    return std::clamp(k.fifths, -7, 7);
}

double digitsWidth(const std::vector<Glyph>& digits, double space)
{
    double w = 0;
    for (Glyph g : digits)
        w += glyphAdvance(g, 1, space);
    return w;
}

} // namespace

void engraveStaffLines(double x0, double x1, const StaffStyle& st, view::DrawList& out)
{
    const double thickness = engravingDefaults().staffLineThickness * st.space;
    for (int position = 0; position <= 8; position += 2)
        out.emplace_back(view::LineItem{x0, st.y(position), x1, st.y(position), st.ink, thickness});
}

ClefSign clefSign(Clef clef)
{
    switch (clef) {
    case Clef::Treble:
        return {Glyph::gClef, 2};
    case Clef::Treble8vb:
        return {Glyph::gClef8vb, 2};
    case Clef::Bass8vb:
        return {Glyph::fClef8vb, 6};
    case Clef::Percussion:
        break;
    }
    return {Glyph::unpitchedPercussionClef1, 4};
}

double clefWidth(Clef clef, double space)
{
    return glyphAdvance(clefSign(clef).glyph, 1, space) + kSignGap * space;
}

double engraveClef(Clef clef, double x, const StaffStyle& st, view::DrawList& out)
{
    const ClefSign sign = clefSign(clef);
    out.emplace_back(glyphItem(sign.glyph, x, st.y(sign.position), 1, st));
    return clefWidth(clef, st.space);
}

std::vector<KeyGlyph> keySignatureGlyphs(Key key, Clef clef, std::optional<Key> previous)
{
    std::vector<KeyGlyph> out;
    if (clef == Clef::Percussion)
        return out;
    const int shift = clefShift(clef);
    const int n = clamped(key);
    if (previous) {
        const int p = clamped(*previous);
        // The old signature's accidentals the new one does not keep: all of them when it
        // changes between sharps and flats, else those past the new count.
        const bool sameKind = (p > 0 && n > 0) || (p < 0 && n < 0);
        const int kept = sameKind ? std::min(std::abs(n), std::abs(p)) : 0;
        const auto& places = p > 0 ? kSharpPositions : kFlatPositions;
        for (int i = kept; i < std::abs(p); ++i)
            out.push_back({Glyph::accidentalNatural, places[static_cast<std::size_t>(i)] + shift});
    }
    const auto& places = n > 0 ? kSharpPositions : kFlatPositions;
    const Glyph sign = n > 0 ? Glyph::accidentalSharp : Glyph::accidentalFlat;
    for (int i = 0; i < std::abs(n); ++i)
        out.push_back({sign, places[static_cast<std::size_t>(i)] + shift});
    return out;
}

double keySignatureWidth(Key key, Clef clef, std::optional<Key> previous, double space)
{
    const auto glyphs = keySignatureGlyphs(key, clef, previous);
    if (glyphs.empty())
        return 0;
    double w = 0;
    for (const KeyGlyph& k : glyphs)
        w += glyphAdvance(k.glyph, 1, space);
    return w + kSignGap * space;
}

double engraveKeySignature(Key key, Clef clef, std::optional<Key> previous, double x,
                           const StaffStyle& st, view::DrawList& out)
{
    const auto glyphs = keySignatureGlyphs(key, clef, previous);
    double at = x;
    for (const KeyGlyph& k : glyphs) {
        out.emplace_back(glyphItem(k.glyph, at, st.y(k.position), 1, st));
        at += glyphAdvance(k.glyph, 1, st.space);
    }
    return glyphs.empty() ? 0 : at - x + kSignGap * st.space;
}

std::vector<Glyph> timeSignatureDigits(int n)
{
    if (n < 1)
        n = 4;
    std::vector<Glyph> out;
    for (; n > 0; n /= 10)
        out.push_back(static_cast<Glyph>(static_cast<int>(Glyph::timeSig0) + n % 10));
    std::reverse(out.begin(), out.end());
    return out;
}

double timeSignatureWidth(int numerator, int denominator, double space)
{
    return std::max(digitsWidth(timeSignatureDigits(numerator), space),
                    digitsWidth(timeSignatureDigits(denominator), space)) +
           kSignGap * space;
}

double engraveTimeSignature(int numerator, int denominator, double x, const StaffStyle& st,
                            view::DrawList& out)
{
    const auto top = timeSignatureDigits(numerator);
    const auto bottom = timeSignatureDigits(denominator);
    const double wide = std::max(digitsWidth(top, st.space), digitsWidth(bottom, st.space));
    // Each number's digits are centred on their own middle line: the numerator on the upper
    // half of the staff, the denominator on the lower.
    for (const auto& [digits, position] : {std::pair{&top, 6}, std::pair{&bottom, 2}}) {
        double at = x + (wide - digitsWidth(*digits, st.space)) / 2;
        for (Glyph g : *digits) {
            out.emplace_back(glyphItem(g, at, st.y(position), 1, st));
            at += glyphAdvance(g, 1, st.space);
        }
    }
    return wide + kSignGap * st.space;
}

} // namespace corvanta::notation
