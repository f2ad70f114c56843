#pragma once

#include "playback/position.h"

#include <cstdint>

namespace corvanta::shell {

using playback::Position;

// Moves one staff's beat mark (its start mark or its playing highlight, kept in staff-local
// measures) to the song-wide position `target`. A staff shows the mark when the target lies
// within its `measureCount` measures starting at `measureOffset`, and clears it otherwise; a
// target of (-1, -1) therefore clears every staff. Returns true when the mark changed, that
// is when the staff must be redrawn.
bool placeMark(Position& mark, std::int64_t measureOffset, std::int64_t measureCount,
               Position target);

// Cuts the song-wide passage from `from` to `to` (both included; a `to` beat of -1 is its whole
// measure) to one staff's measures, in staff-local measures: an end beyond the staff becomes
// the staff's first beat or the end of its last measure. A passage that misses the staff, or
// an invalid `from`, leaves none (-1, -1) for both ends. Returns true when either end changed.
bool placePassage(Position& first, Position& last, std::int64_t measureOffset,
                  std::int64_t measureCount, Position from, Position to);

} // namespace corvanta::shell
