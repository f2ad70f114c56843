// Paints a few hand-built measures of each kind of staff through the program's painter, with
// the built-in music font, into notation_sample.png in the test's build folder: guitar in a
// sharp key, bass in a flat key, drums; chords with seconds, ledger lines, beams, rests, two
// voices, ties, tuplets, grace notes and marks.
#include "notation/engrave.h"
#include "notation/signs.h"
#include "qt_app.h"
#include "view/draw_painter.h"
#include "view/music_font.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace corvanta::notation {
namespace {

// Pixels per staff space; each length below is counted in spaces and scaled by this.
constexpr double kSpace = 8;
constexpr double kPageWidth = 1000;
// Ticks in a whole note, so a quarter is 960 and an eighth 480, and every measure here fills one
// 4/4 bar of 3840 ticks.
constexpr double kTicksPerWhole = 3840;

// Each number goes into both pitch and drum, so the same helper serves pitched and percussion
// staves; an empty list gives a rest.
BeatIn beat(int base, std::vector<int> notes, int dots = 0)
{
    BeatIn b;
    b.base = base;
    b.dots = dots;
    for (int n : notes) {
        NoteIn in;
        in.pitch = n;
        in.drum = n;
        b.notes.push_back(in);
    }
    return b;
}

BeatIn rest(int base, int dots = 0)
{
    return beat(base, {}, dots);
}

// The base value, plus half of it for the first dot and half again for each further dot, then two
// thirds of that inside a tuplet of 3. A dotted eighth is 480 + 240 = 720, a triplet eighth 480 ×
// 2 / 3 = 320.
double ticksOf(const BeatIn& b, int tuplet)
{
    double t = kTicksPerWhole / b.base;
    double add = t / 2;
    for (int d = 0; d < b.dots; ++d, add /= 2)
        t += add;
    return tuplet == 3 ? t * 2 / 3 : t;
}

// Times and x positions from the order of the beats: x grows with time across the measure.
void place(VoiceIn& v, double x0, double x1)
{
    // Running time from the measure's start. Grace beats add nothing to it, so they share the time
    // of the beat that follows.
    double at = 0;
    for (std::size_t i = 0; i < v.beats.size(); ++i) {
        BeatIn& b = v.beats[i];
        int tuplet = 1;
        // Run indexes are inclusive beat numbers; where runs overlap, the last one covering the
        // beat sets the number.
        for (const Run& r : v.tuplets) {
            if (static_cast<int>(i) >= r.first && static_cast<int>(i) <= r.last)
                tuplet = r.number;
        }
        b.time = at;
        // Two and a half spaces of margin at each side. In a 200-pixel measure the inner 160
        // pixels span the whole note, so a beat at 960 ticks stands at x0 + 20 + 40.
        b.x = x0 + 2.5 * kSpace + (x1 - x0 - 5 * kSpace) * at / kTicksPerWhole;
        if (!b.grace)
            at += ticksOf(b, tuplet);
    }
    // A grace note stands just before the beat it leads into.
    for (std::size_t i = 0; i + 1 < v.beats.size(); ++i) {
        // A second pass, because the following beat's x must already be set.
        if (v.beats[i].grace)
            v.beats[i].x = v.beats[i + 1].x - 2.2 * kSpace;
    }
}

struct Staff
{
    Clef clef;
    Key key;
    std::vector<MeasureIn> measures;
};

Staff guitar()
{
    Staff s{Clef::Treble8vb, {2, false}, {}};
    MeasureIn m1;
    // Four eighths, then a chord of seconds and a rest: 4 × 480 + 960 + 960 = 3840 ticks.
    m1.voices.push_back({{beat(8, {40}), beat(8, {42}), beat(8, {43}), beat(8, {45}),
                          beat(4, {60, 62, 64}), rest(4)},
                         {{0, 3, 0}},
                         {}});
    MeasureIn m2;
    BeatIn staccato = beat(4, {66});
    staccato.staccato = true;
    BeatIn accent = beat(4, {67});
    accent.accent = true;
    m2.voices.push_back({{beat(2, {69}), staccato, accent}, {}, {}});
    // A second voice under the first: a dotted half of 2880 ticks and a quarter rest.
    m2.voices.push_back({{beat(2, {50}, 1), rest(4)}, {}, {}});
    MeasureIn m3;
    BeatIn tieFrom = beat(4, {57});
    tieFrom.notes[0].tieStart = true;
    BeatIn tieTo = beat(4, {57});
    tieTo.notes[0].tieEnd = true;
    // Dotted eighth 720, sixteenth 240, the triplet eighths at beats 2 to 4 (3 × 320), then two
    // tied quarters: 3840 ticks.
    m3.voices.push_back({{beat(8, {61}, 1), beat(16, {62}), beat(8, {64}), beat(8, {66}),
                          beat(8, {67}), tieFrom, tieTo},
                         {{0, 1, 0}, {2, 4, 0}},
                         {{2, 4, 3}}});
    MeasureIn m4;
    // The grace eighth takes no time, so the half, four sixteenths and the quarter still sum to
    // 3840.
    BeatIn grace = beat(8, {62});
    grace.grace = true;
    BeatIn vibrato = beat(2, {64});
    vibrato.vibrato = true;
    BeatIn trill = beat(4, {61, 64});
    trill.trill = true;
    m4.voices.push_back(
        {{grace, vibrato, beat(16, {59}), beat(16, {57}), beat(16, {55}), beat(16, {54}), trill},
         {{2, 5, 0}},
         {}});
    s.measures = {m1, m2, m3, m4};
    return s;
}

Staff bass()
{
    Staff s{Clef::Bass8vb, {-2, false}, {}};
    MeasureIn m1;
    // 28 is the bass's open E, which sits below the staff.
    m1.voices.push_back({{beat(4, {28}), beat(4, {34}), beat(4, {41}), beat(4, {39})}, {}, {}});
    MeasureIn m2;
    m2.voices.push_back({{beat(8, {32}), beat(8, {32}), beat(8, {33}), beat(8, {34}), rest(2)},
                         {{0, 1, 0}, {2, 3, 0}},
                         {}});
    MeasureIn m3;
    m3.voices.push_back({{beat(2, {36}, 1), rest(4)}, {}, {}});
    MeasureIn m4;
    m4.voices.push_back({{rest(1)}, {}, {}});
    s.measures = {m1, m2, m3, m4};
    return s;
}

Staff drums()
{
    Staff s{Clef::Percussion, {}, {}};
    MeasureIn m1;
    m1.voices.push_back({{beat(8, {49}), beat(8, {42}), beat(8, {42}), beat(8, {42}), beat(8, {42}),
                          beat(8, {42}), beat(8, {46}), beat(8, {42})},
                         {{0, 1, 0}, {2, 3, 0}, {4, 5, 0}, {6, 7, 0}},
                         {}});
    m1.voices.push_back(
        {{beat(4, {36}), beat(4, {38}), beat(8, {36}), beat(8, {36}), beat(4, {38})},
         {{2, 3, 0}},
         {}});
    MeasureIn m2;
    m2.voices.push_back({{beat(4, {51}), beat(4, {51}), beat(4, {53}), beat(16, {50}),
                          beat(16, {48}), beat(16, {45}), beat(16, {41})},
                         {{3, 6, 0}},
                         {}});
    m2.voices.push_back({{beat(4, {36}), beat(4, {38}), beat(4, {36}), beat(4, {44})}, {}, {}});
    s.measures = {m1, m2};
    return s;
}

// Draws the staves one under the other: lines, clef, key, time, then the measures between bar
// lines. Returns the page's objects and its height.
view::DrawList page(double& height)
{
    view::DrawList out;
    const std::vector<Staff> staves = {guitar(), bass(), drums()};
    double top = 6 * kSpace;
    for (const Staff& staff : staves) {
        StaffStyle st;
        st.top = top;
        st.space = kSpace;
        st.ink = {0, 0, 0, 255};
        const double left = 10;
        engraveStaffLines(left, kPageWidth - 10, st, out);
        double x = left + kSpace;
        // Each engrave call returns the width it used, so clef, key and time stand side by side.
        x += engraveClef(staff.clef, x, st, out);
        x += engraveKeySignature(staff.key, staff.clef, {}, x, st, out);
        x += engraveTimeSignature(4, 4, x, st, out);
        const double width = (kPageWidth - 10 - x) / static_cast<double>(staff.measures.size());
        const double bar = engravingDefaults().thinBarlineThickness * kSpace;
        double bottom = st.bottom();
        for (std::size_t i = 0; i < staff.measures.size(); ++i) {
            // A copy, so clef, key, times and x can be set without touching the Staff.
            MeasureIn m = staff.measures[i];
            m.clef = staff.clef;
            m.key = staff.key;
            const double x0 = x + width * static_cast<double>(i);
            const double x1 = x0 + width;
            for (auto& v : m.voices)
                place(v, x0, x1);
            m.tieOutX = x1;
            // A measure can reach below the staff, so its lowest point decides where the next
            // staff starts.
            const Extent e = engraveMeasure(m, st, out);
            bottom = std::max(bottom, e.bottom);
            // A thin bar line at the measure's right edge; its thickness comes from the font's
            // defaults in spaces, scaled to pixels.
            out.emplace_back(view::LineItem{x1, st.top, x1, st.bottom(), st.ink, bar});
        }
        top = bottom + 8 * kSpace;
    }
    // The last staff's bottom plus its eight-space gap, leaving a margin at the foot of the image.
    height = top;
    return out;
}

TEST(SampleImage, PaintsEveryNoteheadWithTheMusicFont)
{
    // The noteheads are painted with the registered music font, so registering must come before
    // painting.
    ASSERT_TRUE(view::registerMusicFont().ok());
    double height = 0;
    const view::DrawList list = page(height);
    QImage image(static_cast<int>(kPageWidth), static_cast<int>(std::ceil(height)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // Scoped so the painter ends before the image is read and saved.
        QPainter painter(&image);
        view::paintDrawList(painter, list,
                            view::Bounds{0, 0, kPageWidth, static_cast<double>(image.height())});
    }
    const std::string path = std::string(CORVANTA_TEST_OUTPUT_DIR) + "/notation_sample.png";
    EXPECT_TRUE(image.save(QString::fromStdString(path)));

    // A black notehead is solid in its middle: ink there shows the glyph came from the music
    // font and stands where the metadata put it.
    int heads = 0;
    for (const auto& item : list) {
        const auto* g = std::get_if<view::GlyphItem>(&item);
        if (g == nullptr || g->glyph != metricsOf(Glyph::noteheadBlack).codepoint)
            continue;
        ++heads;
        // The centre of the notehead's box, rounded to a pixel; a gray value under 100 of 255
        // counts as ink.
        const int x = static_cast<int>(std::lround((g->box.left + g->box.right) / 2));
        const int y = static_cast<int>(std::lround((g->box.top + g->box.bottom) / 2));
        EXPECT_LT(qGray(image.pixel(x, y)), 100) << "notehead at " << x << "," << y;
    }
    // More than 20 black noteheads, so a check that matched none would not pass.
    EXPECT_GT(heads, 20);
}

} // namespace
} // namespace corvanta::notation
