#include "devserver/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using devserver::WorkerPool;

namespace {

// A gate the jobs wait at until the test opens it, counting the jobs that have reached it.
class Gate {
public:
    void wait()
    {
        std::unique_lock lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    bool waitForArrivals(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(120), [&] { return m_arrived >= count; });
    }
    int arrived()
    {
        std::lock_guard lock(m_mutex);
        return m_arrived;
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_arrived { 0 };
    bool m_open { false };
};

// Jobs that hold their worker until all of them run, as kept-alive connections do, are each given a
// worker of their own, and no more workers start than there are such jobs.
TEST(WorkerPoolTest, JobsThatHoldTheirWorkersEachGetOneUpToTheMaximum)
{
    WorkerPool pool(64);
    EXPECT_EQ(pool.workerCount(), 0u) << "no worker starts before a job comes";
    Gate gate;
    constexpr int jobs = 12;
    for (int i = 0; i < jobs; ++i)
        pool.enqueue([&] { gate.wait(); });
    EXPECT_TRUE(gate.waitForArrivals(jobs)) << "only " << gate.arrived() << " jobs ran side by side";
    EXPECT_EQ(pool.workerCount(), size_t(jobs));
    gate.open();
    pool.shutdown();
}

// Past the maximum, jobs wait in line for a worker to come free, and every one of them runs.
TEST(WorkerPoolTest, JobsPastTheMaximumWaitInLineAndAllRun)
{
    WorkerPool pool(3);
    Gate gate;
    std::atomic<int> finished { 0 };
    for (int i = 0; i < 7; ++i) {
        pool.enqueue([&] {
            gate.wait();
            ++finished;
        });
    }
    EXPECT_TRUE(gate.waitForArrivals(3));
    EXPECT_EQ(pool.workerCount(), 3u);
    EXPECT_EQ(gate.arrived(), 3) << "a fourth job ran without a worker of its own";
    gate.open();
    pool.shutdown();
    EXPECT_EQ(finished.load(), 7);
    EXPECT_EQ(gate.arrived(), 7);
}

// Shutting down runs the jobs still in line before the workers end.
TEST(WorkerPoolTest, ShutdownRunsTheJobsStillInLine)
{
    WorkerPool pool(1);
    Gate gate;
    std::atomic<int> finished { 0 };
    pool.enqueue([&] {
        gate.wait();
        ++finished;
    });
    for (int i = 0; i < 4; ++i)
        pool.enqueue([&] { ++finished; });
    ASSERT_TRUE(gate.waitForArrivals(1));
    gate.open();
    pool.shutdown();
    EXPECT_EQ(finished.load(), 5);
}

} // namespace
