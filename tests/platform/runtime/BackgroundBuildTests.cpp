#include "platform/runtime/BackgroundBuild.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/RunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace qx;

namespace {

class BackgroundBuildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_clock = std::make_shared<VirtualClock>(1000);
        Clock::setCurrent(m_clock);
        RunLoop::main().reset();
        RunLoop::main().adoptCurrentThread();
    }
    void TearDown() override
    {
        DispatchQueue::waitForWorkers();
        RunLoop::main().reset();
        Clock::reset();
    }

    // Runs the work on a worker thread inside the build, and waits for it.
    static void buildOnWorker(const std::shared_ptr<BackgroundBuild>& build, const std::function<void()>& work)
    {
        std::thread worker([&] {
            BackgroundBuild::Scope scope(build);
            work();
        });
        worker.join();
    }

    std::shared_ptr<VirtualClock> m_clock;
};

} // namespace

// What a build starts for the main queue, its timers and other queues waits for the publication and
// then runs in the order it was started; the timers count from the publication.
TEST_F(BackgroundBuildTest, HoldsTasksTimersAndQueueWorkUntilPublished)
{
    auto build = BackgroundBuild::create();
    std::mutex mutex;
    std::vector<std::string> ran;
    auto record = [&](std::string what) {
        std::lock_guard lock(mutex);
        ran.push_back(std::move(what));
    };
    auto serial = DispatchQueue::createSerial("test.build");
    buildOnWorker(build, [&] {
        DispatchQueue::main()->async([&] { record("main task"); });
        RunLoop::main().postAfter(1, [&] { record("timer"); });
        serial->async([&] { record("serial task"); });
        DispatchQueue::global()->async([&] { record("global task"); });
    });
    EXPECT_EQ(build->heldCount(), 4u);

    RunLoop::main().advance(5);
    serial->sync([] {});
    DispatchQueue::waitForWorkers();
    EXPECT_TRUE(ran.empty()) << "nothing may run before the build is published";

    build->publish();
    serial->sync([] {});
    DispatchQueue::waitForWorkers();
    RunLoop::main().runUntilIdle();
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(ran.size(), 3u);
        EXPECT_NE(std::find(ran.begin(), ran.end(), "main task"), ran.end());
        EXPECT_EQ(std::find(ran.begin(), ran.end(), "timer"), ran.end()) << "the timer counts its delay from the publication";
    }
    RunLoop::main().advance(1);
    EXPECT_NE(std::find(ran.begin(), ran.end(), "timer"), ran.end());
    EXPECT_EQ(build->heldCount(), 0u);
}

TEST_F(BackgroundBuildTest, DroppedBuildReleasesNothingAndCancelledTimerNeverRuns)
{
    bool ran = false;
    RunLoop::TimerId cancelled = 0;
    bool cancelledRan = false;
    {
        auto build = BackgroundBuild::create();
        buildOnWorker(build, [&] { DispatchQueue::main()->async([&] { ran = true; }); });
    }
    auto kept = BackgroundBuild::create();
    buildOnWorker(kept, [&] { cancelled = RunLoop::main().postAfter(0.5, [&] { cancelledRan = true; }); });
    RunLoop::main().cancel(cancelled);
    kept->publish();
    RunLoop::main().advance(2);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(cancelledRan);
}

// Outside a scope, and after the publication, work starts at once; a wait on another queue from
// inside a build does not wait for ever.
TEST_F(BackgroundBuildTest, PublishedBuildAndSyncWaitsPassThrough)
{
    auto build = BackgroundBuild::create();
    build->publish();
    bool ran = false;
    buildOnWorker(build, [&] { RunLoop::main().post([&] { ran = true; }); });
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(ran);

    auto open = BackgroundBuild::create();
    auto serial = DispatchQueue::createSerial("test.sync");
    bool synced = false;
    buildOnWorker(open, [&] { serial->sync([&] { synced = true; }); });
    EXPECT_TRUE(synced);
    EXPECT_EQ(open->heldCount(), 0u);
}

// A thread that found the build unpublished may hold its work just after the main thread published
// it: that work starts then, and is neither lost nor held for a publication that has passed.
TEST_F(BackgroundBuildTest, WorkHeldJustAfterThePublicationStartsAtOnce)
{
    auto build = BackgroundBuild::create();
    build->publish();
    std::vector<std::string> ran;
    build->hold([&] { ran.push_back("held"); });
    build->holdOnce("key", [&] { ran.push_back("held once"); });
    build->holdOnce("key", [&] { ran.push_back("held once"); });
    auto id = RunLoop::main().postAfter(0, [] {});
    RunLoop::main().cancel(id);
    build->holdTimer(id, [&] { ran.push_back("timer"); });
    EXPECT_EQ(ran, (std::vector<std::string> { "held", "held once", "held once", "timer" }));
    EXPECT_EQ(build->heldCount(), 0u);

    // Threads that hold work while the main thread publishes lose none of it.
    for (int round = 0; round < 20; ++round) {
        auto racing = BackgroundBuild::create();
        std::atomic<int> released { 0 };
        std::thread holder([&] {
            for (int i = 0; i < 200; ++i)
                racing->hold([&] { ++released; });
        });
        racing->publish();
        holder.join();
        EXPECT_EQ(released.load(), 200) << round;
    }
}
