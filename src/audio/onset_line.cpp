#include "audio/onset_line.h"

#include <cmath>
#include <cstdlib>

namespace corvanta::audio {

std::uint64_t OnsetLine::Place(std::int64_t dueNs, const Now& now)
{
    if (now.clockFrame < 0.0)
        return 0;
    const double margin = kMarginSeconds * rate_;
    // The clock's line runs through the starts of the mixes: by the time a note is placed, the
    // latest mix may have taken a period past it, and the next one may take another.
    const double target = now.clockFrame + now.ahead + 2.0 * static_cast<double>(now.period) +
                          margin + kCushionSeconds * rate_;
    const double off = std::fabs(frameAt(dueNs) - target);
    const bool paused = static_cast<double>(std::llabs(dueNs - lastDueNs_)) * 1e-9 >= kPauseSeconds;
    const double measured = now.rate > 0.0 ? now.rate : nominalRate_;
    if (!drawn_ || off > kLostSeconds * rate_ || (paused && off > kMaxDriftSeconds * rate_)) {
        redrawn_ += drawn_ ? 1 : 0;
        drawn_ = true;
        anchorNs_ = dueNs;
        anchorFrame_ = target;
        rate_ = measured;
    } else if (paused || (now.rate > 0.0 && now.rate != rate_)) {
        anchorFrame_ = frameAt(dueNs);
        anchorNs_ = dueNs;
        rate_ = measured;
    }
    lastDueNs_ = dueNs;
    double frame = frameAt(dueNs);
    const double earliest = static_cast<double>(now.mixed + now.period) + margin;
    if (frame < earliest) {
        if (static_cast<double>(now.ns - dueNs) * 1e-9 > kLateArrivalSeconds)
            return 0;
        anchorFrame_ += earliest - frame;
        ++moved_;
        frame = earliest;
    }
    return static_cast<std::uint64_t>(std::llround(frame));
}

} // namespace corvanta::audio
