#pragma once

#include "platform/runtime/RunLoop.h"

#include <atomic>
#include <memory>
#include <string>

namespace qx {

// Queues in the manner of the platform's dispatch library. The main queue runs on the main run
// loop; the global queue runs tasks concurrently on a pool of worker threads; a serial queue runs
// its tasks one at a time, in order, on the pool. A serial queue is how the code confines a model's
// changes to one executor without locks.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    virtual ~DispatchQueue() = default;

    static std::shared_ptr<DispatchQueue> main();
    static std::shared_ptr<DispatchQueue> global();
    static std::shared_ptr<DispatchQueue> createSerial(std::string label);

    virtual void async(Task) = 0;
    // Runs the task on the queue once the clock has moved on by the delay.
    void asyncAfter(double seconds, Task);
    // Runs the task on the queue and waits for it. On the main queue from the main thread, and on a
    // serial queue from its own task, it runs the task at once instead of waiting on itself.
    virtual void sync(Task) = 0;
    // Whether the calling code is running a task of this queue.
    virtual bool isCurrent() const = 0;

    const std::string& label() const { return m_label; }

    // Blocks until every task queued on the worker pool so far has finished (tests).
    static void waitForWorkers();
    // Whether no task is queued or running on the worker pool now (tests wait for it on the main
    // loop, so that a worker's task that waits on the main queue can end).
    static bool workersIdle();
    // Main thread, before the program returns from main: turns the main loop until no task is queued
    // or running on the worker pool, so that none runs on while the program's static objects are
    // destroyed. Gives whether the pool went idle within the real timeout.
    static bool finishWork(double realTimeoutSeconds = 60);

protected:
    explicit DispatchQueue(std::string label)
        : m_label(std::move(label))
    {
    }

private:
    std::string m_label;
};

// Counts outstanding work and runs a task on a queue once all of it has left.
class DispatchGroup {
public:
    DispatchGroup();

    void enter();
    void leave();
    void async(const std::shared_ptr<DispatchQueue>&, Task);
    // Runs the task on the queue when the count reaches zero (at once when it is zero now).
    void notify(const std::shared_ptr<DispatchQueue>&, Task);
    // Blocks the calling thread until the count is zero or the real timeout passes.
    bool wait(double realTimeoutSeconds);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace qx
