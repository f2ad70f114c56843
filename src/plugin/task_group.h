#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvanta::plugin {

// The background tasks of one plugin's host services (timers, metronomes, delayed notes), each
// on a thread of its own. Finished threads are reaped as new tasks start. The destructor gives
// the tasks `grace` to end (the owner cancels their waits first) and joins them; a task still
// busy after that, for example a timer callback stuck in plugin code, is left to finish on its
// own rather than hang the program's exit, so tasks must hold what they use themselves.
class TaskGroup
{
public:
    explicit TaskGroup(std::chrono::milliseconds grace = std::chrono::seconds(2)) : grace_(grace) {}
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
        std::shared_ptr<bool> done; // guarded by control_->mu
    };
    static void join(std::vector<Task>& tasks);

    // What a task's thread touches at its end; shared so that a task left running after the
    // group is gone still has it.
    struct Control
    {
        // Guards the group's tasks_ and every task's done flag; `finished` announces each end.
        std::mutex mu;
        std::condition_variable finished;
    };

    const std::chrono::milliseconds grace_;
    const std::shared_ptr<Control> control_ = std::make_shared<Control>();
    std::vector<Task> tasks_;
};

} // namespace corvanta::plugin
