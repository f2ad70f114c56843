#pragma once

#include "playback/position.h"
#include "song/song.h"

#include <cstdint>

namespace corvanta::shell {

// Tracks of one measure move at their own rhythm: beat 3 of the first track (which drives
// playback) may sound with beat 6 of another. These find the beat of one track that sounds at
// a moment of another.

// Tick position of `beat` in the track's `measure` (its beats before it added up, each of 0 or
// below counted as 960); -1 when the track has no such beat.
std::int64_t beatTick(const song::Track& track, std::int64_t measure, std::int64_t beat);

// The beat of the track's `measure` that sounds at `tick`: the last one starting at or before
// it (the first for a tick below 0). -1 when the measure is missing or has no beats.
std::int64_t beatAtTick(const song::Track& track, std::int64_t measure, std::int64_t tick);

// `position`, a beat of track `from`, as the beat of track `to` sounding at the same moment.
// None (-1, -1) when either track or the measure is missing or `to` has no beat there.
playback::Position mapBeat(const song::Song& song, std::int64_t from, std::int64_t to,
                           playback::Position position);

// The last beat of track `to` that starts before beat `position` of track `from` has ended:
// where a passage ending on that beat ends in track `to`. A beat of -1 (the whole measure)
// stays -1. None when either track or the measure is missing or `to` has no beat there.
playback::Position mapBeatEnd(const song::Song& song, std::int64_t from, std::int64_t to,
                              playback::Position position);

} // namespace corvanta::shell
