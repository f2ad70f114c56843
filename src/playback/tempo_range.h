#pragma once

#include "song/song.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvanta::playback {

inline constexpr std::int64_t kMinTempo = 20;
inline constexpr std::int64_t kMaxTempo = 400;

// Moves a tempo into kMinTempo ... kMaxTempo.
std::int64_t clampTempo(std::int64_t bpm);

// The song's own tempo: its Tempo, or 120 when that is 0 or below (also without a song).
std::int64_t songTempo(const song::Song* song);

// Reads a typed tempo: white space trimmed at both ends, then an optional sign and decimal
// digits and nothing else, from kMinTempo to kMaxTempo. None otherwise.
std::optional<std::int64_t> parseTempoEntry(std::string_view text);

} // namespace corvanta::playback
