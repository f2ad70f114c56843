/*
 * Checks the sign engravers against fixed staves: key signature accidentals and their positions,
 * including naturals that cancel a previous key, time signature digits, clef glyphs and the five
 * staff lines. Each engrave function appends items to a DrawList and returns the width it took.
 * The tests read the glyph items back in drawing order and check that this width covers the last
 * glyph and equals the matching width function. Positions count staff steps up from the bottom
 * line, and st.y turns one into a pixel y.
 */
#include "notation/signs.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace corvanta::notation {
namespace {

using G = Glyph;

// A top of 50 and a space of 10 pixels keep the expected pixel values round.
StaffStyle testStaff()
{
    StaffStyle st;
    st.top = 50;
    st.space = 10;
    return st;
}

// Keeps only glyphs, in drawing order, so tests can index them left to right past any lines.
std::vector<view::GlyphItem> glyphsOf(const view::DrawList& list)
{
    std::vector<view::GlyphItem> out;
    for (const auto& item : list) {
        if (const auto* g = std::get_if<view::GlyphItem>(&item))
            out.push_back(*g);
    }
    return out;
}

TEST(KeySignature, AccidentalsInTheirWrittenOrderAndPlaces)
{
    struct Case
    {
        const char* what;
        Key key;
        Clef clef;
        std::optional<Key> previous;
        std::vector<KeyGlyph> want;
    };
    // Treble positions: 8 is F on the top line, 5 the C space, and 9 the G just above the staff.
    const KeyGlyph fSharp{G::accidentalSharp, 8}, cSharp{G::accidentalSharp, 5};
    const KeyGlyph gSharp{G::accidentalSharp, 9};
    // With a previous key, naturals for the accidentals it drops come first, then the new key's
    // own. Moving to more of the same kind redraws the new key with no naturals. In the bass clef
    // the same letters sit two steps lower, with F# at 6.
    const std::vector<Case> cases = {
        {"C major", {0, false}, Clef::Treble8vb, {}, {}},
        {"G major", {1, false}, Clef::Treble8vb, {}, {fSharp}},
        {"E major",
         {4, false},
         Clef::Treble,
         {},
         {fSharp, cSharp, gSharp, {G::accidentalSharp, 6}}},
        {"C# major",
         {7, false},
         Clef::Treble8vb,
         {},
         {fSharp,
          cSharp,
          gSharp,
          {G::accidentalSharp, 6},
          {G::accidentalSharp, 3},
          {G::accidentalSharp, 7},
          {G::accidentalSharp, 4}}},
        {"Eb major",
         {-3, false},
         Clef::Treble8vb,
         {},
         {{G::accidentalFlat, 4}, {G::accidentalFlat, 7}, {G::accidentalFlat, 3}}},
        {"D major in the bass clef",
         {2, false},
         Clef::Bass8vb,
         {},
         {{G::accidentalSharp, 6}, {G::accidentalSharp, 3}}},
        {"Bb major in the bass clef",
         {-2, false},
         Clef::Bass8vb,
         {},
         {{G::accidentalFlat, 2}, {G::accidentalFlat, 5}}},
        {"no key on drums", {3, false}, Clef::Percussion, {}, {}},
        {"from sharps to flats cancels every sharp",
         {-1, false},
         Clef::Treble8vb,
         Key{2, false},
         {{G::accidentalNatural, 8}, {G::accidentalNatural, 5}, {G::accidentalFlat, 4}}},
        {"to fewer sharps cancels the last ones",
         {2, false},
         Clef::Treble8vb,
         Key{3, false},
         {{G::accidentalNatural, 9}, fSharp, cSharp}},
        {"to C cancels all",
         {0, false},
         Clef::Treble8vb,
         Key{-2, false},
         {{G::accidentalNatural, 4}, {G::accidentalNatural, 7}}},
        {"to more flats cancels nothing",
         {-2, false},
         Clef::Treble8vb,
         Key{-1, false},
         {{G::accidentalFlat, 4}, {G::accidentalFlat, 7}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keySignatureGlyphs(c.key, c.clef, c.previous), c.want) << c.what;
}

TEST(KeySignature, DrawnLeftToRightOnTheirPlaces)
{
    const StaffStyle st = testStaff();
    view::DrawList out;
    // Eb major at x = 20: flats on B, E and A, at positions 4, 7 and 3.
    const double width = engraveKeySignature({-3, false}, Clef::Treble8vb, {}, 20, st, out);
    const auto glyphs = glyphsOf(out);
    ASSERT_EQ(glyphs.size(), 3u);
    const std::vector<int> places = {4, 7, 3};
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        EXPECT_EQ(glyphs[i].glyph, metricsOf(G::accidentalFlat).codepoint);
        EXPECT_DOUBLE_EQ(glyphs[i].y, st.y(places[i]));
        if (i > 0) {
            // The 1e-9 allows for rounding when a glyph starts exactly where the one before ends.
            EXPECT_GE(glyphs[i].box.left, glyphs[i - 1].box.right - 1e-9);
        }
    }
    EXPECT_GE(20 + width, glyphs.back().box.right);
    EXPECT_DOUBLE_EQ(width, keySignatureWidth({-3, false}, Clef::Treble8vb, {}, st.space));
    out.clear();
    // No accidentals: nothing is drawn and no width is taken.
    EXPECT_EQ(engraveKeySignature({0, false}, Clef::Treble8vb, {}, 20, st, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(TimeSignature, DigitsOfEachNumber)
{
    EXPECT_EQ(timeSignatureDigits(4), (std::vector<Glyph>{G::timeSig4}));
    EXPECT_EQ(timeSignatureDigits(12), (std::vector<Glyph>{G::timeSig1, G::timeSig2}));
    EXPECT_EQ(timeSignatureDigits(105),
              (std::vector<Glyph>{G::timeSig1, G::timeSig0, G::timeSig5}));
    // A count of 0 comes out as the glyph for 4.
    EXPECT_EQ(timeSignatureDigits(0), (std::vector<Glyph>{G::timeSig4}));
}

TEST(TimeSignature, NumeratorOverDenominatorCentredOnEachOther)
{
    const StaffStyle st = testStaff();
    view::DrawList out;
    // 12/8 at x = 30: the digits 1 and 2 on the fourth line (position 6), the 8 on the second
    // (position 2).
    const double width = engraveTimeSignature(12, 8, 30, st, out);
    const auto glyphs = glyphsOf(out);
    ASSERT_EQ(glyphs.size(), 3u);
    const auto& one = glyphs[0];
    const auto& two = glyphs[1];
    const auto& eight = glyphs[2];
    EXPECT_DOUBLE_EQ(one.y, st.y(6));
    EXPECT_DOUBLE_EQ(two.y, st.y(6));
    EXPECT_DOUBLE_EQ(eight.y, st.y(2));
    EXPECT_DOUBLE_EQ(one.x, 30);
    // The single 8 stands under the middle of the two digits above it.
    const double topMiddle = (one.x + two.x + glyphAdvance(G::timeSig2, 1, st.space)) / 2;
    // The span runs from the 1's x to the 2's x plus its advance, and centres are compared, not
    // left edges.
    EXPECT_NEAR(eight.x + glyphAdvance(G::timeSig8, 1, st.space) / 2, topMiddle, 1e-9);
    EXPECT_GE(30 + width, two.box.right);
    EXPECT_DOUBLE_EQ(width, timeSignatureWidth(12, 8, st.space));
}

TEST(Clef, EachClefStandsOnItsLine)
{
    struct Case
    {
        Clef clef;
        Glyph glyph;
        int position;
    };
    // The G clefs curl round position 2, the G line; the F clef sits on 6, the F line; the drum
    // clef sits on the middle line.
    const Case cases[] = {
        {Clef::Treble, G::gClef, 2},
        {Clef::Treble8vb, G::gClef8vb, 2},
        {Clef::Bass8vb, G::fClef8vb, 6},
        {Clef::Percussion, G::unpitchedPercussionClef1, 4},
    };
    const StaffStyle st = testStaff();
    for (const Case& c : cases) {
        view::DrawList out;
        const double width = engraveClef(c.clef, 12, st, out);
        const auto glyphs = glyphsOf(out);
        ASSERT_EQ(glyphs.size(), 1u);
        EXPECT_EQ(glyphs[0].glyph, metricsOf(c.glyph).codepoint);
        EXPECT_DOUBLE_EQ(glyphs[0].x, 12);
        EXPECT_DOUBLE_EQ(glyphs[0].y, st.y(c.position));
        // The size is one em, which is four staff spaces.
        EXPECT_DOUBLE_EQ(glyphs[0].size, 4 * st.space);
        EXPECT_GT(12 + width, glyphs[0].box.right);
    }
}

TEST(StaffLines, FiveLinesASpaceApart)
{
    const StaffStyle st = testStaff();
    view::DrawList out;
    engraveStaffLines(10, 200, st, out);
    // Exactly five LineItems and nothing else, drawn bottom line first, each one a space above the
    // last.
    ASSERT_EQ(out.size(), 5u);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto& l = std::get<view::LineItem>(out[i]);
        EXPECT_DOUBLE_EQ(l.y1, st.bottom() - static_cast<double>(i) * st.space);
        EXPECT_DOUBLE_EQ(l.y2, l.y1);
        EXPECT_DOUBLE_EQ(l.x1, 10);
        EXPECT_DOUBLE_EQ(l.x2, 200);
        // The thickness is given in spaces by the font's defaults and scaled to pixels.
        EXPECT_DOUBLE_EQ(l.width, engravingDefaults().staffLineThickness * st.space);
    }
}

} // namespace
} // namespace corvanta::notation
