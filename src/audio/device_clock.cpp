#include "audio/device_clock.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvanta::audio {

namespace {

// A mix this far (in seconds of audio) off the line means the device stalled or started over:
// the old line no longer says anything about the new one.
constexpr double kJumpSeconds = 0.1;
// A line this far (in seconds) from the fit jumps to it rather than bending towards it.
constexpr double kLeapSeconds = 0.05;
// The least time between two points whose rate counts, and how many points it takes before
// the rate is reported as measured. Until then the line is the fit itself: it is still being
// learnt, and bending towards it gently would leave it off for minutes.
constexpr double kMinPairSeconds = 20.0;
constexpr std::size_t kMinPoints = 8;
// No real device is this far from its nominal rate; a fit that says so is noise.
constexpr double kMaxRateError = 0.001;

// The median of [begin, end), which it reorders.
double median(double* begin, double* end)
{
    double* mid = begin + (end - begin) / 2;
    std::nth_element(begin, mid, end);
    return *mid;
}

} // namespace

void DeviceClock::restart(std::int64_t ns, std::uint64_t frames, double rate)
{
    started_ = true;
    lastNs_ = ns;
    lastFrames_ = frames;
    windowNs_ = ns;
    firstWindow_ = true;
    haveBest_ = false;
    first_ = 0;
    points_ = 0;
    placed_ = {ns, static_cast<double>(frames), rate};
    peakAhead_ = 0.0;
    ahead_.store(0.0, std::memory_order_release);
    measured_.store(0.0, std::memory_order_release);
    publish(placed_);
}

void DeviceClock::Observe(std::int64_t ns, std::uint64_t frames)
{
    if (resetWanted_.exchange(false, std::memory_order_acq_rel) || !started_ ||
        frames < lastFrames_) {
        restart(ns, frames, nominalRate_);
        return;
    }
    const double dt = static_cast<double>(ns - lastNs_) * 1e-9;
    lastNs_ = ns;
    lastFrames_ = frames;
    if (std::fabs(static_cast<double>(frames) - placed_.at(ns)) > kJumpSeconds * nominalRate_) {
        restart(ns, frames, placed_.rate);
        return;
    }

    // The furthest ahead of the nominal pace in this window is where the buffer was full.
    const double score =
        static_cast<double>(frames) - static_cast<double>(ns - windowNs_) * 1e-9 * nominalRate_;
    if (!haveBest_ || score >= bestScore_) {
        haveBest_ = true;
        bestScore_ = score;
        bestNs_ = ns;
        bestFrames_ = frames;
    }
    if (static_cast<double>(ns - windowNs_) * 1e-9 >= kWindowSeconds) {
        if (!firstWindow_)
            fit(bestNs_, bestFrames_);
        firstWindow_ = false;
        windowNs_ = ns;
        haveBest_ = false;
    }

    // After any fit above: the lead over the line now published.
    peakAhead_ = std::max({0.0, static_cast<double>(frames) - placed_.at(ns),
                           peakAhead_ - std::max(dt, 0.0) * kAheadForgetPerSecond * nominalRate_});
    ahead_.store(peakAhead_, std::memory_order_release);
}

void DeviceClock::fit(std::int64_t ns, std::uint64_t frames)
{
    const double expected = placed_.at(ns);
    if (points_ == kMaxPoints) {
        first_ = (first_ + 1) % kMaxPoints;
        --points_;
    }
    const std::size_t slot = (first_ + points_) % kMaxPoints;
    pointNs_[slot] = ns;
    pointFrames_[slot] = frames;
    ++points_;
    const auto pointAt = [this](std::size_t i) {
        const std::size_t k = (first_ + i) % kMaxPoints;
        return std::pair{pointNs_[k], pointFrames_[k]};
    };

    // The rate: the median of the rates between pairs of points far enough apart, and how far
    // those rates stray from it.
    double rate = nominalRate_;
    std::size_t n = 0;
    for (std::size_t i = 0; i < points_; ++i)
        for (std::size_t j = i + 1; j < points_; ++j) {
            const auto [ti, fi] = pointAt(i);
            const auto [tj, fj] = pointAt(j);
            const double span = static_cast<double>(tj - ti) * 1e-9;
            if (span >= kMinPairSeconds)
                scratch_[n++] = (static_cast<double>(fj) - static_cast<double>(fi)) / span;
        }
    if (n >= 3) {
        rate =
            std::clamp(median(scratch_.data(), scratch_.data() + n),
                       nominalRate_ * (1.0 - kMaxRateError), nominalRate_ * (1.0 + kMaxRateError));
        for (std::size_t i = 0; i < n; ++i)
            scratch_[i] = std::fabs(scratch_[i] - rate);
        const double spread = median(scratch_.data(), scratch_.data() + n);
        if (points_ >= kMinPoints && spread <= kMaxSpreadPpm * 1e-6 * nominalRate_)
            measured_.store(rate, std::memory_order_release);
    }
    // Where the line is now: the median of where each point puts it.
    for (std::size_t i = 0; i < points_; ++i) {
        const auto [t, f] = pointAt(i);
        scratch_[i] = static_cast<double>(f) + static_cast<double>(ns - t) * 1e-9 * rate;
    }
    const double fitted = median(scratch_.data(), scratch_.data() + points_);

    // Steer the published line towards the fit: its slope is the fit's rate plus what makes
    // good the distance between the two over about two minutes (within a bound), so the line
    // bends too gently for any two neighbouring notes to hear it and never overshoots.
    const double steer = kMaxSteerPpm * 1e-6 * nominalRate_;
    if (points_ < kMinPoints || std::fabs(fitted - expected) > kLeapSeconds * nominalRate_) {
        // Still learning, or far off: no gentle way there.
        placed_ = {ns, fitted, rate};
        // The mixes seen ahead of the old line are that much less ahead of the new one.
        peakAhead_ = std::max(0.0, peakAhead_ - (fitted - expected));
    } else {
        placed_ = {ns, expected,
                   rate + std::clamp((fitted - expected) / kSteerSeconds, -steer, steer)};
    }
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
    return l.at(ns);
}

double DeviceClock::rate() const
{
    const Line l = line();
    return l.frame < 0.0 ? nominalRate_ : l.rate;
}

} // namespace corvanta::audio
