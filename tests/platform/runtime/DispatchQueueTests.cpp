#include "platform/runtime/DispatchQueue.h"

#include "platform/runtime/BackgroundBuild.h"
#include "platform/runtime/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qx;

TEST(DispatchQueue, SerialQueueRunsOneTaskAtATimeInOrder)
{
    auto queue = DispatchQueue::createSerial("test.serial");
    std::vector<int> order;
    std::atomic<int> running { 0 };
    std::atomic<bool> overlapped { false };
    for (int i = 0; i < 200; ++i) {
        queue->async([&, i] {
            if (running.fetch_add(1) != 0)
                overlapped = true;
            order.push_back(i);
            running.fetch_sub(1);
        });
    }
    queue->sync([] {});
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
}

TEST(DispatchQueue, SyncFromInsideASerialQueueDoesNotDeadlock)
{
    auto queue = DispatchQueue::createSerial("test.reentrant");
    bool inner = false;
    queue->sync([&] {
        EXPECT_TRUE(queue->isCurrent());
        queue->sync([&] { inner = true; });
    });
    EXPECT_TRUE(inner);
    EXPECT_FALSE(queue->isCurrent());
}

TEST(DispatchQueue, GroupNotifiesTheMainQueueAfterAllWork)
{
    RunLoop::main().reset();
    RunLoop::main().adoptCurrentThread();
    DispatchGroup group;
    std::atomic<int> done { 0 };
    for (int i = 0; i < 10; ++i)
        group.async(DispatchQueue::global(), [&] { ++done; });
    bool notified = false;
    int seenAtNotify = -1;
    group.notify(DispatchQueue::main(), [&] {
        notified = true;
        seenAtNotify = done.load();
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return notified; }, 120));
    EXPECT_EQ(seenAtNotify, 10);
    EXPECT_TRUE(group.wait(1));
}

// The one-at-a-time promise of a serial queue, pressed from every road at once: async and sync from
// several threads, sync from the main thread while it turns the loop, sync from inside the queue's own
// tasks and from inside another queue's tasks, work that a background build held and published, work
// after a delay, and the global queue's sync that runs in place. Every task notes whether another task
// of the queue was running; the tasks also change a plain counter that only the queue guards, so that
// the sanitizers see a race if two overlap.
TEST(DispatchQueue, SerialQueueRunsOneTaskAtATimeFromEveryRoad)
{
    RunLoop::main().reset();
    RunLoop::main().adoptCurrentThread();
    Clock::setCurrent(std::make_shared<VirtualClock>(1000));
    auto queue = DispatchQueue::createSerial("test.stress");
    auto other = DispatchQueue::createSerial("test.other");
    std::atomic<int> running { 0 };
    std::atomic<int> overlaps { 0 };
    std::atomic<int> ran { 0 };
    long guarded = 0;
    auto task = [&] {
        if (running.fetch_add(1) != 0)
            ++overlaps;
        ++guarded;
        std::this_thread::yield();
        ++guarded;
        running.fetch_sub(1);
        ++ran;
    };

    constexpr int rounds = 300;
    constexpr int threads = 6;
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                switch ((i + t) % 5) {
                case 0:
                    queue->async(task);
                    break;
                case 1:
                    queue->sync(task);
                    break;
                case 2:
                    // From inside the queue's own task: runs in place.
                    queue->sync([&] {
                        task();
                        queue->sync(task);
                    });
                    break;
                case 3:
                    // From inside another queue's task, and through the global queue's sync.
                    other->sync([&] { DispatchQueue::global()->sync([&] { queue->sync(task); }); });
                    break;
                default: {
                    auto build = BackgroundBuild::create();
                    {
                        BackgroundBuild::Scope scope(build);
                        queue->async(task);
                        queue->sync(task);
                    }
                    DispatchQueue::main()->async([build] { build->publish(); });
                    break;
                }
                }
            }
        });
    }
    constexpr int expected = threads * rounds / 5 * (1 + 1 + 2 + 1 + 2);
    for (int i = 0; i < 50; ++i) {
        queue->asyncAfter(0.01 * i, task);
        queue->sync(task);
    }
    // The main thread publishes the builds and runs the delayed work while the senders run.
    // (The real deadline only stops a lost task from hanging the run.)
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (ran.load() < expected + 100 && std::chrono::steady_clock::now() < deadline) {
        RunLoop::main().advance(0.01);
        std::this_thread::yield();
    }
    for (auto& sender : senders)
        sender.join();
    queue->sync([] {});
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(ran.load(), expected + 100);
    EXPECT_EQ(guarded, 2L * (expected + 100));
    Clock::reset();
}

namespace {

// What the tasks of the exit tests read: made before any task is queued, or by the first task.
std::vector<std::string>& namesMadeFirst()
{
    static std::vector<std::string> names(64, std::string(40, 'n'));
    return names;
}

std::vector<std::string>& namesMadeByATask()
{
    static std::vector<std::string> names(64, std::string(40, 't'));
    return names;
}

void queueReaders(const std::shared_ptr<DispatchQueue>& queue, std::vector<std::string>& (*names)())
{
    for (int i = 0; i < 4000; ++i) {
        queue->async([names] {
            size_t length = 0;
            for (int pass = 0; pass < 20; ++pass) {
                for (auto& name : names())
                    length += name.size();
            }
            if (length == 0)
                std::abort();
        });
    }
}

} // namespace

// The end of the process destroys static objects on the main thread while the detached workers run.
// Once it has begun no worker starts another task, so what was made before the work was queued is
// never read after it is gone; and finishWork() lets the program wait for its queued work first.
TEST(DispatchQueueDeathTest, TheProcessEndsWithoutATaskReadingItsDestroyedObjects)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A child whose workers meet freed memory reports it and may hang in the report as the process
    // ends: the alarm ends it then.
    EXPECT_EXIT(
        {
            ::alarm(60);
            namesMadeFirst();
            queueReaders(DispatchQueue::createSerial("test.exit"), namesMadeFirst);
            queueReaders(DispatchQueue::global(), namesMadeFirst);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            ::alarm(60);
            RunLoop::main().adoptCurrentThread();
            queueReaders(DispatchQueue::createSerial("test.exit"), namesMadeByATask);
            EXPECT_TRUE(DispatchQueue::finishWork());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
