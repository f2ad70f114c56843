#pragma once

#include <atomic>
#include <cstdint>

namespace corvanta::audio {

// Where the output device is, in frames, at a given steady-clock time.
//
// The device asks for audio in bursts: the moment a mix starts wanders by several milliseconds
// around the moment its frames are heard, as the system's buffers fill and drain, while the
// frames themselves are played at the device's own steady rate, which differs from the
// nominal rate by up to a few hundred parts per million. So the clock fits one straight line,
// frames against time, through the recent mix starts (a least-squares fit that forgets over
// about `kMemorySeconds`). The line it answers along follows that fit, closing the distance
// over about `kSteerSeconds` with a slope at most `kMaxSteerPpm` off the fit's rate, so a note
// keeps its distance from its neighbours within a small fraction of a millisecond while the
// line still follows the device's rate instead of drifting away from it.
//
// `Observe` runs on the mixing thread: no lock, no allocation. `FrameAt` may run on any thread;
// the line is published under an even/odd sequence count.
class DeviceClock
{
public:
    static constexpr double kMemorySeconds = 300.0;
    static constexpr double kSteerSeconds = 120.0;
    static constexpr double kMaxSteerPpm = 50.0;

    explicit DeviceClock(double nominalRate) : nominalRate_(nominalRate) {}

    // A mix began at `ns` (steady clock, since its epoch) with `frames` frames mixed before it.
    void Observe(std::int64_t ns, std::uint64_t frames);

    // The frame the device is at, on the fitted line, at `ns`; -1 before the first mix.
    double FrameAt(std::int64_t ns) const;

    // Frames per second along the line (the nominal rate until there is enough to measure).
    double rate() const;

    // Forgets everything seen, as after the device was opened again: the next `Observe` starts
    // a new line. Any thread.
    void Reset() { resetWanted_.store(true, std::memory_order_release); }

private:
    struct Line
    {
        std::int64_t ns = 0;
        double frame = -1.0;
        double rate = 0.0;
    };
    Line line() const;
    void publish(const Line& l);

    void restart(std::int64_t ns, std::uint64_t frames, double rate);

    const double nominalRate_;
    std::atomic<bool> resetWanted_{false};

    // The fit, touched only by the thread that calls `Observe`. Sums of weights, times (seconds
    // before the latest mix start) and frames (relative to the latest mix's frame count).
    bool started_ = false;
    std::int64_t lastNs_ = 0;
    std::uint64_t lastFrames_ = 0;
    double s0_ = 0.0, sx_ = 0.0, sy_ = 0.0, sxx_ = 0.0, sxy_ = 0.0;
    // The line last published, also only for that thread.
    Line placed_;

    // The published line.
    std::atomic<std::uint64_t> seq_{0};
    std::atomic<std::int64_t> lineNs_{0};
    std::atomic<double> lineFrame_{-1.0};
    std::atomic<double> lineRate_{0.0};
};

} // namespace corvanta::audio
