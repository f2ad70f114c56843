#include "plugin/task_group.h"

#include <algorithm>

namespace corvanta::plugin {

TaskGroup::~TaskGroup()
{
    std::vector<Task> all;
    {
        std::lock_guard lock(mu_);
        all.swap(tasks_);
    }
    join(all);
}

void TaskGroup::Start(std::function<void()> work)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([work = std::move(work), done] {
        work();
        done->store(true, std::memory_order_release);
    });
    std::vector<Task> finished;
    {
        std::lock_guard lock(mu_);
        auto split = std::stable_partition(tasks_.begin(), tasks_.end(), [](const Task& t) {
            return !t.done->load(std::memory_order_acquire);
        });
        finished.assign(std::make_move_iterator(split), std::make_move_iterator(tasks_.end()));
        tasks_.erase(split, tasks_.end());
        tasks_.push_back({std::move(thread), std::move(done)});
    }
    // Joined outside the lock: a finished thread may still be leaving its function.
    join(finished);
}

std::size_t TaskGroup::size() const
{
    std::lock_guard lock(mu_);
    return tasks_.size();
}

void TaskGroup::join(std::vector<Task>& tasks)
{
    for (auto& t : tasks) {
        // A task that drops the last reference to its owner ends up here on its own thread.
        if (t.thread.get_id() == std::this_thread::get_id())
            t.thread.detach();
        else if (t.thread.joinable())
            t.thread.join();
    }
}

} // namespace corvanta::plugin
