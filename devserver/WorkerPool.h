#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace devserver {

// The server's connection workers. A worker is started only when a connection arrives and every
// worker started so far is busy, up to `maximum`; idle workers wait for the next connection until the
// pool shuts down. Past the maximum, connections wait in line for the first worker to come free, as
// in a pool that starts all its workers at once. A server that a test starts, asks a few questions
// and stops thus starts a few threads and not all of them.
class WorkerPool final : public httplib::TaskQueue {
public:
    explicit WorkerPool(size_t maximum);
    ~WorkerPool() override;

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void enqueue(std::function<void()> job) override;
    // Lets the jobs in line run, then joins every worker.
    void shutdown() override;

    // The workers started so far.
    size_t workerCount() const;

private:
    void work();

    const size_t m_maximum;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_workers;
    // Workers waiting for a job, or started and not yet waiting.
    size_t m_free { 0 };
    bool m_shutdown { false };
};

} // namespace devserver
