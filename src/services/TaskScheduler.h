#pragma once
// Main-thread tasks that sleep on the monotonic clock. A task runs at most once; cancelling it
// (or destroying its handle) guarantees it never runs.

#include <functional>
#include <memory>

namespace jubrix {

class ScheduledTask {
public:
    virtual ~ScheduledTask() = default;
    virtual void cancel() = 0;
    virtual bool isPending() const = 0;
};

using TaskHandle = std::unique_ptr<ScheduledTask>;

class TaskScheduler {
public:
    virtual ~TaskScheduler() = default;
    // Runs `work` on the main thread after `seconds` (negative or zero: on the next turn).
    virtual TaskHandle schedule(double seconds, std::function<void()> work) = 0;
};

} // namespace jubrix
