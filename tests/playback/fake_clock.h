#pragma once

#include "core/clock.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace corvanta::playback::testing {

// Virtual time for the sequencer: every wait ends at once by moving the clock to its deadline,
// so a song plays in microseconds with exact timestamps. A test can hold one wait open (the
// worker then sleeps until cancelled, as if stopped in the middle of a beat) and can run code
// on the worker at the moment a wait ends.
class FakeClock final : public core::Clock
{
public:
    using Nanos = std::chrono::nanoseconds;

    explicit FakeClock(Nanos start = std::chrono::seconds(1000)) : now_(start) {}

    Nanos Now() override
    {
        std::lock_guard lock(mu_);
        return now_;
    }

    bool WaitUntil(Nanos deadline, core::CancelHandle& cancel) override
    {
        int n = 0;
        std::function<void(int)> after;
        {
            std::lock_guard lock(mu_);
            n = ++waits_;
            after = afterWait_;
            if (n == holdAt_)
                held_ = true;
        }
        if (n == holdAt_) {
            heldCv_.notify_all();
            // Sleeps until the test stops the run; the real-time bound only keeps a broken
            // test from hanging.
            cancel.WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(20));
            return false;
        }
        if (cancel.Cancelled())
            return false;
        {
            std::lock_guard lock(mu_);
            if (deadline > now_)
                now_ = deadline;
        }
        if (after)
            after(n);
        return true;
    }

    // Moves virtual time on, as a slow event handler would.
    void Advance(Nanos d)
    {
        std::lock_guard lock(mu_);
        now_ += d;
    }

    // The n-th wait (counted from 1 over all runs) blocks until its run is cancelled.
    void HoldAtWait(int n)
    {
        std::lock_guard lock(mu_);
        holdAt_ = n;
    }

    // Blocks the test until the held wait has been reached; false after 20 s.
    bool AwaitHeld()
    {
        std::unique_lock lock(mu_);
        return heldCv_.wait_for(lock, std::chrono::seconds(20), [this] { return held_; });
    }

    // Runs `fn(n)` on the worker right after the n-th wait has ended normally, before the
    // worker goes on: the moment a stop or a restart races the worker.
    void AfterWait(std::function<void(int)> fn)
    {
        std::lock_guard lock(mu_);
        afterWait_ = std::move(fn);
    }

    int Waits()
    {
        std::lock_guard lock(mu_);
        return waits_;
    }

private:
    // Guards every field below; the worker and the test thread both use the clock.
    std::mutex mu_;
    std::condition_variable heldCv_;
    Nanos now_;
    int waits_ = 0;
    int holdAt_ = 0;
    bool held_ = false;
    std::function<void(int)> afterWait_;
};

} // namespace corvanta::playback::testing
