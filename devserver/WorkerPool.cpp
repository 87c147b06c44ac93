#include "devserver/WorkerPool.h"

namespace devserver {

WorkerPool::WorkerPool(size_t maximum)
    : m_maximum(maximum ? maximum : 1)
{
}

WorkerPool::~WorkerPool()
{
    shutdown();
}

void WorkerPool::enqueue(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        // Every job in line beyond the free workers wants a worker of its own, while there is room. A
        // worker counts as free from its start, so a burst of jobs starts no more workers than jobs.
        if (!m_shutdown && m_jobs.size() > m_free && m_workers.size() < m_maximum) {
            m_workers.emplace_back([this] { work(); });
            ++m_free;
        }
        // Woken under the lock, so that the pool's own mutex orders this call before the listening
        // thread's shutdown() and deletion of the pool. The connection gate's thread, which
        // enqueues too, has ended before the server stops, but the stop reaches the listening
        // thread inside the HTTP library, where ThreadSanitizer does not see it.
        m_wake.notify_one();
    }
}

void WorkerPool::shutdown()
{
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        m_shutdown = true;
        workers.swap(m_workers);
    }
    m_wake.notify_all();
    for (auto& worker : workers)
        worker.join();
}

size_t WorkerPool::workerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_workers.size();
}

void WorkerPool::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_jobs.empty() || m_shutdown; });
        // A pool that shuts down still runs the jobs in line.
        if (m_jobs.empty())
            return;
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        --m_free;
        lock.unlock();
        job();
        lock.lock();
        ++m_free;
    }
}

} // namespace devserver
