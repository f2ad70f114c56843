/*
 * Lays out one measure of notes and rests on a staff and appends its drawing items to a list.
 * Engraver::run fixes the order. Shapes are built from the measure's voices. Beams, stem
 * directions, carried accidentals, notehead columns, voice separation, accidental columns, stems
 * and beam lines are then computed into the shapes. Only after that are heads, stems, flags, dots,
 * beams, ties, articulations, tuplets and ornaments drawn. Each beat records the range of items it
 * drew, which rooms and tuplet placement read back. engraveMeasure draws into the caller's list;
 * beatRooms runs the same passes on a scratch list.
 */
#include "notation/engrave.h"

#include "notation/percussion.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <set>
#include <utility>

namespace corvanta::notation {

namespace {

// Distances in staff spaces.
constexpr double kGraceScale = 0.66;
// Unbeamed stem length in staff spaces, measured from the note nearest the tip; it is multiplied
// by the beat's scale, so grace stems are shorter.
constexpr double kStemLength = 3.5;
// Each flag past the second lengthens an unbeamed stem by this much.
constexpr double kExtraFlagLength = 0.75;
// The shortest free stem under a beam, and what each further beam adds to it.
constexpr double kMinBeamedStem = 2.75;
// A beam rises or falls at most this much from its first stem to its last.
constexpr double kMaxBeamRise = 1.0;
// Gaps in staff spaces: an accidental to the ink on its right, the heads to the first dot, dot to
// dot, a ghost head to its parentheses, and a tie end to its head.
constexpr double kAccidentalGap = 0.2;
constexpr double kDotGap = 0.3;
constexpr double kDotStep = 0.6;
constexpr double kParenthesisGap = 0.1;
constexpr double kTieGap = 0.15;
// The tuplet number keeps this far from the members' ink; a bracket's end hooks turn this far
// toward the notes.
constexpr double kTupletClearance = 0.5;
constexpr double kTupletHook = 0.6;
// Longest stub a lone shorter note gets on a secondary beam; a stub is also never longer than half
// the distance to its neighbour's stem.
constexpr double kBeamHook = 1.1;
// Space kept between the ornament row and the highest ink of the measure.
constexpr double kOrnamentClearance = 0.6;

// One notehead of a beat, with the horizontal and accidental choices the layout passes make for
// it.
struct Head
{
    // Index into the beat's notes; heads are re-sorted by position, so this leads back to the
    // NoteIn.
    int note = 0;
    // Staff position counted in lines and spaces upward: even numbers are lines, 0 the bottom
    // line, 4 the middle, 8 the top.
    int position = 0;
    Glyph glyph = Glyph::noteheadBlack;
    // The glyph's origin: its left edge.
    double left = 0;
    // Set on the far side of the stem from the other heads, so that a second does not overlap.
    bool displaced = false;
    bool ghost = false;
    // Alteration whose sign is drawn (see accidentalGlyph); empty when the head shows no
    // accidental.
    std::optional<int> accidental;
    // Left x of the accidental glyph, set by placeAccidentals.
    double accidentalX = 0;
    // What a tie must find again in the next beat: the pitch, or the drum.
    int identity = 0;
};

// Layout state of one beat, filled in pass by pass by run and read by the draw passes.
struct Shape
{
    const BeatIn* beat = nullptr;
    int voice = 0;
    // Position of the beat in its voice, used to find neighbours for ties and vibrato waves.
    int index = 0;
    // Grace beats use kGraceScale; head, stem and tie sizes are this times the staff space.
    double scale = 1;
    bool rest = false;
    // Notes of a half or shorter get a stem; whole notes and rests do not.
    bool stem = false;
    bool up = true;
    // Beams (or flags) the value has: 1 for an eighth.
    int flags = 0;
    // Index of the beam group it belongs to within its voice, or -1.
    int beam = -1;
    // Augmentation dots, at most three.
    int dots = 0;
    // Ascending by position.
    std::vector<Head> heads;
    // Width of the notehead the stem is placed by, in drawing units.
    double headWidth = 0;
    // Column, stem x, stem base (at the root head) and stem end (the tip, or the beam line for
    // beamed beats) are in drawing units.
    double column = 0; // left edge of the notehead column
    double stemX = 0;  // centre of the stem line
    double stemBase = 0;
    double stemEnd = 0;
    Glyph restGlyph = Glyph::restQuarter;
    // Staff position the rest glyph is drawn at; 4 is the middle line.
    int restPosition = 4;
    // Items of `out` that belong to this beat alone, [begin, end).
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Beats of one voice joined by one beam, in order; the indices point into that voice's shapes.
struct BeamGroup
{
    int voice = 0;
    std::vector<int> members; // beat indices
};

// Maps an alteration in semitones to its sign; 0 and any value beyond ±2 draw a natural.
Glyph accidentalGlyph(int alter)
{
    switch (alter) {
    case -2:
        return Glyph::accidentalDoubleFlat;
    case -1:
        return Glyph::accidentalFlat;
    case 1:
        return Glyph::accidentalSharp;
    case 2:
        return Glyph::accidentalDoubleSharp;
    default:
        return Glyph::accidentalNatural;
    }
}

// Picks a head by kind and note value (base 1 for whole, 2 for half, more for black heads);
// circle-X and diamond heads have one form for every value.
Glyph headGlyph(Notehead kind, int base)
{
    switch (kind) {
    case Notehead::X:
        return base <= 1 ? Glyph::noteheadXWhole
                         : (base == 2 ? Glyph::noteheadXHalf : Glyph::noteheadXBlack);
    case Notehead::CircleX:
        return Glyph::noteheadCircleX;
    case Notehead::Diamond:
        return Glyph::noteheadDiamondBlack;
    case Notehead::Normal:
        break;
    }
    return base <= 1 ? Glyph::noteheadWhole
                     : (base == 2 ? Glyph::noteheadHalf : Glyph::noteheadBlack);
}

// Values that are not a power of two from 1 to 64 fall to the ends: below 4 a whole rest,
// otherwise a 128th rest, so a base of 3 gives a whole rest.
Glyph restGlyph(int base)
{
    switch (base) {
    case 1:
        return Glyph::restWhole;
    case 2:
        return Glyph::restHalf;
    case 4:
        return Glyph::restQuarter;
    case 8:
        return Glyph::rest8th;
    case 16:
        return Glyph::rest16th;
    case 32:
        return Glyph::rest32nd;
    case 64:
        return Glyph::rest64th;
    default:
        return base < 4 ? Glyph::restWhole : Glyph::rest128th;
    }
}

// Takes the up and down forms of each flag as neighbours in the Glyph enumeration, eighth first: 3
// flags gives flag8thUp plus 4. Counts are clamped to 1..5.
Glyph flagGlyph(int flags, bool up)
{
    const int n = std::clamp(flags, 1, 5);
    return static_cast<Glyph>(static_cast<int>(up ? Glyph::flag8thUp : Glyph::flag8thDown) +
                              2 * (n - 1));
}

// Pitches outside MIDI's range are read at its ends, so a damaged note cannot ask for
// thousands of ledger lines.
int pitchOf(const NoteIn& n)
{
    // Used for spelling, staff position and tie identity alike, so all three agree for an
    // out-of-range pitch.
    return std::clamp(n.pitch, 0, 127);
}

// Counts halvings of the value past a quarter: 8 gives 1, 32 gives 3 (32, 16, 8), a quarter or
// longer gives 0.
int flagsOf(int base)
{
    int n = 0;
    for (int b = base; b > 4; b /= 2)
        ++n;
    return n;
}

// A stem points away from the note farthest from the middle line; at equal distances, down.
bool stemUpFor(int lowest, int highest)
{
    // Lowest 1 and highest 5: 3 below against 1 above, so up; lowest 2 and highest 6 tie at 2 and
    // point down.
    return 4 - lowest > highest - 4;
}

// Anchors come from the font metrics in staff spaces from the glyph's origin, and callers multiply
// by the scale. A missing anchor gives fallback for x and 0 for y.
double anchorX(Glyph g, Anchor a, double fallback)
{
    const auto& p = metricsOf(g).anchor(a);
    return p ? p->x : fallback;
}

double anchorY(Glyph g, Anchor a)
{
    const auto& p = metricsOf(g).anchor(a);
    return p ? p->y : 0;
}

// A line grows by half its width on every side, except a horizontal one, which keeps its ends
// exact; a polygon gives the bounds of its points; other items use boundsOf.
view::Bounds inkOf(const view::DrawItem& item)
{
    if (const auto* g = std::get_if<view::GlyphItem>(&item))
        return g->box;
    if (const auto* l = std::get_if<view::LineItem>(&item)) {
        const double h = l->width / 2;
        return {std::min(l->x1, l->x2) - (l->y1 == l->y2 ? 0 : h), std::min(l->y1, l->y2) - h,
                std::max(l->x1, l->x2) + (l->y1 == l->y2 ? 0 : h), std::max(l->y1, l->y2) + h};
    }
    if (const auto* p = std::get_if<view::PolygonItem>(&item)) {
        view::Bounds b{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                       std::numeric_limits<double>::lowest(),
                       std::numeric_limits<double>::lowest()};
        for (const auto& pt : p->points) {
            b.left = std::min(b.left, pt.x);
            b.top = std::min(b.top, pt.y);
            b.right = std::max(b.right, pt.x);
            b.bottom = std::max(b.bottom, pt.y);
        }
        return b;
    }
    return view::boundsOf(item);
}

bool overlaps(const view::Bounds& a, const view::Bounds& b)
{
    // Boxes that only touch do not overlap.
    constexpr double e = 1e-6;
    return a.left < b.right - e && b.left < a.right - e && a.top < b.bottom - e &&
           b.top < a.bottom - e;
}

// Holds references to the measure and style, so it must not outlive them; rooms reads item indices
// into the list that run filled.
class Engraver
{
public:
    Engraver(const MeasureIn& m, const StaffStyle& st) : m_(m), st_(st), sp_(st.space) {}

    Extent run(view::DrawList& out);
    std::vector<std::vector<BeatRoom>> rooms(const view::DrawList& out) const;

private:
    bool twoVoices() const;
    void buildShapes();
    void assignBeams();
    void chooseDirections();
    void carryAccidentals();
    void placeHeads(Shape& s);
    void separateVoices();
    void placeAccidentals();
    void placeStems();
    void fitBeams();

    void drawShape(Shape& s, view::DrawList& out);
    void drawBeams(view::DrawList& out);
    void drawTies(view::DrawList& out);
    void drawTie(double x0, double x1, double y, bool above, double scale, view::DrawList& out);
    void drawTuplets(view::DrawList& out);
    void drawArticulations(const Shape& s, view::DrawList& out);
    void drawOrnaments(std::size_t from, view::DrawList& out);

    double headRight(const Shape& s) const;
    double dotsRight(const Shape& s) const;
    bool tieAbove(const Shape& s, std::size_t head) const;
    const Shape* neighbour(int voice, int index, int step) const;
    double beamY(const BeamGroup& g, double x) const;

    const MeasureIn& m_;
    const StaffStyle& st_;
    // sp_ is the staff space, the unit that every distance constant is multiplied by.
    double sp_;
    // two_: at least two voices have beats, and then stems, rests, ties and articulations follow
    // the voice; drums_: percussion clef, and then heads are placed by drum.
    bool two_ = false;
    bool drums_ = false;
    // One row per voice of m_.voices and one Shape per beat, at the same indices.
    std::vector<std::vector<Shape>> shapes_;
    // Groups of all voices together; Shape::beam and lines_ use these indices.
    std::vector<BeamGroup> groups_;
    // Per group: the beam line through the outer edge of its first beam.
    std::vector<std::pair<double, double>> lines_; // y at the first stem, slope
};

// Counts voices that have beats, so three filled voices also take the two-voice layout, while an
// empty voice does not count.
bool Engraver::twoVoices() const
{
    int voices = 0;
    for (const auto& v : m_.voices)
        voices += v.beats.empty() ? 0 : 1;
    return voices >= 2;
}

Extent Engraver::run(view::DrawList& out)
{
    // Items before from belong to earlier measures; the extent and the ornament row look only at
    // items from here on.
    const std::size_t from = out.size();
    two_ = twoVoices();
    drums_ = m_.clef == Clef::Percussion;
    // Every layout pass runs before any drawing. Directions need the beam groups, heads need
    // directions, stems need head columns after voice separation, beam lines need stem x, and
    // placeAccidentals needs the accidentals carried before it.
    buildShapes();
    assignBeams();
    chooseDirections();
    carryAccidentals();
    for (auto& voice : shapes_) {
        for (auto& s : voice)
            placeHeads(s);
    }
    separateVoices();
    placeAccidentals();
    placeStems();
    fitBeams();
    for (auto& voice : shapes_) {
        for (auto& s : voice) {
            if (s.beat->shown)
                drawShape(s, out);
        }
    }
    // Beams, ties, articulations, tuplets and ornaments come after every beat's own items, so they
    // fall outside the beats' begin/end ranges; ornaments go last to clear everything drawn.
    drawBeams(out);
    drawTies(out);
    for (auto& voice : shapes_) {
        for (auto& s : voice) {
            if (s.beat->shown && !s.rest && !s.beat->grace)
                drawArticulations(s, out);
        }
    }
    drawTuplets(out);
    drawOrnaments(from, out);

    // The extent starts at the staff's top and bottom lines and grows to all ink this measure
    // drew.
    Extent e{st_.y(8), st_.y(0)};
    for (std::size_t i = from; i < out.size(); ++i) {
        const view::Bounds b = inkOf(out[i]);
        e.top = std::min(e.top, b.top);
        e.bottom = std::max(e.bottom, b.bottom);
    }
    return e;
}

// For each shown beat, how far its own items reach left and right of its x; later items such as
// beams and ties do not count. Beats not shown keep a default-constructed room.
std::vector<std::vector<BeatRoom>> Engraver::rooms(const view::DrawList& out) const
{
    std::vector<std::vector<BeatRoom>> rooms;
    for (const auto& voice : shapes_) {
        auto& row = rooms.emplace_back(voice.size());
        for (std::size_t i = 0; i < voice.size(); ++i) {
            const Shape& s = voice[i];
            if (!s.beat->shown)
                continue;
            const double x = s.beat->x;
            double left = x;
            double right = x;
            for (std::size_t k = s.begin; k < s.end; ++k) {
                const view::Bounds b = inkOf(out[k]);
                left = std::min(left, b.left);
                right = std::max(right, b.right);
            }
            row[i] = {x - left, right - x};
        }
    }
    return rooms;
}

void Engraver::buildShapes()
{
    shapes_.clear();
    for (std::size_t v = 0; v < m_.voices.size(); ++v) {
        auto& row = shapes_.emplace_back();
        const auto& beats = m_.voices[v].beats;
        for (std::size_t i = 0; i < beats.size(); ++i) {
            const BeatIn& b = beats[i];
            Shape s;
            s.beat = &b;
            s.voice = static_cast<int>(v);
            s.index = static_cast<int>(i);
            s.scale = b.grace ? kGraceScale : 1;
            s.rest = b.notes.empty();
            // A grace note is written as a slashed eighth whatever its length.
            const int base = b.grace ? 8 : std::clamp(b.base, 1, 128);
            s.flags = flagsOf(base);
            s.dots = b.grace ? 0 : std::clamp(b.dots, 0, 3);
            // Whole notes, and any value clamped to 1, have no stem.
            s.stem = !s.rest && base >= 2;
            if (s.rest) {
                s.restGlyph = restGlyph(base);
                // A whole rest hangs at position 6, other rests sit at 4. With two voices the
                // upper voice's rests move to 8 and every lower voice's move down 4, so a lower
                // quarter rest sits at 0.
                int position = base <= 1 ? 6 : 4;
                if (two_)
                    position += v == 0 ? (base <= 1 ? 2 : 4) : -4;
                s.restPosition = position;
            }
            for (std::size_t n = 0; n < b.notes.size(); ++n) {
                const NoteIn& note = b.notes[n];
                Head h;
                h.note = static_cast<int>(n);
                h.ghost = note.ghost;
                // Drum notes take position and head from the drum map and tie by drum number;
                // pitched notes are spelled in the key, placed by the clef and tie by clamped
                // pitch. A dead note shows an X head in both cases.
                if (drums_) {
                    const DrumPlace place = drumPlace(note.drum);
                    h.position = place.position;
                    h.glyph = headGlyph(note.dead ? Notehead::X : place.head, base);
                    h.identity = note.drum;
                } else {
                    h.position = staffPosition(spell(pitchOf(note), m_.key), m_.clef);
                    h.glyph = headGlyph(note.dead ? Notehead::X : Notehead::Normal, base);
                    h.identity = pitchOf(note);
                }
                s.heads.push_back(h);
            }
            // Stable, so heads on one position keep the beat's note order.
            std::stable_sort(s.heads.begin(), s.heads.end(),
                             [](const Head& a, const Head& b) { return a.position < b.position; });
            row.push_back(std::move(s));
        }
    }
}

// Each beam Run names inclusive first and last beat indices, clamped to the voice; groups are
// numbered across all voices in the order they are made.
void Engraver::assignBeams()
{
    groups_.clear();
    for (std::size_t v = 0; v < m_.voices.size(); ++v) {
        auto& row = shapes_[v];
        const int count = static_cast<int>(row.size());
        for (const Run& r : m_.voices[v].beams) {
            BeamGroup g;
            g.voice = static_cast<int>(v);
            for (int i = std::max(0, r.first); i <= std::min(r.last, count - 1); ++i) {
                const Shape& s = row[static_cast<std::size_t>(i)];
                // A beam runs over rests but joins only the stems of notes it can carry; a
                // group cut by a line break keeps the beats of this system.
                if (s.beat->shown && !s.rest && !s.beat->grace && s.flags > 0 && s.beam < 0)
                    g.members.push_back(i);
            }
            // A run that leaves fewer than two beamable beats makes no group, and those beats keep
            // their flags. Because members must still have beam < 0, a beat claimed by an earlier
            // run is skipped by later ones.
            if (g.members.size() < 2)
                continue;
            for (int i : g.members)
                row[static_cast<std::size_t>(i)].beam = static_cast<int>(groups_.size());
            groups_.push_back(std::move(g));
        }
    }
}

// Grace notes point up. With two voices the first points up and all others down, drum beats point
// up, and otherwise the chord's extremes decide. Rests keep the default.
void Engraver::chooseDirections()
{
    for (auto& row : shapes_) {
        for (auto& s : row) {
            if (s.rest)
                continue;
            if (s.beat->grace)
                s.up = true;
            else if (two_)
                s.up = s.voice == 0;
            else if (drums_)
                s.up = true; // one drum voice is written stems up
            else
                s.up = stemUpFor(s.heads.front().position, s.heads.back().position);
        }
    }
    // Only the single-voice pitched case needs unifying; in the other cases every member of a
    // group already points the same way.
    if (two_ || drums_)
        return;
    // A beamed group points all its stems one way, by its notes farthest from the middle.
    for (const BeamGroup& g : groups_) {
        auto& row = shapes_[static_cast<std::size_t>(g.voice)];
        int lowest = std::numeric_limits<int>::max();
        int highest = std::numeric_limits<int>::min();
        for (int i : g.members) {
            const Shape& s = row[static_cast<std::size_t>(i)];
            lowest = std::min(lowest, s.heads.front().position);
            highest = std::max(highest, s.heads.back().position);
        }
        const bool up = stemUpFor(lowest, highest);
        for (int i : g.members)
            row[static_cast<std::size_t>(i)].up = up;
    }
}

// Decides which heads show an accidental, carrying bar state through the measure in time order
// across voices. Hidden beats take part too, so a note's accidental does not depend on which beats
// are shown. Percussion heads never get one.
void Engraver::carryAccidentals()
{
    if (drums_)
        return;
    std::vector<Shape*> order;
    for (auto& row : shapes_) {
        for (auto& s : row) {
            if (!s.rest)
                order.push_back(&s);
        }
    }
    // By time; beats at one time in voice order, and within a voice as they come.
    std::stable_sort(order.begin(), order.end(), [](const Shape* a, const Shape* b) {
        if (a->beat->time != b->beat->time)
            return a->beat->time < b->beat->time;
        return a->voice < b->voice;
    });
    // next gets the spelled pitch and whether the note ends a tie, and its result is stored as the
    // head's accidental.
    BarAccidentals bar(m_.key);
    for (Shape* s : order) {
        for (Head& h : s->heads) {
            const NoteIn& note = s->beat->notes[static_cast<std::size_t>(h.note)];
            h.accidental = bar.next(spell(pitchOf(note), m_.key), note.tieEnd);
        }
    }
}

void Engraver::placeHeads(Shape& s)
{
    if (s.rest)
        return;
    // k turns font units in staff spaces into drawing units at this beat's size.
    const double k = s.scale * sp_;
    double width = 0;
    for (const Head& h : s.heads)
        width = std::max(width, metricsOf(h.glyph).advance);
    // The widest head sets the column, centred on the beat's x.
    s.headWidth = width * k;
    s.column = s.beat->x - s.headWidth / 2;

    // Seconds: walking from the note at the stem's root, a note that would touch the last
    // one on the usual side goes to the other side of the stem, unless it would touch the last
    // one there too. Stemless notes set their seconds as stem-up notes do, to the right.
    const bool up = s.up || !s.stem;
    const int n = static_cast<int>(s.heads.size());
    std::optional<int> lastNormal;
    std::optional<int> lastDisplaced;
    // Example with stem up: positions 3, 4, 5 give 3 normal; 4 touches 3 and no displaced head, so
    // it goes right; 5 is two from 3 and touches only the displaced 4, so it stays normal.
    for (int j = 0; j < n; ++j) {
        Head& h = s.heads[static_cast<std::size_t>(up ? j : n - 1 - j)];
        const bool touchesNormal = lastNormal && std::abs(h.position - *lastNormal) <= 1;
        const bool touchesDisplaced = lastDisplaced && std::abs(h.position - *lastDisplaced) <= 1;
        // A head goes across only when it touches the last head on its own side but not the last
        // head across; it then becomes the last head of the side it took.
        h.displaced = touchesNormal && !touchesDisplaced;
        (h.displaced ? lastDisplaced : lastNormal) = h.position;
    }
    for (Head& h : s.heads) {
        const double w = metricsOf(h.glyph).advance * k;
        if (up) {
            // Stem up: the stem stands at the column's right edge, seconds right of it.
            const double stemRight = s.column + s.headWidth;
            // Normal heads put their StemUpSE anchor on the stem's right edge; without the anchor
            // the head's own right edge is used (w / k is its advance in font units).
            h.left =
                h.displaced ? stemRight : stemRight - anchorX(h.glyph, Anchor::StemUpSE, w / k) * k;
        } else {
            // Normal heads put their StemDownNW anchor on the column's left edge; seconds end at
            // that edge.
            h.left =
                h.displaced ? s.column - w : s.column - anchorX(h.glyph, Anchor::StemDownNW, 0) * k;
        }
    }
}

void Engraver::separateVoices()
{
    // Only the first voice counts as the upper one; each later voice is checked against it.
    if (!two_ || shapes_.size() < 2)
        return;
    // A lower voice's chord that reaches up to the upper voice's notes at the same place moves
    // right by a notehead, so the two never share ink.
    for (std::size_t v = 1; v < shapes_.size(); ++v) {
        for (Shape& low : shapes_[v]) {
            if (low.rest || low.beat->grace)
                continue;
            for (const Shape& high : shapes_[0]) {
                if (high.rest || high.beat->grace || std::abs(high.beat->x - low.beat->x) > 1e-6)
                    continue;
                // Shift when the lower chord's top head is within a step of the upper chord's
                // bottom head, or above it: an upper lowest of 4 and a lower highest of 3 give 3 ≥
                // 3, so the lower beat moves by the upper head width.
                if (low.heads.back().position >= high.heads.front().position - 1) {
                    const double shift = high.headWidth;
                    low.column += shift;
                    for (Head& h : low.heads)
                        h.left += shift;
                }
            }
        }
    }
}

void Engraver::placeAccidentals()
{
    // Accidentals of notes that share an x, in every voice, are set together: top to bottom,
    // each as close to the noteheads as the ones already set allow.
    std::vector<Shape*> pending;
    for (auto& row : shapes_) {
        for (auto& s : row) {
            if (!s.rest && s.beat->shown)
                pending.push_back(&s);
        }
    }
    // done marks shapes already set in an earlier column; a column joins shapes of equal x and
    // equal grace-ness, so grace beats form their own columns.
    std::vector<bool> done(pending.size(), false);
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (done[i])
            continue;
        std::vector<Shape*> column;
        for (std::size_t j = i; j < pending.size(); ++j) {
            if (!done[j] && pending[j]->beat->grace == pending[i]->beat->grace &&
                std::abs(pending[j]->beat->x - pending[i]->beat->x) < 1e-6) {
                column.push_back(pending[j]);
                done[j] = true;
            }
        }
        // leftmost is the left edge of every head in the column, ghost parentheses included;
        // placed starts with every head's box, so accidentals avoid the noteheads of every voice.
        double leftmost = std::numeric_limits<double>::max();
        std::vector<std::pair<Head*, const Shape*>> heads;
        std::vector<view::Bounds> placed;
        for (Shape* s : column) {
            const double k = s->scale * sp_;
            for (Head& h : s->heads) {
                double left = h.left;
                if (h.ghost)
                    left -=
                        (metricsOf(Glyph::noteheadParenthesisLeft).advance + kParenthesisGap) * k;
                leftmost = std::min(leftmost, left);
                placed.push_back(glyphBox(h.glyph, h.left, st_.y(h.position), s->scale, sp_));
                if (h.accidental)
                    heads.emplace_back(&h, s);
            }
        }
        // Highest first, so upper accidentals sit nearest the heads and lower ones step left
        // around them.
        std::stable_sort(heads.begin(), heads.end(), [](const auto& a, const auto& b) {
            return a.first->position > b.first->position;
        });
        for (auto& [h, s] : heads) {
            const double k = s->scale * sp_;
            const Glyph g = accidentalGlyph(*h->accidental);
            const GlyphMetrics& gm = metricsOf(g);
            // First try puts the accidental's right edge (its box's NE x) a gap left of the heads.
            // On any overlap that edge moves to half a gap left of the box it hit, and the test
            // runs again.
            double right = leftmost - kAccidentalGap * k;
            for (bool moved = true; moved;) {
                moved = false;
                const double x = right - gm.boxNE.x * k;
                const view::Bounds box = glyphBox(g, x, st_.y(h->position), s->scale, sp_);
                for (const view::Bounds& other : placed) {
                    if (overlaps(box, other)) {
                        right = other.left - kAccidentalGap * k / 2;
                        moved = true;
                        break;
                    }
                }
                if (!moved) {
                    h->accidentalX = x;
                    // A placed accidental becomes an obstacle for the lower ones.
                    placed.push_back(box);
                }
            }
        }
    }
}

void Engraver::placeStems()
{
    for (auto& row : shapes_) {
        for (auto& s : row) {
            if (!s.stem)
                continue;
            const double k = s.scale * sp_;
            // Stem thickness from the font's engraving defaults, at this beat's size.
            const double t = engravingDefaults().stemThickness * k;
            const Head& low = s.heads.front();
            const Head& high = s.heads.back();
            // Example: an unbeamed 32nd (3 flags) gets 3.5 + 0.75 = 4.25 spaces; fitBeams sets
            // beamed stem ends again.
            double length = kStemLength * k;
            if (!s.beat->grace && s.beam < 0 && s.flags > 2)
                length += (s.flags - 2) * kExtraFlagLength * k;
            if (s.up) {
                // Up stem: its right edge meets the column's right edge. It starts at the lowest
                // head's stem anchor, subtracted because font y grows upward, and rises from the
                // highest head.
                s.stemX = s.column + s.headWidth - t / 2;
                s.stemBase = st_.y(low.position) - anchorY(low.glyph, Anchor::StemUpSE) * k;
                s.stemEnd = st_.y(high.position) - length;
                // Stems of notes far below the staff reach its middle line.
                if (!s.beat->grace)
                    s.stemEnd = std::min(s.stemEnd, st_.middle());
            } else {
                // Down stem, mirrored: its left edge meets the column's left edge, and it starts
                // at the highest head.
                s.stemX = s.column + t / 2;
                s.stemBase = st_.y(high.position) - anchorY(high.glyph, Anchor::StemDownNW) * k;
                s.stemEnd = st_.y(low.position) + length;
                if (!s.beat->grace)
                    s.stemEnd = std::max(s.stemEnd, st_.middle());
            }
        }
    }
}

void Engraver::fitBeams()
{
    // One line per group, at the same index as groups_.
    lines_.clear();
    for (const BeamGroup& g : groups_) {
        auto& row = shapes_[static_cast<std::size_t>(g.voice)];
        auto shape = [&](int i) -> Shape& { return row[static_cast<std::size_t>(i)]; };
        const Shape& first = shape(g.members.front());
        const Shape& last = shape(g.members.back());
        const bool up = first.up;
        const double dir = up ? -1 : 1;
        // The note nearest the beam in each beat.
        auto nearY = [&](const Shape& s) {
            return st_.y(up ? s.heads.back().position : s.heads.front().position);
        };
        // Ideal ends lie a full stem length beyond the nearest note of the first and last beats;
        // the rise between them is capped at one staff space either way.
        const double y0 = nearY(first) + dir * kStemLength * sp_;
        const double y1 = nearY(last) + dir * kStemLength * sp_;
        const double dx = last.stemX - first.stemX;
        double rise = std::clamp(y1 - y0, -kMaxBeamRise * sp_, kMaxBeamRise * sp_);
        // A beam over notes that reach past both ends toward it lies flat.
        for (std::size_t j = 1; j + 1 < g.members.size(); ++j) {
            const double y = nearY(shape(g.members[j]));
            const double ends =
                up ? std::min(nearY(first), nearY(last)) : std::max(nearY(first), nearY(last));
            // For up stems, an inner note higher than both end notes (smaller y) makes the beam
            // flat; for down stems, one lower than both.
            if (up ? y < ends : y > ends)
                rise = 0;
        }
        // Stems that share an x give slope 0 instead of a division by zero.
        const double slope = dx > 0 ? rise / dx : 0;
        double start = y0;
        // Move the whole beam away from the notes until every stem is long enough and every
        // stem reaches the middle line.
        double shift = 0;
        for (int i : g.members) {
            const Shape& s = shape(i);
            const double at = start + slope * (s.stemX - first.stemX);
            // A stem needs 2.75 spaces free for an eighth and 3.5 for a sixteenth, 0.75 more per
            // beam. shift is the most any stem falls short of this or of the middle line; it
            // starts at 0, so the beam only moves away from the notes.
            const double free = (kMinBeamedStem + 0.75 * (s.flags - 1)) * sp_;
            const double limit = up ? std::min(nearY(s) - free, st_.middle())
                                    : std::max(nearY(s) + free, st_.middle());
            shift = std::max(shift, up ? at - limit : limit - at);
        }
        start += dir * shift;
        lines_.emplace_back(start, slope);
        for (int i : g.members) {
            Shape& s = shape(i);
            // Stems end on the line, the beam's outer edge; drawBeams thickens the beams inward
            // from it.
            s.stemEnd = start + slope * (s.stemX - first.stemX);
        }
    }
}

double Engraver::beamY(const BeamGroup& g, double x) const
{
    // g must be an element of groups_, since its index is recovered from its address.
    const std::size_t id = static_cast<std::size_t>(&g - groups_.data());
    const Shape& first =
        shapes_[static_cast<std::size_t>(g.voice)][static_cast<std::size_t>(g.members.front())];
    return lines_[id].first + lines_[id].second * (x - first.stemX);
}

double Engraver::headRight(const Shape& s) const
{
    // Includes displaced heads right of the stem, so dots and ties clear them.
    double right = s.column + s.headWidth;
    const double k = s.scale * sp_;
    for (const Head& h : s.heads)
        right = std::max(right, h.left + metricsOf(h.glyph).advance * k);
    return right;
}

double Engraver::dotsRight(const Shape& s) const
{
    if (s.dots == 0)
        return headRight(s);
    // Right edge of the last dot: the first dot sits kDotGap past the heads and each further one
    // kDotStep on. Dots are always full size.
    return headRight(s) + (kDotGap + kDotStep * (s.dots - 1)) * sp_ +
           metricsOf(Glyph::augmentationDot).advance * sp_;
}

void Engraver::drawShape(Shape& s, view::DrawList& out)
{
    // begin and end bracket this beat's own items for rooms and drawTuplets.
    s.begin = out.size();
    const BeatIn& b = *s.beat;
    const double k = s.scale * sp_;
    const auto& defaults = engravingDefaults();
    if (s.rest) {
        // A rest is centred on the beat's x at full size; its dots sit one position above it.
        const double w = metricsOf(s.restGlyph).advance * sp_;
        const double left = b.x - w / 2;
        out.emplace_back(glyphItem(s.restGlyph, left, st_.y(s.restPosition), 1, st_));
        const double dotY = st_.y(s.restPosition + 1);
        for (int d = 0; d < s.dots; ++d)
            out.emplace_back(glyphItem(Glyph::augmentationDot,
                                       left + w + (kDotGap + kDotStep * d) * sp_, dotY, 1, st_));
        s.end = out.size();
        return;
    }

    // Ledger lines first, under the noteheads; one line per place, as wide as the heads on it.
    std::vector<std::pair<int, std::pair<double, double>>> ledgers;
    const double extension = defaults.legerLineExtension * k;
    for (const Head& h : s.heads) {
        const double w = metricsOf(h.glyph).advance * k;
        for (int p : ledgerLines(h.position)) {
            auto it = std::find_if(ledgers.begin(), ledgers.end(),
                                   [p](const auto& l) { return l.first == p; });
            if (it == ledgers.end()) {
                // Heads on one ledger position, such as a second with a displaced head, share one
                // line wide enough for both, plus the font's extension on each side.
                ledgers.push_back({p, {h.left - extension, h.left + w + extension}});
            } else {
                it->second.first = std::min(it->second.first, h.left - extension);
                it->second.second = std::max(it->second.second, h.left + w + extension);
            }
        }
    }
    for (const auto& [p, span] : ledgers)
        out.emplace_back(view::LineItem{span.first, st_.y(p), span.second, st_.y(p), st_.ink,
                                        defaults.legerLineThickness * k});

    for (const Head& h : s.heads) {
        const double y = st_.y(h.position);
        out.emplace_back(glyphItem(h.glyph, h.left, y, s.scale, st_));
        // A ghost head is framed by parentheses outside it, each a gap away.
        if (h.ghost) {
            const double pw = metricsOf(Glyph::noteheadParenthesisLeft).advance * k;
            out.emplace_back(glyphItem(Glyph::noteheadParenthesisLeft,
                                       h.left - pw - kParenthesisGap * k, y, s.scale, st_));
            out.emplace_back(glyphItem(
                Glyph::noteheadParenthesisRight,
                h.left + metricsOf(h.glyph).advance * k + kParenthesisGap * k, y, s.scale, st_));
        }
        if (h.accidental)
            out.emplace_back(
                glyphItem(accidentalGlyph(*h.accidental), h.accidentalX, y, s.scale, st_));
    }

    if (s.stem) {
        const double t = defaults.stemThickness * k;
        out.emplace_back(view::LineItem{s.stemX, s.stemBase, s.stemX, s.stemEnd, st_.ink, t});
        // Only unbeamed beats draw a flag; its stem anchor is put on the stem's outer edge at the
        // tip.
        if (s.beam < 0 && s.flags > 0) {
            const Glyph flag = flagGlyph(s.flags, s.up);
            const Anchor a = s.up ? Anchor::StemUpNW : Anchor::StemDownSW;
            const double ox = s.stemX - t / 2 - anchorX(flag, a, 0) * k;
            const double oy = s.stemEnd + anchorY(flag, a) * k;
            out.emplace_back(glyphItem(flag, ox, oy, s.scale, st_));
            // Grace notes add the slash between the flag's slash anchors when the font has both.
            if (b.grace) {
                const auto& sw = metricsOf(flag).anchor(Anchor::GraceNoteSlashSW);
                const auto& ne = metricsOf(flag).anchor(Anchor::GraceNoteSlashNE);
                if (sw && ne)
                    out.emplace_back(view::LineItem{ox + sw->x * k, oy - sw->y * k, ox + ne->x * k,
                                                    oy - ne->y * k, st_.ink, t});
            }
        }
    }

    if (s.dots > 0) {
        // A dot stands in a space: beside a note in a space, in the space above a note on a
        // line (below it for the lower voice of two).
        std::set<int> places;
        for (const Head& h : s.heads) {
            int p = h.position;
            // Example: a chord on positions 2 and 3 puts both dots at 3, and the set draws them
            // once; a lower voice of two moves a line note's dot down instead.
            if (p % 2 == 0)
                p += two_ && s.voice > 0 ? -1 : 1;
            places.insert(p);
        }
        // All dots line up past the rightmost head, displaced ones included.
        const double x0 = headRight(s) + kDotGap * sp_;
        for (int p : places) {
            for (int d = 0; d < s.dots; ++d)
                out.emplace_back(
                    glyphItem(Glyph::augmentationDot, x0 + kDotStep * d * sp_, st_.y(p), 1, st_));
        }
    }
    s.end = out.size();
}

void Engraver::drawBeams(view::DrawList& out)
{
    const auto& defaults = engravingDefaults();
    // Each further beam lies one thickness plus the spacing nearer the notes.
    const double thick = defaults.beamThickness * sp_;
    const double step = (defaults.beamThickness + defaults.beamSpacing) * sp_;
    for (const BeamGroup& g : groups_) {
        const auto& row = shapes_[static_cast<std::size_t>(g.voice)];
        auto shape = [&](std::size_t j) -> const Shape& {
            return row[static_cast<std::size_t>(g.members[j])];
        };
        const bool up = shape(0).up;
        // Beams reach half a stem width past the outer stems, covering them.
        const double half = defaults.stemThickness * sp_ / 2;
        auto slab = [&](double xa, double xb, int level) {
            // Level 1 is the beam line itself; beams over up stems grow downward toward the heads,
            // beams under down stems grow upward.
            const double offset = (level - 1) * step;
            const double ya = beamY(g, xa) + (up ? offset : -offset);
            const double yb = beamY(g, xb) + (up ? offset : -offset);
            const double d = up ? thick : -thick;
            out.emplace_back(
                view::PolygonItem{{{xa, ya}, {xb, yb}, {xb, yb + d}, {xa, ya + d}}, st_.ink});
        };
        int levels = 0;
        for (std::size_t j = 0; j < g.members.size(); ++j)
            levels = std::max(levels, shape(j).flags);
        // The first beam always spans the whole group, since every member has at least one flag.
        slab(shape(0).stemX - half, shape(g.members.size() - 1).stemX + half, 1);
        for (int level = 2; level <= levels; ++level) {
            std::size_t j = 0;
            while (j < g.members.size()) {
                // Further levels cover each run of consecutive members with enough flags: eighth,
                // sixteenth, sixteenth gets a second beam over the last two, and a sixteenth
                // between eighths gets a stub.
                if (shape(j).flags < level) {
                    ++j;
                    continue;
                }
                std::size_t e = j;
                while (e + 1 < g.members.size() && shape(e + 1).flags >= level)
                    ++e;
                if (e > j) {
                    slab(shape(j).stemX - half, shape(e).stemX + half, level);
                } else {
                    // A lone shorter note gets a stub pointing into the group: left from
                    // its last beat, right from any other.
                    const bool left = j + 1 == g.members.size();
                    // Groups have at least two members, so the neighbour exists; the stub is
                    // kBeamHook long or half the distance to that stem, whichever is less.
                    const double neighbourX = shape(left ? j - 1 : j + 1).stemX;
                    const double length =
                        std::min(kBeamHook * sp_, std::abs(neighbourX - shape(j).stemX) / 2);
                    const double x = shape(j).stemX;
                    if (left)
                        slab(x - length, x + half, level);
                    else
                        slab(x - half, x + length, level);
                }
                j = e + 1;
            }
        }
    }
}

// Nearest beat step places away in the voice that is not a grace beat, shown or not; null past the
// voice's ends.
const Shape* Engraver::neighbour(int voice, int index, int step) const
{
    const auto& row = shapes_[static_cast<std::size_t>(voice)];
    for (int i = index + step; i >= 0 && i < static_cast<int>(row.size()); i += step) {
        if (!row[static_cast<std::size_t>(i)].beat->grace)
            return &row[static_cast<std::size_t>(i)];
    }
    return nullptr;
}

bool Engraver::tieAbove(const Shape& s, std::size_t head) const
{
    // With two voices the upper voice ties above and the lower below.
    if (two_)
        return s.voice == 0;
    const std::size_t n = s.heads.size();
    // In a chord the upper half ties above and the lower half below: of four heads, 0 and 1 go
    // below and 2 and 3 above; of three, head 1 follows the single-note rule.
    if (n > 1 && !(n % 2 == 1 && head == n / 2))
        return head >= n / 2;
    // A single note (or a chord's middle one) ties on the side away from its stem.
    if (s.stem)
        return !s.up;
    // Stemless notes tie above from the middle line up.
    return s.heads[head].position >= 4;
}

void Engraver::drawTie(double x0, double x1, double y, bool above, double scale,
                       view::DrawList& out)
{
    const auto& defaults = engravingDefaults();
    const double k = scale * sp_;
    // A tie is at least half a space long at this scale.
    if (x1 - x0 < 0.5 * k)
        x1 = x0 + 0.5 * k;
    const double s = above ? -1 : 1;
    // Arch height is 12% of the length, kept between 0.35 and 1 space: a 5-space tie arches 0.6
    // spaces.
    const double height = std::clamp(0.12 * (x1 - x0), 0.35 * k, 1.0 * k);
    const double mid = defaults.tieMidpointThickness * k;
    const double end = defaults.tieEndpointThickness * k;
    // Two quadratic curves from end to end: the inner one peaks at `height`, the outer one
    // `mid` further; their ends are `end` apart.
    constexpr int kSteps = 12;
    view::PolygonItem tie{{}, st_.ink};
    tie.points.reserve(2 * (kSteps + 1));
    const double cx = (x0 + x1) / 2;
    // The control point is set so the curve's middle at t = 0.5 lies exactly peak from y, since
    // (yEnd + yc) / 2 = y ± peak. The outer curve runs backward, so the points trace one closed
    // outline.
    auto curve = [&](double peak, double ends, bool forward) {
        for (int i = 0; i <= kSteps; ++i) {
            const double t = static_cast<double>(forward ? i : kSteps - i) / kSteps;
            const double u = 1 - t;
            const double x = u * u * x0 + 2 * u * t * cx + t * t * x1;
            const double yEnd = y + s * ends;
            const double yc = y + s * (2 * peak - ends);
            tie.points.push_back({x, u * u * yEnd + 2 * u * t * yc + t * t * yEnd});
        }
    };
    curve(height, 0, true);
    curve(height + mid, end, false);
    out.push_back(std::move(tie));
}

void Engraver::drawTies(view::DrawList& out)
{
    for (const auto& row : shapes_) {
        for (const Shape& s : row) {
            // Only shown main-note beats with notes draw ties.
            if (!s.beat->shown || s.rest || s.beat->grace)
                continue;
            const double k = s.scale * sp_;
            const Shape* next = neighbour(s.voice, s.index, 1);
            const Shape* prev = neighbour(s.voice, s.index, -1);
            for (std::size_t hi = 0; hi < s.heads.size(); ++hi) {
                const Head& h = s.heads[hi];
                const NoteIn& note = s.beat->notes[static_cast<std::size_t>(h.note)];
                const bool above = tieAbove(s, hi);
                // Ties start 0.3 space off the head's centre, on the chosen side.
                const double y = st_.y(h.position) + (above ? -0.3 : 0.3) * k;
                const double w = metricsOf(h.glyph).advance * k;
                if (note.tieStart) {
                    // The tie starts past the head and any dots.
                    const double x0 = std::max(h.left + w, dotsRight(s)) + kTieGap * k;
                    // Without a shown next beat the tie runs to the measure's tieOutX. Otherwise
                    // it ends at the next beat's head with the same pitch or drum, and nothing is
                    // drawn when there is none.
                    if (next == nullptr || !next->beat->shown) {
                        drawTie(x0, m_.tieOutX - kTieGap * k, y, above, s.scale, out);
                    } else {
                        for (const Head& t : next->heads) {
                            if (t.identity == h.identity) {
                                drawTie(x0, t.left - kTieGap * k, y, above, s.scale, out);
                                break;
                            }
                        }
                    }
                }
                // A tie ending here with no shown beat before it comes in from tieInX, when the
                // measure gives one.
                if (note.tieEnd && m_.tieInX && (prev == nullptr || !prev->beat->shown))
                    drawTie(*m_.tieInX, h.left - kTieGap * k, y, above, s.scale, out);
            }
        }
    }
}

void Engraver::drawArticulations(const Shape& s, view::DrawList& out)
{
    const BeatIn& b = *s.beat;
    if (!b.staccato && !b.accent && !b.heavyAccent)
        return;
    // On the notehead's side, away from the stem; with two voices on the stem's side, out of
    // the other voice's way.
    const bool above = two_ ? s.voice == 0 : (s.stem ? !s.up : true);
    const double dir = above ? -1 : 1;
    const Head& h = above ? s.heads.back() : s.heads.front();
    double edge = st_.y(h.position) + dir * 0.5 * sp_;
    // When the stem is on the same side, the mark goes past its tip.
    if (s.stem && s.up == above)
        edge = above ? std::min(edge, s.stemEnd) : std::max(edge, s.stemEnd);
    const double cx = s.column + s.headWidth / 2;
    if (b.staccato) {
        const Glyph g = above ? Glyph::articStaccatoAbove : Glyph::articStaccatoBelow;
        const double r = metricsOf(g).boxNE.x / 2 * sp_;
        // The staccato centre goes 0.6 space beyond the edge. Example: 2.1 spaces below the top
        // line is within 0.25 of a line, so the dot moves to 1.5 when above or 2.5 when below.
        double cy = edge + dir * 0.6 * sp_;
        // Inside the staff the dot sits in a space, never on a line.
        const double fromTop = (cy - st_.top) / sp_;
        if (fromTop > -0.25 && fromTop < 4.25 && std::abs(fromTop - std::round(fromTop)) < 0.25)
            cy = st_.top + (std::round(fromTop) + dir * 0.5) * sp_;
        out.emplace_back(glyphItem(g, cx - r, cy - dir * r, 1, st_));
        // The dot's far edge becomes the new edge, so an accent stacks outside it.
        edge = cy + dir * r;
    }
    if (b.accent || b.heavyAccent) {
        const Glyph g = b.heavyAccent
                            ? (above ? Glyph::articMarcatoAbove : Glyph::articMarcatoBelow)
                            : (above ? Glyph::articAccentAbove : Glyph::articAccentBelow);
        const double w = metricsOf(g).advance * sp_;
        // Accent or marcato, 0.35 space beyond the edge, centred on the head column.
        out.emplace_back(glyphItem(g, cx - w / 2, edge + dir * 0.35 * sp_, 1, st_));
    }
}

void Engraver::drawTuplets(view::DrawList& out)
{
    const auto& defaults = engravingDefaults();
    for (std::size_t v = 0; v < m_.voices.size(); ++v) {
        const auto& row = shapes_[v];
        const int count = static_cast<int>(row.size());
        for (const Run& r : m_.voices[v].tuplets) {
            std::vector<const Shape*> members;
            for (int i = std::max(0, r.first); i <= std::min(r.last, count - 1); ++i) {
                const Shape& s = row[static_cast<std::size_t>(i)];
                // Hidden and grace beats are not part of the number's span.
                if (s.beat->shown && !s.beat->grace)
                    members.push_back(&s);
            }
            // Empty spans and non-positive numbers draw nothing.
            if (members.empty() || r.number <= 0)
                continue;
            // Default is above, except for lower voices of two; the first note beat with a stem
            // overrides this with its stem direction, so the number sits at the stem tips.
            bool above = !(two_ && v > 0);
            for (const Shape* s : members) {
                if (!s->rest) {
                    above = s->stem ? s->up : above;
                    break;
                }
            }
            // Clear of the members' own ink: noteheads, stems, beams, rests.
            double edge = above ? st_.y(8) : st_.y(0);
            // The edge starts at the staff's outer line and moves past every item the members drew
            // and their stem tips, which also lie on any beam line.
            for (const Shape* s : members) {
                for (std::size_t k = s->begin; k < s->end; ++k) {
                    const view::Bounds b = inkOf(out[k]);
                    edge = above ? std::min(edge, b.top) : std::max(edge, b.bottom);
                }
                if (s->stem)
                    edge = above ? std::min(edge, s->stemEnd) : std::max(edge, s->stemEnd);
            }
            const double dir = above ? -1 : 1;
            edge += dir * kTupletClearance * sp_;

            std::vector<Glyph> digits;
            // Digits go most significant first, so 12 gives tuplet1 then tuplet2; the digit glyphs
            // are taken as consecutive in the enumeration.
            for (int n = r.number; n > 0; n /= 10)
                digits.insert(digits.begin(),
                              static_cast<Glyph>(static_cast<int>(Glyph::tuplet0) + n % 10));
            double width = 0;
            double height = 0;
            for (Glyph g : digits) {
                width += metricsOf(g).advance * sp_;
                height = std::max(height, metricsOf(g).boxNE.y * sp_);
            }
            const double cx = (members.front()->beat->x + members.back()->beat->x) / 2;
            // The digits' baseline: their top or bottom at the edge.
            const double baseline = above ? edge : edge + height;
            double at = cx - width / 2;
            for (Glyph g : digits) {
                out.emplace_back(glyphItem(g, at, baseline, 1, st_));
                at += metricsOf(g).advance * sp_;
            }

            // A bracket unless the tuplet is one beamed group already.
            bool oneBeam = false;
            // No bracket when two or more members form exactly one beam group: all of them in it,
            // and nothing else in it.
            if (members.size() >= 2 && members.front()->beam >= 0) {
                oneBeam = true;
                for (const Shape* s : members)
                    oneBeam = oneBeam && s->beam == members.front()->beam;
                const auto& g = groups_[static_cast<std::size_t>(members.front()->beam)];
                oneBeam = oneBeam && g.members.size() == members.size();
            }
            if (oneBeam)
                continue;
            // The bracket sits at the digits' mid-height, from 0.6 space outside the first and
            // last beat, broken around the number; its end hooks turn toward the notes.
            const double y = baseline - height / 2;
            const double t = defaults.tupletBracketThickness * sp_;
            const double x0 = members.front()->beat->x - 0.6 * sp_;
            const double x1 = members.back()->beat->x + 0.6 * sp_;
            const double gapL = cx - width / 2 - 0.3 * sp_;
            const double gapR = cx + width / 2 + 0.3 * sp_;
            const double hook = -dir * kTupletHook * sp_;
            out.emplace_back(view::LineItem{x0, y + hook, x0, y, st_.ink, t});
            out.emplace_back(view::LineItem{x0, y, gapL, y, st_.ink, t});
            out.emplace_back(view::LineItem{gapR, y, x1, y, st_.ink, t});
            out.emplace_back(view::LineItem{x1, y, x1, y + hook, st_.ink, t});
        }
    }
}

void Engraver::drawOrnaments(std::size_t from, view::DrawList& out)
{
    // Trill signs and vibrato waves, each over its beat; a wave runs on to the next beat.
    struct Span
    {
        double x0;
        double x1;
    };
    const auto& wave = metricsOf(Glyph::guitarVibratoStroke);
    const auto& offset = wave.anchor(Anchor::RepeatOffset);
    // Strokes repeat by the glyph's RepeatOffset anchor, or by its advance when the font lacks it.
    const double repeat = (offset ? offset->x : wave.advance) * sp_;
    std::vector<Span> trills;
    std::vector<Span> waves;
    for (const auto& row : shapes_) {
        for (const Shape& s : row) {
            if (!s.beat->shown || s.rest)
                continue;
            if (s.beat->trill)
                trills.push_back(
                    {s.column, s.column + metricsOf(Glyph::ornamentTrill).advance * sp_});
            if (s.beat->vibrato) {
                const Shape* next = neighbour(s.voice, s.index, 1);
                // A wave ends at the next shown beat's column (its x for a rest), or at tieOutX
                // when there is none.
                double x1 = m_.tieOutX;
                if (next != nullptr && next->beat->shown)
                    x1 = next->rest ? next->beat->x : next->column;
                waves.push_back({s.column, x1});
            }
        }
    }
    if (trills.empty() && waves.empty())
        return;
    // One row over the whole measure, above the staff and everything drawn so far, so that
    // waves of neighbouring beats join; waves that would meet a trill sign go above it.
    double top = st_.y(8) - kOrnamentClearance * sp_;
    // This pass must stay last, since it rises above every item drawn so far in this measure.
    for (std::size_t i = from; i < out.size(); ++i)
        top = std::min(top, inkOf(out[i]).top - kOrnamentClearance * sp_);
    // If any wave span overlaps any trill span, all waves move above the trill row.
    bool meet = false;
    for (const Span& w : waves) {
        for (const Span& t : trills)
            meet = meet || (w.x0 < t.x1 && t.x0 < w.x1);
    }
    const double trillHeight = metricsOf(Glyph::ornamentTrill).boxNE.y * sp_;
    const double waveBaseline = meet ? top - trillHeight - 0.3 * sp_ : top;
    for (const Span& t : trills)
        out.emplace_back(glyphItem(Glyph::ornamentTrill, t.x0, top, 1, st_));
    for (const Span& w : waves) {
        // Whole strokes only, at least one: a span 3.5 repeats long draws 3.
        const int count = std::max(1, static_cast<int>((w.x1 - w.x0) / repeat));
        for (int i = 0; i < count; ++i)
            out.emplace_back(
                glyphItem(Glyph::guitarVibratoStroke, w.x0 + i * repeat, waveBaseline, 1, st_));
    }
}

} // namespace

// Draws into out and returns the vertical extent of the measure's ink.
Extent engraveMeasure(const MeasureIn& m, const StaffStyle& st, view::DrawList& out)
{
    Engraver e(m, st);
    return e.run(out);
}

// Runs the full layout with a default style that has only the staff space set, discards the
// drawing, and returns each voice's per-beat room left and right of the beat's x.
std::vector<std::vector<BeatRoom>> beatRooms(const MeasureIn& m, double space)
{
    StaffStyle st;
    st.space = space;
    view::DrawList scratch;
    Engraver e(m, st);
    e.run(scratch);
    return e.rooms(scratch);
}

} // namespace corvanta::notation
