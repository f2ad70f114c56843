#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvanta::plugin {

// The background tasks of one plugin's host services (timers, metronomes, delayed notes), each
// on a thread of its own. Finished threads are reaped as new tasks start; the destructor waits
// for the rest, so the owner must first make them end (cancel their waits).
class TaskGroup
{
public:
    TaskGroup() = default;
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;
    ~TaskGroup();

    // Runs `work` on a new thread.
    void Start(std::function<void()> work);
    // Threads started and not yet reaped (for tests).
    std::size_t size() const;

private:
    struct Task
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    static void join(std::vector<Task>& tasks);

    // Guards tasks_: tasks start from any thread the plugin's code runs on.
    mutable std::mutex mu_;
    std::vector<Task> tasks_;
};

} // namespace corvanta::plugin
