#include "platform/runtime/DispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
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
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return notified; }, 5));
    EXPECT_EQ(seenAtNotify, 10);
    EXPECT_TRUE(group.wait(1));
}
