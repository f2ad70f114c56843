/*
 * Keeps the cancel flag under a mutex; Cancel wakes every waiter after releasing the lock.
 */
#include "core/cancel_handle.h"

namespace corvanta::core {

void CancelHandle::Cancel()
{
    {
        std::lock_guard lock(mu_);
        cancelled_ = true;
    }
    cv_.notify_all();
}

bool CancelHandle::Cancelled() const
{
    std::lock_guard lock(mu_);
    return cancelled_;
}

bool CancelHandle::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(mu_);
    // The predicate also catches a Cancel made before the wait began.
    cv_.wait_until(lock, deadline, [this] { return cancelled_; });
    return !cancelled_;
}

} // namespace corvanta::core
