#pragma once

#include "core/ui_thread.h"

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace corvanta::playback::testing {

// The test thread plays the UI thread: work handed over on it runs at once, work from any
// other thread waits in a queue until drain(), as the toolkit's event loop would hold it.
class UiQueue
{
public:
    core::RunOnUiThread runner()
    {
        return [this](std::function<void()> fn) {
            if (std::this_thread::get_id() == ui_) {
                fn();
                return;
            }
            std::lock_guard lock(mu_);
            work_.push_back(std::move(fn));
        };
    }

    // Runs the queued work in order, including work queued meanwhile.
    void drain()
    {
        for (;;) {
            std::function<void()> fn;
            {
                std::lock_guard lock(mu_);
                if (work_.empty())
                    return;
                fn = std::move(work_.front());
                work_.pop_front();
            }
            fn();
        }
    }

private:
    const std::thread::id ui_ = std::this_thread::get_id();
    // Guards work_: workers append, the test thread drains.
    std::mutex mu_;
    std::deque<std::function<void()>> work_;
};

} // namespace corvanta::playback::testing
