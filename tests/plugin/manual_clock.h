#pragma once

#include "core/clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace corvanta::plugin::testing {

// Virtual time that moves only when the test says so. Background tasks sleeping on it wake when
// the test advances past their deadline (within a couple of milliseconds of real time) or at
// once when cancelled; the test can wait until a task is asleep at a given deadline, which
// tells it the task has finished everything before that point. A cancel that has fired wins
// over a deadline that has passed.
class ManualClock final : public core::Clock
{
public:
    using Nanos = std::chrono::nanoseconds;

    explicit ManualClock(Nanos start = std::chrono::seconds(1000)) : now_(start) {}

    Nanos Now() override
    {
        std::lock_guard lock(mu_);
        return now_;
    }

    bool WaitUntil(Nanos deadline, core::CancelHandle& cancel) override
    {
        {
            std::lock_guard lock(mu_);
            waiting_.push_back(deadline);
        }
        changed_.notify_all();
        bool reached = false;
        for (;;) {
            if (!cancel.WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(2)))
                break;
            std::lock_guard lock(mu_);
            if (now_ >= deadline) {
                reached = !cancel.Cancelled();
                break;
            }
        }
        {
            std::lock_guard lock(mu_);
            waiting_.erase(std::find(waiting_.begin(), waiting_.end(), deadline));
        }
        changed_.notify_all();
        return reached;
    }

    void Advance(Nanos d)
    {
        std::lock_guard lock(mu_);
        now_ += d;
    }

    // Blocks until some task sleeps with exactly `deadline`; false after 10 s of real time.
    bool AwaitSleeper(Nanos deadline)
    {
        std::unique_lock lock(mu_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
            return std::find(waiting_.begin(), waiting_.end(), deadline) != waiting_.end();
        });
    }

    // Blocks until exactly `n` tasks sleep; false after 10 s of real time.
    bool AwaitSleepers(std::size_t n)
    {
        std::unique_lock lock(mu_);
        return changed_.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return waiting_.size() == n; });
    }

    std::size_t Sleepers()
    {
        std::lock_guard lock(mu_);
        return waiting_.size();
    }

private:
    // Guards now_ and waiting_; changed_ announces every change of waiting_.
    std::mutex mu_;
    std::condition_variable changed_;
    Nanos now_;
    std::vector<Nanos> waiting_;
};

} // namespace corvanta::plugin::testing
