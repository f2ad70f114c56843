#pragma once

#include "audio/device_clock.h"
#include "audio/output_format.h"
#include "audio/pcm_stream.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace corvanta::audio {

// Holds a mix under a ceiling: the signal is multiplied by the gain, and whatever would rise
// above the ceiling is turned down at once and let back up over about a tenth of a second, so
// loud passages do not clip and quiet ones are not made quieter. A gain of 0 only clamps to
// -1..1. With a level target the gain also follows the music: it sinks within a few
// hundredths of a second when the mix's recent peaks (over about a second) would go above the
// target and climbs back over a few seconds when they stay below it, between 1 and the
// largest gain.
class Limiter
{
public:
    Limiter() = default;
    Limiter(float gain, float ceiling, float target = 0.0f, float maxGain = 1.0f);
    // Processes `frames` interleaved stereo frames in place.
    void process(float* frames, std::size_t count);
    bool active() const { return gain_ > 0.0f; }
    float gain() const { return gain_; }

    // One step for a frame: the gain reduction after `current`, given the frame's peak (after
    // the gain) and the ceiling.
    static float step(float current, float peak, float ceiling);

    // The band's settings: playback and export start at four times the mix, aim its peaks at
    // -4 dBFS, and never let them above -1 dBFS.
    static Limiter band() { return Limiter(4.0f, 0.891f, 0.63f, 16.0f); }

private:
    float gain_ = 0.0f;
    float ceiling_ = 1.0f;
    float limit_ = 1.0f;
    float target_ = 0.0f;
    float maxGain_ = 1.0f;
    float envelope_ = 0.0f;
};

// Sums the active streams for the output device. `Mix` runs on the device's thread and takes
// no lock and allocates nothing: streams sit in a fixed table of atomic slots that render
// workers fill and only the mixer (or `Close`, once the device has stopped) empties.
class Mixer
{
public:
    static constexpr std::size_t kMaxStreams = 512;

    // `generation` is the engine's stop counter; streams of an older generation are dropped.
    explicit Mixer(const std::atomic<std::int64_t>& generation);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Hands `stream` to the mixer; false when the table is full or the mixer is closed, in
    // which case the caller still owns it. Otherwise the caller keeps it alive until
    // `stream->released()`.
    bool Add(PcmStream* stream);

    // Fills `out` with `frames` interleaved stereo frames: the sum of every live stream, each
    // from its start frame on, clamped to -1..1 (or, with the limiter on, raised by the master
    // gain and held under the ceiling). Drained streams and streams of an older generation are
    // released.
    void Mix(float* out, std::size_t frames);

    // Puts `limiter` on the mix (a default one only clamps). Any thread; the next mix takes it
    // up.
    void SetLimiter(const Limiter& limiter);

    // Releases every stream and refuses new ones. Only once the device no longer calls `Mix`.
    void Close();

    // Frames mixed so far (the device's clock).
    std::uint64_t framesMixed() const { return framesMixed_.load(std::memory_order_acquire); }
    // Where the device is at a steady-clock time, fitted through the starts of the mixes.
    const DeviceClock& clock() const { return clock_; }
    // Frames the device asked for in its latest mix: how far one mix reaches past
    // `framesMixed`.
    std::uint64_t period() const { return period_.load(std::memory_order_relaxed); }
    // Streams currently in the table.
    std::size_t activeStreams() const;
    // True when every stream in the table can supply `frames` more frames or has no more to
    // give, so a mix of that length will not run short of rendered audio. Only from the
    // thread that calls `Mix`.
    bool Ready(std::size_t frames) const;

private:
    void releaseSlot(std::size_t i, PcmStream* s);

    const std::atomic<std::int64_t>& generation_;
    std::array<std::atomic<PcmStream*>, kMaxStreams> slots_{};
    std::atomic<bool> closed_{false};
    std::atomic<std::uint64_t> framesMixed_{0};
    std::atomic<std::uint64_t> period_{0};
    DeviceClock clock_{static_cast<double>(kSampleRate)};
    // The limiter asked for, handed to the mixing thread through `limiterChanged_`.
    std::mutex wantMu_; // guards wanted_; the mixing thread only tries it
    Limiter wanted_;
    std::atomic<bool> limiterChanged_{false};
    // Touched only by the thread that mixes.
    Limiter limiter_;
};

} // namespace corvanta::audio
