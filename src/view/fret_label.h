#pragma once

#include "song/song.h"

#include <string>

namespace corvanta::view {

// The text written on a note's string line: its fret with the note's effects folded in as
// letters and signs, for example "<T(5)>~·". A dead note is just "x".
std::string fretLabel(const song::NoteData& note);

// The fret as the staff writes it on the string line: the number with only the signs that
// belong to the number itself, ghost parentheses, a tapping "T" and a natural harmonic's angle
// brackets ("<T(5)>"). Other harmonics, vibrato and staccato are drawn as marks of their own.
// A dead note is just "x".
std::string fretNumberLabel(const song::NoteData& note);

// The short mark of a harmonic that is not natural: "A.H." artificial, "P.H." pinch, "T.H."
// tapped, "S.H." semi. Empty for none, natural and kinds without a mark.
std::string harmonicMark(std::int64_t harmonic);

} // namespace corvanta::view
