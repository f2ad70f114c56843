#pragma once

#include "audio/audio_sample.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace corvanta::audio {

// Left and right values of `sample` at a fractional frame position, linearly interpolated
// between neighbouring frames; the position is clamped to the sample.
std::pair<float, float> sampleFrameAt(const AudioSample& sample, double position);

// Read-position step per output frame at 44,100 Hz for a pitch shift in semitones.
double sampleStep(const AudioSample& sample, double pitchShift);

// Output frames `sample` renders to at `pitchShift`: ceil(frames / step), at least 1; 0 for an
// empty sample.
std::size_t sampleOutputFrames(const AudioSample& sample, double pitchShift);

// Renders `sample` as interleaved stereo floats into `out` (2 × sampleOutputFrames values),
// calling `keepGoing(framesDone)` before every 1,024 frames; rendering stops when it says
// false. Returns the frames rendered.
std::size_t renderSampleInto(const AudioSample& sample, double volume, double pitchShift,
                             std::span<float> out,
                             const std::function<bool(std::size_t)>& keepGoing);

// Renders the whole sample as interleaved stereo floats at 44,100 Hz; empty when the sample is
// empty or `generationCounter` moves away from `generation` while rendering.
std::vector<float> renderSamplePCM(const AudioSample& sample, std::int64_t generation,
                                   double volume, double pitchShift,
                                   const std::atomic<std::int64_t>& generationCounter);

} // namespace corvanta::audio
