#pragma once

#include "core/cancel_handle.h"

#include <chrono>

namespace corvanta::core {

// Where the sequencer gets its time and its waits. The program uses SteadyClock; tests use a
// clock that advances virtual time at once, so a minute of music takes microseconds.
class Clock
{
public:
    virtual ~Clock() = default;

    // Monotonic time since an arbitrary origin.
    virtual std::chrono::nanoseconds Now() = 0;

    // Returns once Now() has reached `deadline` (true) or `cancel` has fired (false), whichever
    // comes first. A deadline already passed returns true at once unless cancelled.
    virtual bool WaitUntil(std::chrono::nanoseconds deadline, CancelHandle& cancel) = 0;
};

// The real clock: std::chrono::steady_clock, woken early by the cancel handle.
class SteadyClock final : public Clock
{
public:
    std::chrono::nanoseconds Now() override;
    bool WaitUntil(std::chrono::nanoseconds deadline, CancelHandle& cancel) override;
};

} // namespace corvanta::core
