#pragma once

#include "notation/pitch.h"
#include "notation/staff_style.h"
#include "view/draw_list.h"

#include <optional>
#include <vector>

namespace corvanta::notation {

// One note of a beat.
struct NoteIn
{
    // The sounding MIDI pitch; unused on a percussion staff.
    int pitch = 60;
    // The General MIDI drum on a percussion staff.
    int drum = -1;
    // Tied to the same note in the voice's next beat, or past the measure's end.
    bool tieStart = false;
    // Continues the same note of the voice's previous beat, or of the measure before.
    bool tieEnd = false;
    // Written with an x notehead.
    bool dead = false;
    // Written in parentheses.
    bool ghost = false;
};

// One beat of a voice: a chord of notes, or a rest when it has none.
struct BeatIn
{
    // The middle of the beat's notes (or rest), as the caller's layout places it.
    double x = 0;
    // When the beat starts within the measure, in any unit that grows with time; beats of
    // different voices are read in this order to carry accidentals through the measure. A
    // grace beat takes the time of the beat it leads into, which follows it in its voice.
    double time = 0;
    // The written value: 1 whole, 2 half, 4 quarter, 8 eighth, down to 128; and its dots.
    int base = 4;
    int dots = 0;
    std::vector<NoteIn> notes;
    // A grace note: small, stem up with a flag and a slash, never beamed.
    bool grace = false;
    // False when the beat lies on another system: it is not drawn, but its accidentals still
    // hold for the beats after it.
    bool shown = true;
    bool staccato = false;
    bool accent = false;
    bool heavyAccent = false;
    bool trill = false;
    bool vibrato = false;
};

// A run of a voice's beats, first and last index: beats joined by one beam, or a tuplet with
// its number.
struct Run
{
    int first = 0;
    int last = 0;
    int number = 0;
};

struct VoiceIn
{
    // In time order.
    std::vector<BeatIn> beats;
    // Groups of two or more beats joined by a beam; the beams follow the same grouping as
    // the rhythm under the tab.
    std::vector<Run> beams;
    std::vector<Run> tuplets;
};

// A measure to engrave: everything between its bar lines.
struct MeasureIn
{
    Clef clef = Clef::Treble8vb;
    Key key;
    // When two voices hold beats, the first voice's stems point up and the second's down.
    std::vector<VoiceIn> voices;
    // Where ties that go on past the measure's last shown beat end: the next beat's x on the
    // same system, or the end of the system.
    double tieOutX = 0;
    // Where ties into the measure's first shown beats start when this measure must draw them
    // (it opens a system); none when the measure before drew them to here.
    std::optional<double> tieInX;
};

// How far a beat's drawing reaches either side of its x: accidentals, seconds, dots, flags,
// grace notes. Beams, ties and the vibrato wave run between beats and do not count.
struct BeatRoom
{
    double left = 0;
    double right = 0;
};

// The y range the drawing covers.
struct Extent
{
    double top = 0;
    double bottom = 0;
};

// Draws the measure's notes and rests with their stems, flags, beams, dots, ledger lines,
// accidentals, ties, tuplets, articulations and ornaments. Returns the y range it covers
// (the staff's own lines included).
Extent engraveMeasure(const MeasureIn& m, const StaffStyle& st, view::DrawList& out);

// The room each shown beat's drawing needs, per voice and beat (zero for beats not shown).
std::vector<std::vector<BeatRoom>> beatRooms(const MeasureIn& m, double space);

} // namespace corvanta::notation
