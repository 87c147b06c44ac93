/*
 * Tests Subscription as the owner of a registration with a NotificationCenter or a Signal: the
 * handler stays registered for as long as the object holds it. Both sources return a Subscription
 * from subscribe and call their handlers in order of registration on post or emit. The tests count
 * calls, or record them in a vector, and compare the number of registrations left. They also end
 * subscriptions in the middle of a delivery and after the signal itself is gone.
 */
#include "platform/base/NotificationCenter.h"
#include "platform/base/Signal.h"
#include "platform/base/Subscription.h"

#include <gtest/gtest.h>
#include <optional>

using qx::Notification;
using qx::NotificationCenter;
using qx::Signal;
using qx::Subscription;

TEST(Subscription, EndsItsRegistrationWhenDestroyedCancelledOrReplaced)
{
    // Declared before the subscriptions, so it is destroyed after them and is still there when
    // they end their registrations.
    NotificationCenter center;
    int heard = 0;
    {
        Subscription subscription = center.subscribe("n", [&](const Notification&) { ++heard; });
        EXPECT_TRUE(subscription);
        center.post("n");
        EXPECT_EQ(center.observerCount(), 1u);
    }
    center.post("n");
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(center.observerCount(), 0u);

    Subscription subscription = center.subscribe("n", [&](const Notification&) { heard += 10; });
    subscription.cancel();
    // Cancelling a second time must do nothing.
    subscription.cancel();
    EXPECT_FALSE(subscription);
    center.post("n");
    EXPECT_EQ(heard, 1);

    // Assigning another subscription ends the one held before.
    subscription = center.subscribe("n", [&](const Notification&) { heard += 100; });
    subscription = center.subscribe("n", [&](const Notification&) { heard += 1000; });
    center.post("n");
    // The handlers add 1, 10, 100 and 1000, so the sum shows which of them ran: 1001 is the first
    // and the last, without the cancelled and the replaced one.
    EXPECT_EQ(heard, 1001);
    EXPECT_EQ(center.observerCount(), 1u);
}

TEST(Subscription, MoveTransfersTheRegistrationAndTheMovedFromEndsNothing)
{
    NotificationCenter center;
    int heard = 0;
    // The optional lets the test destroy the moved-from object at a chosen moment, while the
    // object that took over the registration is still alive.
    std::optional<Subscription> first(center.subscribe("n", [&](const Notification&) { ++heard; }));
    Subscription second(std::move(*first));
    EXPECT_FALSE(*first);
    first.reset();
    center.post("n");
    EXPECT_EQ(heard, 1);

    std::vector<Subscription> kept;
    kept.push_back(std::move(second));
    // Adding 20 more makes the vector grow and move its elements to new storage. The moved-from
    // objects are destroyed on the way, and if that ended registrations the count would fall short
    // of 1 + 20 = 21.
    for (int i = 0; i < 20; ++i)
        kept.push_back(center.subscribe("n", [](const Notification&) { }));
    EXPECT_EQ(center.observerCount(), 21u);
    center.post("n");
    // Only the handler that was moved twice counts, so two posts since the start give 2.
    EXPECT_EQ(heard, 2);
    kept.clear();
    EXPECT_EQ(center.observerCount(), 0u);
}

// A handler that ends its own subscription and a later observer's, as a screen closed by a
// notification does: neither runs afterwards, and the post delivers to the others in order.
TEST(Subscription, EndedDuringDeliveryIsNotCalledAfterwards)
{
    NotificationCenter center;
    std::vector<std::string> calls;
    // Both are declared empty before any handler exists, because the first handler captures them
    // by reference and changes them while it runs.
    Subscription first;
    Subscription second;
    first = center.subscribe("n", [&](const Notification&) {
        calls.push_back("first");
        // Replacing the subscription with an empty one ends the registration of the very handler
        // that is running.
        first = Subscription();
        second.cancel();
    });
    second = center.subscribe("n", [&](const Notification&) { calls.push_back("second"); });
    Subscription third = center.subscribe("n", [&](const Notification&) { calls.push_back("third"); });
    center.post("n");
    center.post("n");
    // The first post calls first and then third, since second was cancelled before its turn; the
    // second post reaches third alone.
    EXPECT_EQ(calls, (std::vector<std::string> { "first", "third", "third" }));
    EXPECT_EQ(center.observerCount(), 1u);
}

TEST(Signal, CallsListenersInOrderUntilTheirSubscriptionsEnd)
{
    std::vector<std::string> calls;
    // Held by pointer so that the signal can be destroyed before the subscriptions made from it.
    auto signal = std::make_unique<Signal<int>>();
    Subscription second;
    Subscription first = signal->subscribe([&](int value) {
        calls.push_back("first " + std::to_string(value));
        second.cancel();
    });
    second = signal->subscribe([&](int value) { calls.push_back("second " + std::to_string(value)); });
    Subscription third = signal->subscribe([&](int value) { calls.push_back("third " + std::to_string(value)); });
    signal->emit(1);
    EXPECT_EQ(calls, (std::vector<std::string> { "first 1", "third 1" }));
    // The first listener and the third remain; the cancelled one is no longer counted once emit
    // has returned.
    EXPECT_EQ(signal->listenerCount(), 2u);

    calls.clear();
    // Moving the subscription leaves the listener registered, so the next emit still reaches it.
    Subscription moved(std::move(third));
    first.cancel();
    signal->emit(2);
    EXPECT_EQ(calls, std::vector<std::string> { "third 2" });

    // The signal's owner may go first: the subscription then has nothing left to end.
    signal.reset();
    moved.cancel();
    EXPECT_FALSE(moved);
}
