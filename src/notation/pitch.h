#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace corvanta::notation {

// A key signature: its sharps (1 to 7) or flats (-1 to -7), and whether the piece is in the
// minor key that shares it.
struct Key
{
    int fifths = 0;
    bool minor = false;

    bool operator==(const Key&) const = default;
};

// The key a measure's key name stands for. Names are a tonic and " major" or " minor". Binary
// score files name a minor key after the major key that shares its signature ("G minor" has
// one sharp: E minor), while GPIF files name its own tonic with an "m" ("Em minor"); both are
// read as the files mean them. Empty for a name that is neither.
std::optional<Key> keyFromName(std::string_view name);

// A written note: its letter (0 C, 1 D, 2 E, 3 F, 4 G, 5 A, 6 B), alteration in semitones
// (-2 double flat to 2 double sharp) and octave (4 holds middle C; B#3 sounds as C4).
struct Spelling
{
    int step = 0;
    int alter = 0;
    int octave = 4;

    bool operator==(const Spelling&) const = default;
};

// The alteration a key signature gives a letter.
int keyAlter(Key key, int step);

// How a sounding MIDI pitch is written in a key: as the key's own scale note when it is one;
// in a minor key its raised seventh (the leading tone) as the raised seventh; otherwise as a
// natural when a natural sounds it, else with a sharp in sharp keys and C, with a flat in flat
// keys.
Spelling spell(int midi, Key key);

// The MIDI pitch a spelling sounds.
int midiOf(const Spelling& s);

enum class Clef {
    // Written at pitch: ukulele, mandolin and other high tunings.
    Treble,
    // Treble clef with an 8 below: sounds an octave lower than written (guitar).
    Treble8vb,
    // Bass clef with an 8 below (bass guitar).
    Bass8vb,
    // Drums: positions name kit pieces, not pitches.
    Percussion,
};

// The clef a pitched track is written in, from the range of its open strings (MIDI numbers,
// any order). Without strings it is the guitar's.
Clef clefForTuning(std::span<const std::int64_t> tuningMIDI);

// Where a spelled note sits on the staff, in half spaces above the bottom line: 0 is the
// bottom line, 1 the space above it, 8 the top line; below the staff it is negative. On a
// percussion staff pitches are placed as in the treble clef.
int staffPosition(const Spelling& s, Clef clef);

// The staff positions of the ledger lines a note at `position` stands on or beyond, nearest
// the staff first; none within the staff.
std::vector<int> ledgerLines(int position);

// The accidentals one bar shows. An accidental holds for the rest of the bar on its line or
// space in its octave; a note the key or an earlier accidental already alters that way shows
// none, and a note back at the key's pitch after an accidental shows a natural.
class BarAccidentals
{
public:
    explicit BarAccidentals(Key key) : key_(key) {}

    // The accidental to write before this note (its alteration, 0 for a natural), or none.
    // A note tied over from before shows none and leaves the bar as it was: its accidental
    // was written on the note it continues, so a later note of the bar on the same place
    // shows its own again.
    std::optional<int> next(const Spelling& s, bool tiedOver);

private:
    Key key_;
    // Alteration in force, by diatonic number (octave * 7 + step), once an accidental set it.
    std::map<int, int> altered_;
};

} // namespace corvanta::notation
