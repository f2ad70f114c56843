#pragma once

#include "core/cancel_handle.h"
#include "core/clock.h"

#include <chrono>
#include <functional>

namespace corvanta::plugin {

// Periods of plugin timers and metronomes are kept within these bounds: a shorter one would let
// a plugin keep a core busy, a longer one would overflow the clock's arithmetic.
inline constexpr std::chrono::nanoseconds kMinTickPeriod = std::chrono::milliseconds(10);
inline constexpr std::chrono::nanoseconds kMaxTickPeriod = std::chrono::hours(24 * 365 * 30);

// `period` raised or lowered into [kMinTickPeriod, kMaxTickPeriod].
std::chrono::nanoseconds clampTickPeriod(std::chrono::nanoseconds period);
// A timer interval given in milliseconds, clamped as above (without overflowing on the way).
std::chrono::nanoseconds tickPeriodFromMillis(std::int64_t ms);

// Calls `onTick` at start + k * period for k = 1, 2, ... on the calling thread until `cancel`
// fires; sleeps on `clock` in between. The deadlines are fixed multiples of the period, so the
// cost of a tick never shifts later ones. Ticks that fall due while `onTick` runs are not
// queued: one of them is delivered at once after it returns and the others are dropped, as a
// ticker with room for one pending tick would. A tick already due when the cancel fires may
// still be delivered. `period` must be positive.
void runTicker(core::Clock& clock, core::CancelHandle& cancel, std::chrono::nanoseconds start,
               std::chrono::nanoseconds period, const std::function<void()>& onTick);

} // namespace corvanta::plugin
