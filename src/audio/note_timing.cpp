/*
 * Converts note velocities and millisecond lengths to MIDI values and frame counts at kSampleRate,
 * avoiding integer overflow.
 */
#include "audio/note_timing.h"

#include "audio/output_format.h"

#include <cmath>
#include <limits>

namespace corvanta::audio {

int midiVelocity(double velocity)
{
    if (!(velocity > 0.0)) // also NaN
        return 0;
    if (velocity >= 1.0)
        return 127;
    return static_cast<int>(std::lround(velocity * 127.0));
}

std::int64_t noteTotalFrames(std::int64_t durationMs)
{
    // The tail is scaled by 1000 so there is only one division. Example: 1000 ms gives (44,100,000
    // + 22,050,000) / 1000 = 66,150 frames.
    constexpr std::int64_t tail = kReleaseTailFrames * 1000;
    if (durationMs < -500 ||
        durationMs > (std::numeric_limits<std::int64_t>::max() - tail) / kSampleRate)
        return -1;
    return (durationMs * kSampleRate + tail) / 1000;
}

std::int64_t noteEndFrame(std::int64_t durationMs)
{
    // Saturates instead of letting the multiplication overflow.
    if (durationMs > std::numeric_limits<std::int64_t>::max() / kSampleRate)
        return std::numeric_limits<std::int64_t>::max();
    if (durationMs < std::numeric_limits<std::int64_t>::min() / kSampleRate)
        return std::numeric_limits<std::int64_t>::min();
    return durationMs * kSampleRate / 1000;
}

} // namespace corvanta::audio
