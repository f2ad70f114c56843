#pragma once

#include <cstdint>

namespace corvanta::audio {

// The one format every sound is mixed in: 44,100 frames per second, stereo, 32-bit float,
// interleaved left then right.
inline constexpr int kSampleRate = 44100;
inline constexpr int kChannels = 2;

} // namespace corvanta::audio
