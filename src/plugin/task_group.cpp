/*
 * Runs each task on its own thread and tracks it with a done flag that is set under the shared
 * Control mutex. Start reaps finished threads before it records the new one. The destructor waits
 * up to grace_ on the condition variable, detaches the stragglers and joins the rest. Control is
 * shared with every thread, so a detached task can still lock and notify after the group is gone.
 */
#include "plugin/task_group.h"

#include <algorithm>
#include <cstdio>

namespace corvanta::plugin {

TaskGroup::~TaskGroup()
{
    std::vector<Task> all;
    std::size_t stuck = 0;
    {
        std::unique_lock lock(control_->mu);
        // The predicate is checked under the lock, so a task that ended before the wait began is
        // not missed.
        control_->finished.wait_for(lock, grace_, [this] {
            return std::all_of(tasks_.begin(), tasks_.end(), [](const Task& t) { return *t.done; });
        });
        // Taken out under the lock and joined unlocked, because finishing threads need mu to set
        // their flags. Detached threads are no longer joinable, so join skips them.
        all.swap(tasks_);
        for (auto& t : all) {
            if (!*t.done) {
                t.thread.detach();
                ++stuck;
            }
        }
    }
    if (stuck > 0)
        std::fprintf(stderr, "plugin: %zu background task(s) still busy at shutdown\n", stuck);
    join(all);
}

void TaskGroup::Start(std::function<void()> work)
{
    auto done = std::make_shared<bool>(false);
    std::thread thread([control = control_, work = std::move(work), done] {
        work();
        {
            std::lock_guard lock(control->mu);
            *done = true;
        }
        control->finished.notify_all();
    });
    std::vector<Task> finished;
    {
        std::lock_guard lock(control_->mu);
        // stable_partition keeps running tasks first, in start order, and moves finished ones to
        // the tail to be joined.
        auto split = std::stable_partition(tasks_.begin(), tasks_.end(),
                                           [](const Task& t) { return !*t.done; });
        finished.assign(std::make_move_iterator(split), std::make_move_iterator(tasks_.end()));
        tasks_.erase(split, tasks_.end());
        tasks_.push_back({std::move(thread), std::move(done)});
    }
    // Joined outside the lock: a finished thread may still be leaving its function.
    join(finished);
}

std::size_t TaskGroup::size() const
{
    std::lock_guard lock(control_->mu);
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
