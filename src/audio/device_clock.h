#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace corvanta::audio {

// Where the output device is, in frames, at a given steady-clock time.
//
// The device asks for audio in bursts, and a mix starts whenever the sound server has room for
// it: late by however much a busy moment delayed the request (tens of milliseconds at times),
// but never earlier than a full buffer allows. So the moments the buffer was full lie on one
// straight line, frames against time, at the device's own rate, which differs from the nominal
// rate by up to a few hundred parts per million, while the other mixes scatter behind it. The
// clock keeps the mix that ran furthest ahead in each `kWindowSeconds` (the latest
// `kMaxPoints` of them), and fits a line through those that a few odd windows cannot tilt: its
// rate is the median of the rates between pairs of points at least 20 s apart, its position the
// median of the points' distances from it. While a busy machine keeps the buffer from filling,
// the pairs disagree, and the rate is not reported as measured. The line it answers along follows
// that fit, closing the distance over about `kSteerSeconds` with a slope at most `kMaxSteerPpm` off
// the fit's rate.
//
// `Observe` runs on the mixing thread: no lock, no allocation. The readers may run on any
// thread; the line is published under an even/odd sequence count.
class DeviceClock
{
public:
    static constexpr double kWindowSeconds = 5.0;
    static constexpr std::size_t kMaxPoints = 32;
    static constexpr double kMaxSpreadPpm = 15.0;
    static constexpr double kSteerSeconds = 120.0;
    static constexpr double kMaxSteerPpm = 50.0;

    explicit DeviceClock(double nominalRate) : nominalRate_(nominalRate) {}

    // A mix began at `ns` (steady clock, since its epoch) with `frames` frames mixed before it.
    void Observe(std::int64_t ns, std::uint64_t frames);

    // The frame the device is at, on the fitted line, at `ns`; -1 before the first mix.
    double FrameAt(std::int64_t ns) const;

    // Frames per second along the line (the nominal rate until there is enough to measure).
    double rate() const;
    // The device's rate as measured, without the line's steering; 0 until enough windows have
    // been seen and the rates between their pairs agree within `kMaxSpreadPpm` (their median
    // distance from the median). The last such rate stays while later ones agree less.
    double measuredRate() const { return measured_.load(std::memory_order_acquire); }

    // How far the mixes have lately run ahead of the line, in frames (0 or more): the most
    // seen, forgotten at `kAheadForgetPerSecond` seconds per second. A note placed this far
    // beyond the line is not overtaken by a mix that comes early.
    double ahead() const { return ahead_.load(std::memory_order_acquire); }
    static constexpr double kAheadForgetPerSecond = 0.0005;

    // Forgets everything seen, as after the device was opened again: the next `Observe` starts
    // a new line. Any thread.
    void Reset() { resetWanted_.store(true, std::memory_order_release); }

private:
    struct Line
    {
        std::int64_t ns = 0;
        double frame = -1.0;
        double rate = 0.0;
        // The frame on the line at `t`.
        double at(std::int64_t t) const
        {
            return frame + static_cast<double>(t - ns) * 1e-9 * rate;
        }
    };
    Line line() const;
    void publish(const Line& l);

    void restart(std::int64_t ns, std::uint64_t frames, double rate);
    // Adds the window's furthest mix to the fit and steers the line towards the fit.
    void fit(std::int64_t ns, std::uint64_t frames);

    const double nominalRate_;
    std::atomic<bool> resetWanted_{false};

    // Touched only by the thread that calls `Observe`.
    bool started_ = false;
    std::uint64_t lastFrames_ = 0;
    std::int64_t lastNs_ = 0;
    // The current window and the mix in it furthest ahead of the nominal rate.
    std::int64_t windowNs_ = 0;
    // The first window after a start holds the device filling its buffer: not fitted.
    bool firstWindow_ = true;
    bool haveBest_ = false;
    double bestScore_ = 0.0;
    std::int64_t bestNs_ = 0;
    std::uint64_t bestFrames_ = 0;
    // The windows' furthest mixes, oldest first from `first_`, and room to take medians.
    std::array<std::int64_t, kMaxPoints> pointNs_{};
    std::array<std::uint64_t, kMaxPoints> pointFrames_{};
    std::size_t first_ = 0;
    std::size_t points_ = 0;
    std::array<double, kMaxPoints*(kMaxPoints - 1) / 2> scratch_{};
    // The line last published, and the mixes' lead over it.
    Line placed_;
    double peakAhead_ = 0.0;

    // The published line.
    std::atomic<std::uint64_t> seq_{0};
    std::atomic<std::int64_t> lineNs_{0};
    std::atomic<double> lineFrame_{-1.0};
    std::atomic<double> lineRate_{0.0};
    std::atomic<double> ahead_{0.0};
    std::atomic<double> measured_{0.0};
};

} // namespace corvanta::audio
