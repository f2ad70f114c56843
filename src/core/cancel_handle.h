#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace corvanta::core {

// A one-shot stop signal shared by the thread that starts a run and the run's worker. The
// worker can test it without blocking and can sleep until a deadline or the signal, whichever
// comes first. The handle's address is also the run's identity.
class CancelHandle
{
public:
    CancelHandle() = default;
    CancelHandle(const CancelHandle&) = delete;
    CancelHandle& operator=(const CancelHandle&) = delete;

    // Marks the run as cancelled and wakes a sleeping worker. Further calls change nothing.
    void Cancel();
    bool Cancelled() const;

    // Sleeps until `deadline` or until Cancel; true when the deadline was reached without a
    // cancel. A deadline in the past returns at once.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);

private:
    // Guards cancelled_; the condition variable wakes WaitUntil on Cancel.
    mutable std::mutex mu_;
    std::condition_variable cv_;
    bool cancelled_ = false;
};

} // namespace corvanta::core
