#pragma once

#include "playback/position.h"
#include "song/song.h"

namespace corvanta::shell {

// The keyboard's moves of the start position, over the beats of the first track (the beats
// playback starts from).
enum class Move {
    PreviousBeat,    // Left
    NextBeat,        // Right
    PreviousMeasure, // Ctrl+Left: the first beat of the measure before
    NextMeasure,     // Ctrl+Right: the first beat of the measure after
    First,           // Home
    Last,            // End: the last beat of the song
};

// Where `move` takes the start position `from`. Beat moves cross bar lines and pass over
// measures without beats; every move stops at the song's first or last beat. Without a start
// position every move but Last goes to the first beat. None (-1, -1) when the song has no beat.
playback::Position movePosition(const song::Song& song, playback::Position from, Move move);

} // namespace corvanta::shell
