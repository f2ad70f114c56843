#include "audio/device_clock.h"

#include <algorithm>
#include <cmath>

namespace corvanta::audio {

namespace {

// A mix start this far (in seconds of audio) off the line means the device stalled or started
// over: the old line no longer says anything about the new one.
constexpr double kJumpSeconds = 0.1;
// A line this far (in seconds) from the fit jumps to it rather than bending towards it.
constexpr double kLeapSeconds = 0.05;
// Below this spread of times (a variance, in square seconds) the rate is not measured yet.
constexpr double kMinTimeVariance = 1.0;
// No real device is this far from its nominal rate; a fit that says so is noise.
constexpr double kMaxRateError = 0.001;

} // namespace

void DeviceClock::restart(std::int64_t ns, std::uint64_t frames, double rate)
{
    started_ = true;
    lastNs_ = ns;
    lastFrames_ = frames;
    s0_ = 1.0;
    sx_ = sy_ = sxx_ = sxy_ = 0.0;
    placed_ = {ns, static_cast<double>(frames), rate};
    publish(placed_);
}

void DeviceClock::Observe(std::int64_t ns, std::uint64_t frames)
{
    if (resetWanted_.exchange(false, std::memory_order_acq_rel) || !started_ ||
        frames < lastFrames_) {
        restart(ns, frames, nominalRate_);
        return;
    }
    // Mixes asked for in one burst (as a device fills its buffer) say nothing about its pace.
    if (ns <= lastNs_)
        return;
    const Line before = placed_;
    const double dt = static_cast<double>(ns - lastNs_) * 1e-9;
    const double dy = static_cast<double>(frames - lastFrames_);
    const double expected = before.frame + static_cast<double>(ns - before.ns) * 1e-9 * before.rate;
    if (std::fabs(static_cast<double>(frames) - expected) > kJumpSeconds * nominalRate_) {
        restart(ns, frames, before.rate);
        return;
    }

    // Move the sums to the new mix as origin, let the old ones fade, and add the new one.
    const double sx = sx_, sy = sy_;
    sxx_ += -2.0 * dt * sx + dt * dt * s0_;
    sxy_ += -dt * sy - dy * sx + dt * dy * s0_;
    sx_ -= dt * s0_;
    sy_ -= dy * s0_;
    const double fade = std::exp(-dt / kMemorySeconds);
    s0_ = s0_ * fade + 1.0;
    sx_ *= fade;
    sy_ *= fade;
    sxx_ *= fade;
    sxy_ *= fade;
    lastNs_ = ns;
    lastFrames_ = frames;

    const double mx = sx_ / s0_;
    const double my = sy_ / s0_;
    const double vx = sxx_ / s0_ - mx * mx;
    double rate = nominalRate_;
    if (vx >= kMinTimeVariance)
        rate = std::clamp((sxy_ / s0_ - mx * my) / vx, nominalRate_ * (1.0 - kMaxRateError),
                          nominalRate_ * (1.0 + kMaxRateError));
    // Steer the published line towards the fit: its slope is the fit's rate plus what makes
    // good the distance between the two over about two minutes (within a bound), so the line
    // bends too gently for any two neighbouring notes to hear it and never overshoots.
    const double fitted = static_cast<double>(frames) + my - rate * mx;
    const double steer = kMaxSteerPpm * 1e-6 * nominalRate_;
    if (std::fabs(fitted - expected) > kLeapSeconds * nominalRate_)
        placed_ = {ns, fitted, rate}; // far off, as after the first bursts: no gentle way back
    else
        placed_ = {ns, expected,
                   rate + std::clamp((fitted - expected) / kSteerSeconds, -steer, steer)};
    publish(placed_);
}

void DeviceClock::publish(const Line& l)
{
    seq_.fetch_add(1, std::memory_order_acq_rel);
    lineNs_.store(l.ns, std::memory_order_release);
    lineFrame_.store(l.frame, std::memory_order_release);
    lineRate_.store(l.rate, std::memory_order_release);
    seq_.fetch_add(1, std::memory_order_acq_rel);
}

DeviceClock::Line DeviceClock::line() const
{
    for (;;) {
        const std::uint64_t before = seq_.load(std::memory_order_acquire);
        if (before & 1)
            continue;
        Line l{lineNs_.load(std::memory_order_acquire), lineFrame_.load(std::memory_order_acquire),
               lineRate_.load(std::memory_order_acquire)};
        if (seq_.load(std::memory_order_acquire) == before)
            return l;
    }
}

double DeviceClock::FrameAt(std::int64_t ns) const
{
    const Line l = line();
    if (l.frame < 0.0)
        return -1.0;
    return l.frame + static_cast<double>(ns - l.ns) * 1e-9 * l.rate;
}

double DeviceClock::rate() const
{
    const Line l = line();
    return l.frame < 0.0 ? nominalRate_ : l.rate;
}

} // namespace corvanta::audio
