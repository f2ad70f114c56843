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

} // namespace corvanta::shell
