#include "RuleTestForm.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// What the rule queue's computations and their main-queue results did, in order.
struct Trace {
    std::mutex lock;
    std::vector<std::string> computed;
    std::vector<std::string> published;
    std::atomic<int> computedCount { 0 };

    std::function<qx::Task()> compute(const std::string& name, bool throws = false)
    {
        return [this, name, throws]() -> qx::Task {
            {
                std::lock_guard guard(lock);
                computed.push_back(name);
            }
            ++computedCount;
            if (throws)
                throw std::runtime_error("a formula that fails");
            return [this, name] { published.push_back(name); };
        };
    }

    // Waits in real time for the rule queue's thread, which runs without the main loop.
    bool waitForComputed(int count)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (computedCount.load() < count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

} // namespace

using QXRuleQueueTest = RuleTest;

// The computations one turn of the main loop asks for start together once the turn is over, and
// their results come back in order; a computation that throws publishes nothing and leaves the
// others of its batch to publish theirs.
TEST_F(QXRuleQueueTest, ATurnsComputationsStartTogetherAndPublishInOrder)
{
    Trace trace;
    std::vector<std::string> computedWhenFirstPublished;
    auto& queue = QXRuleQueue::shared();
    queue.run(trace.compute("a"));
    queue.run([&]() -> qx::Task {
        trace.compute("b")();
        return [&] {
            std::lock_guard guard(trace.lock);
            computedWhenFirstPublished = trace.computed;
            trace.published.push_back("b");
        };
    });
    queue.run(trace.compute("c", true));
    queue.run(trace.compute("d"));

    // The turn has not ended: nothing has gone to the rule queue yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(trace.computedCount.load(), 0);

    settle();
    EXPECT_EQ(trace.computed, (std::vector<std::string> { "a", "b", "c", "d" }));
    EXPECT_EQ(trace.published, (std::vector<std::string> { "a", "b", "d" }));
    // The results came back after the whole batch was computed.
    EXPECT_EQ(computedWhenFirstPublished, (std::vector<std::string> { "a", "b", "c", "d" }));
    EXPECT_TRUE(queue.isIdle());
}

// A computation started at once takes the ones gathered before it along, in order, without waiting
// for the turn to end.
TEST_F(QXRuleQueueTest, AComputationStartedAtOnceTakesTheGatheredOnesAlongInOrder)
{
    Trace trace;
    auto& queue = QXRuleQueue::shared();
    queue.run(trace.compute("gathered"));
    queue.runAtOnce(trace.compute("at once"));
    ASSERT_TRUE(trace.waitForComputed(2));
    queue.run(trace.compute("next turn"));

    settle();
    EXPECT_EQ(trace.computed, (std::vector<std::string> { "gathered", "at once", "next turn" }));
    EXPECT_EQ(trace.published, (std::vector<std::string> { "gathered", "at once", "next turn" }));
}

// A reset of the main loop between tests drops the timer that ends the turn; the computations
// asked for afterwards must still reach the rule queue, not wait behind a timer that is gone.
TEST_F(QXRuleQueueTest, ComputationsAfterTheLoopWasResetStillRun)
{
    Trace trace;
    auto& queue = QXRuleQueue::shared();
    queue.run(trace.compute("before the reset"));
    qx::RunLoop::main().reset();
    queue.run(trace.compute("after the reset"));

    settle();
    EXPECT_EQ(trace.published, (std::vector<std::string> { "before the reset", "after the reset" }));
}

// A turn that asks for many computations gets every result back once and in the order asked for.
TEST_F(QXRuleQueueTest, ALongTurnPublishesEveryResultInOrder)
{
    Trace trace;
    std::vector<std::string> expected;
    for (int i = 0; i < 100; ++i) {
        expected.push_back(std::to_string(i));
        QXRuleQueue::shared().run(trace.compute(expected.back()));
    }
    settle();
    EXPECT_EQ(trace.published, expected);
}
