#pragma once

#include "song/song.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvanta::view {

// The horizontal lines of a staff and which note sits on which line. A fretted track has one
// line per string; a drum track has one line per kit piece it uses, cymbals on top and the
// bass drum at the bottom, as drummers read it.
struct StaffLines
{
    // One name per line, top line first.
    std::vector<std::string> names;
    bool drums = false;
    // For drum staves: the General MIDI drum number of each line's main piece. A line may
    // gather several numbers (closed and pedal hi-hat share "HH").
    std::vector<int> lineOfDrum = std::vector<int>(128, -1);
    // For a pitched track without strings of its own: label notes by name ("C#4") from
    // these open-line pitches instead of by fret.
    bool noteNames = false;
    std::vector<std::int64_t> tuningMIDI;

    int count() const { return static_cast<int>(names.size()); }
    // Line of a note, 1 = top line; 0 when the note belongs to no line of this staff.
    int lineOf(const song::NoteData& n) const;
    // Text written on the line for the note: its fret number or the drum hit. Harmonics other
    // than natural ones, vibrato and staccato are not part of it: they are marks of the beat.
    std::string labelOf(const song::NoteData& n) const;
    // The harmonic marks over a beat ("A.H.", "P.H. A.H."), one per kind its notes on this
    // staff play, in note order; empty when none.
    std::string harmonicMarksOf(const song::BeatData& b) const;
    // Whether a note of the beat on this staff is played with vibrato, or staccato.
    bool hasVibrato(const song::BeatData& b) const;
    bool hasStaccato(const song::BeatData& b) const;
    // Text of the note's grace note, in the same terms as its label (fret or note name).
    std::string graceLabelOf(const song::NoteData& n) const;
};

// The drum number a percussion note strikes: its drum field, or its fret in files that keep
// the drum there.
inline std::int64_t drumNumber(const song::NoteData& n)
{
    return n.Drum >= 0 ? n.Drum : n.Fret;
}

// Short label of a drum piece ("BD", "SD", "HH", "Ride", "Crash", "T1"...).
std::string drumLabel(int drum);

// The lines of a fretted staff: the tuning names, or e B G D A E when there are none.
StaffLines stringLines(const std::vector<std::string>& tuning);

// The lines of a drum staff for the pieces these measures strike. At least one line.
StaffLines drumLines(std::span<const song::MeasureData> measures);

} // namespace corvanta::view
