/*
 * Forwards the clock interface to std::chrono::steady_clock and to the cancel handle.
 */
#include "core/clock.h"

namespace corvanta::core {

std::chrono::nanoseconds SteadyClock::Now()
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

bool SteadyClock::WaitUntil(std::chrono::nanoseconds deadline, CancelHandle& cancel)
{
    // The deadline is read as a steady_clock time since its epoch, matching what Now returns.
    return cancel.WaitUntil(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline)));
}

} // namespace corvanta::core
