/*
 * These tests drive the main run loop from the test's own thread, which each adopts before running
 * any blocks. Most use a VirtualClock, where advance() moves time forward and fires the timers due
 * on the way, so no real waiting is needed and firing times can be compared exactly. One test goes
 * back to the system clock to check real waiting, and the death test runs its failing blocks in a
 * child process.
 */
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/Timer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace qx;

namespace {

class VirtualTime : public ::testing::Test {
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
        // Clock::reset() takes the virtual clock away again, so that later tests do not inherit a
        // time that stands still.
        RunLoop::main().reset();
        Clock::reset();
    }
    std::shared_ptr<VirtualClock> m_clock;
};

} // namespace

TEST_F(VirtualTime, TimersFireInDueOrderAtTheirOwnTime)
{
    std::vector<std::pair<int, double>> fired;
    auto& loop = RunLoop::main();
    loop.postAfter(2, [&] { fired.emplace_back(2, m_clock->now()); });
    // This timer fires at 1001 and posts another for 1001.5, which must still fire within the same
    // advance to 1001.9. Were the clock already at the end when the handler ran, the new timer
    // would be due at 1002.4 and be missed.
    loop.postAfter(1, [&] {
        fired.emplace_back(1, m_clock->now());
        loop.postAfter(0.5, [&] { fired.emplace_back(15, m_clock->now()); });
    });
    auto cancelled = loop.postAfter(1.2, [&] { fired.emplace_back(99, m_clock->now()); });
    loop.postAfter(2, [&] { fired.emplace_back(3, m_clock->now()); });
    loop.cancel(cancelled);

    loop.advance(1.9);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[1], std::make_pair(15, 1001.5));
    EXPECT_DOUBLE_EQ(m_clock->now(), 1001.9);

    loop.advance(0.1);
    ASSERT_EQ(fired.size(), 4u);
    EXPECT_EQ(fired[2].first, 2);
    // Both timers are due at 1002; equal times fire in the order they were posted.
    EXPECT_EQ(fired[3].first, 3);
}

TEST_F(VirtualTime, RepeatingTimerStopsWhenInvalidatedInsideItsHandler)
{
    int count = 0;
    // Ten seconds would allow ten firings; invalidating in the third stops the timer there. The
    // returned handle has to be kept, as the last case of this test shows.
    auto timer = Timer::scheduled(1, true, [&](Timer& t) {
        if (++count == 3)
            t.invalidate();
    });
    RunLoop::main().advance(10);
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(timer->isValid());

    int once = 0;
    auto single = Timer::scheduled(0.5, false, [&](Timer&) { ++once; });
    RunLoop::main().advance(5);
    EXPECT_EQ(once, 1);

    int dropped = 0;
    // The handle is dropped at once, which ends the timer before its first firing; kept, it would
    // fire repeatedly over these five seconds.
    Timer::scheduled(0.5, true, [&](Timer&) { ++dropped; });
    RunLoop::main().advance(5);
    EXPECT_EQ(dropped, 0);
}

TEST_F(VirtualTime, PostsFromOtherThreadsRunInOrderOnTheLoop)
{
    std::vector<int> seen;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            RunLoop::main().post([&seen, i] { seen.push_back(i); });
    });
    // All 100 blocks are queued before the loop turns. They run on this thread only, so the vector
    // needs no lock.
    worker.join();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return seen.size() == 100; }, 120));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], i);
}

// Not a VirtualTime test, since it needs the system clock; 0.1 seconds of running leaves ample
// room for a timer due after 0.02.
TEST(SystemTime, RunForWaitsForRealTimers)
{
    Clock::reset();
    RunLoop::main().reset();
    RunLoop::main().adoptCurrentThread();
    bool fired = false;
    RunLoop::main().postAfter(0.02, [&] { fired = true; });
    RunLoop::main().runFor(0.1);
    EXPECT_TRUE(fired);
}

// Holds nest, and only the release of the last one wakes a host that drives the loop, so the work
// held back meanwhile runs promptly; a release without a hold changes nothing.
TEST_F(VirtualTime, HoldsNestAndTheLastReleaseWakesTheHost)
{
    auto& loop = RunLoop::main();
    int wakeUps = 0;
    loop.setWakeUpHandler([&] { ++wakeUps; });
    loop.hold();
    loop.hold();
    EXPECT_TRUE(loop.isHeld());
    loop.release();
    EXPECT_TRUE(loop.isHeld());
    EXPECT_EQ(wakeUps, 0);
    loop.release();
    EXPECT_FALSE(loop.isHeld());
    EXPECT_EQ(wakeUps, 1);
    loop.release();
    EXPECT_FALSE(loop.isHeld());
    EXPECT_EQ(wakeUps, 1);
    // The handler refers to the local counter, so it is taken off before that counter goes out of
    // scope.
    loop.setWakeUpHandler(nullptr);
}

namespace {

// A block that fails half way through its work.
void postBrokenBlock(bool asTimer)
{
    auto broken = [] { throw std::runtime_error("the block broke"); };
    if (asTimer)
        RunLoop::main().postAfter(1, broken);
    else
        RunLoop::main().post(broken);
}

} // namespace

// An exception never leaves a block for the loop's caller (the host, a test's wait) as if the loop
// had run normally: the program ends, saying which block threw and what.
TEST(RunLoopDeathTest, AnExceptionThatEscapesABlockEndsTheProgramSayingWhatWasRunning)
{
    // In this style the child runs the test program afresh instead of continuing from a bare fork,
    // which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        bool asTimer;
        const char* kind;
    } cases[] = { { "posted block", false, "posted block" }, { "timer", true, "timer" } };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The setup stands inside the statement so that it happens in the child alone. Advancing
        // by 2 passes the timer due after 1, and the posted block runs in the same call.
        EXPECT_DEATH(
            {
                Clock::setCurrent(std::make_shared<VirtualClock>(1000));
                RunLoop::main().adoptCurrentThread();
                postBrokenBlock(c.asTimer);
                RunLoop::main().advance(2);
            },
            std::string("the ") + c.kind + " .*postBrokenBlock.* of the main run loop threw: the block broke");
    }
}
