#include "plugin/ticker.h"

#include <algorithm>
#include <limits>

namespace corvanta::plugin {

namespace {

using std::chrono::nanoseconds;

// start + k * period, saturating instead of overflowing.
nanoseconds tickTime(nanoseconds start, std::int64_t k, nanoseconds period)
{
    std::int64_t offset = 0;
    std::int64_t sum = 0;
    if (__builtin_mul_overflow(k, period.count(), &offset) ||
        __builtin_add_overflow(start.count(), offset, &sum))
        return nanoseconds(std::numeric_limits<std::int64_t>::max());
    return nanoseconds(sum);
}

} // namespace

nanoseconds clampTickPeriod(nanoseconds period)
{
    return std::clamp(period, kMinTickPeriod, kMaxTickPeriod);
}

nanoseconds tickPeriodFromMillis(std::int64_t ms)
{
    const std::int64_t maxMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(kMaxTickPeriod).count();
    return clampTickPeriod(std::chrono::milliseconds(std::clamp<std::int64_t>(ms, 0, maxMs)));
}

void runTicker(core::Clock& clock, core::CancelHandle& cancel, nanoseconds start,
               nanoseconds period, const std::function<void()>& onTick)
{
    // The next tick the ticker has not produced yet, and whether one is waiting to be taken.
    std::int64_t next = 1;
    bool pending = false;
    for (;;) {
        if (pending) {
            pending = false;
            if (cancel.Cancelled())
                return;
        } else {
            if (!clock.WaitUntil(tickTime(start, next, period), cancel))
                return;
            ++next;
        }
        if (onTick)
            onTick();
        // Every tick up to `due` fell due while onTick ran: one waits, the rest are dropped.
        const nanoseconds now = clock.Now();
        const std::int64_t due = now > start ? (now - start) / period : 0;
        if (due >= next) {
            pending = true;
            next = due + 1;
        }
    }
}

} // namespace corvanta::plugin
