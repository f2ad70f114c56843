#pragma once

#include "song/song.h"

#include <string>

namespace corvanta::view {

// The text written on a note's string line: its fret with the note's effects folded in as
// letters and signs, for example "<T(5)>~·". A dead note is just "x".
std::string fretLabel(const song::NoteData& note);

} // namespace corvanta::view
