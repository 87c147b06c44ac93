#include "platform/runtime/DispatchQueue.h"

#include "platform/runtime/BackgroundBuild.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace qx {

namespace {

// A fixed pool of worker threads shared by the global queue and every serial queue. Workers are
// detached and live for the life of the process.
//
// The end of the process destroys its static objects on the main thread while the workers still
// run, and a task that reaches one of them then (a cache kept in a function's static) reads freed
// memory. So once the process has begun to end, no worker starts another task; and the program
// waits for its tasks with finishWork() before it returns from main.
class WorkerPool {
public:
    static WorkerPool& shared()
    {
        static WorkerPool* pool = new WorkerPool;
        return *pool;
    }

    void submit(Task task)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed)
                return;
            m_tasks.push_back(std::move(task));
            ++m_outstanding;
        }
        m_condition.notify_one();
    }

    void waitForIdle()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_outstanding == 0; });
    }

    bool isIdle()
    {
        std::lock_guard lock(m_mutex);
        return m_outstanding == 0;
    }

private:
    WorkerPool()
    {
        unsigned count = std::max(4u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i)
            std::thread([this] { work(); }).detach();
        std::atexit([] { shared().close(); });
    }

    // At the process's end: the tasks not started are dropped and the running ones are given a
    // little time to end (one that waits for the main thread never would).
    void close()
    {
        std::deque<Task> dropped;
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            dropped.swap(m_tasks);
            m_outstanding -= dropped.size();
        }
        // What the dropped tasks hold is let go outside the lock: it may queue work of its own.
        dropped.clear();
        std::unique_lock lock(m_mutex);
        m_idle.wait_for(lock, std::chrono::seconds(5), [this] { return m_running == 0; });
    }

    void work()
    {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                m_condition.wait(lock, [this] { return !m_tasks.empty() && !m_closed; });
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
                ++m_running;
            }
            task();
            task = nullptr;
            {
                std::lock_guard lock(m_mutex);
                --m_running;
                if (--m_outstanding == 0 || m_closed)
                    m_idle.notify_all();
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::condition_variable m_idle;
    std::deque<Task> m_tasks;
    size_t m_outstanding { 0 };
    size_t m_running { 0 };
    bool m_closed { false };
};

thread_local const DispatchQueue* t_currentQueue = nullptr;

class CurrentQueueScope {
public:
    explicit CurrentQueueScope(const DispatchQueue* queue)
        : m_previous(t_currentQueue)
    {
        t_currentQueue = queue;
    }
    ~CurrentQueueScope() { t_currentQueue = m_previous; }

private:
    const DispatchQueue* m_previous;
};

class MainQueue final : public DispatchQueue {
public:
    MainQueue()
        : DispatchQueue("main")
    {
    }

    void async(Task task) override { RunLoop::main().post(std::move(task)); }

    void sync(Task task) override
    {
        if (RunLoop::main().isMainThread()) {
            task();
            return;
        }
        // Waiting for a task that a background build held would wait for ever.
        BackgroundBuild::Suspension suspension;
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        RunLoop::main().post([&] {
            task();
            std::lock_guard lock(mutex);
            finished = true;
            done.notify_all();
        });
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished; });
    }

    bool isCurrent() const override { return RunLoop::main().isMainThread(); }
};

class GlobalQueue final : public DispatchQueue {
public:
    GlobalQueue()
        : DispatchQueue("global")
    {
    }

    void async(Task task) override
    {
        if (auto* build = BackgroundBuild::holding()) {
            build->hold([this, task = std::move(task)]() mutable { async(std::move(task)); });
            return;
        }
        WorkerPool::shared().submit([this, task = std::move(task)] {
            CurrentQueueScope scope(this);
            task();
        });
    }

    void sync(Task task) override
    {
        CurrentQueueScope scope(this);
        task();
    }

    bool isCurrent() const override { return t_currentQueue == this; }
};

// Runs its tasks one after another: at most one drain of the queue is on the pool at any time.
class SerialQueue final : public DispatchQueue {
public:
    explicit SerialQueue(std::string label)
        : DispatchQueue(std::move(label))
    {
    }

    void async(Task task) override
    {
        if (auto* build = BackgroundBuild::holding()) {
            build->hold([self = shared_from_this(), task = std::move(task)]() mutable { self->async(std::move(task)); });
            return;
        }
        bool start = false;
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
            if (!m_draining) {
                m_draining = true;
                start = true;
            }
        }
        if (start)
            WorkerPool::shared().submit([self = std::static_pointer_cast<SerialQueue>(shared_from_this())] { self->drain(); });
    }

    void sync(Task task) override
    {
        if (isCurrent()) {
            task();
            return;
        }
        BackgroundBuild::Suspension suspension;
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        async([&] {
            task();
            std::lock_guard lock(mutex);
            finished = true;
            done.notify_all();
        });
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished; });
    }

    bool isCurrent() const override { return t_currentQueue == this; }

private:
    void drain()
    {
        CurrentQueueScope scope(this);
        for (;;) {
            Task task;
            {
                std::lock_guard lock(m_mutex);
                if (m_tasks.empty()) {
                    m_draining = false;
                    return;
                }
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    std::mutex m_mutex;
    std::deque<Task> m_tasks;
    bool m_draining { false };
};

} // namespace

std::shared_ptr<DispatchQueue> DispatchQueue::main()
{
    static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<MainQueue>());
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global()
{
    static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<GlobalQueue>());
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label)
{
    return std::make_shared<SerialQueue>(std::move(label));
}

void DispatchQueue::asyncAfter(double seconds, Task task)
{
    auto self = shared_from_this();
    RunLoop::main().postAfter(seconds, [self, task = std::move(task)]() mutable { self->async(std::move(task)); });
}

void DispatchQueue::waitForWorkers()
{
    WorkerPool::shared().waitForIdle();
}

bool DispatchQueue::workersIdle()
{
    return WorkerPool::shared().isIdle();
}

bool DispatchQueue::finishWork(double realTimeoutSeconds)
{
    return RunLoop::main().runUntil([] { return workersIdle(); }, realTimeoutSeconds);
}

struct DispatchGroup::State {
    std::mutex mutex;
    std::condition_variable zero;
    long count { 0 };
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, Task>> notifications;
};

DispatchGroup::DispatchGroup()
    : m_state(std::make_shared<State>())
{
}

void DispatchGroup::enter()
{
    std::lock_guard lock(m_state->mutex);
    ++m_state->count;
}

void DispatchGroup::leave()
{
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, Task>> ready;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->count == 0)
            return;
        if (--m_state->count == 0) {
            ready.swap(m_state->notifications);
            m_state->zero.notify_all();
        }
    }
    for (auto& [queue, task] : ready)
        queue->async(std::move(task));
}

void DispatchGroup::async(const std::shared_ptr<DispatchQueue>& queue, Task task)
{
    enter();
    queue->async([state = *this, task = std::move(task)]() mutable {
        task();
        state.leave();
    });
}

void DispatchGroup::notify(const std::shared_ptr<DispatchQueue>& queue, Task task)
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->count > 0) {
            m_state->notifications.emplace_back(queue, std::move(task));
            return;
        }
    }
    queue->async(std::move(task));
}

bool DispatchGroup::wait(double realTimeoutSeconds)
{
    std::unique_lock lock(m_state->mutex);
    return m_state->zero.wait_for(lock, std::chrono::duration<double>(realTimeoutSeconds), [this] { return m_state->count == 0; });
}

} // namespace qx
