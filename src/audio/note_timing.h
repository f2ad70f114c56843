#pragma once

#include <cstdint>

namespace corvanta::audio {

// Release tail rendered after every note: half a second.
inline constexpr std::int64_t kReleaseTailFrames = 22050;

// MIDI velocity for a level in 0..1: × 127, rounded half away from zero, limited to 0..127.
int midiVelocity(double velocity);

// Frames a note of `durationMs` renders, its length plus the release tail; -1 when the
// duration lies outside what the engine can play (below -500 ms, or beyond the integer range).
std::int64_t noteTotalFrames(std::int64_t durationMs);

// The frame at which the note is released.
std::int64_t noteEndFrame(std::int64_t durationMs);

} // namespace corvanta::audio
