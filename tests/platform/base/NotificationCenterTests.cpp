/*
 * Checks which observers hear a notification, in what order and with what contents, on a center
 * that each test makes for itself. Handlers record what they hear in local variables, which are
 * then compared with the expected order. The later tests change the set of observers during a
 * delivery, between posts and from several threads. The last one registers and posts inside a
 * background build, where delivery waits until the build is published.
 */
#include "platform/base/NotificationCenter.h"
#include "platform/runtime/BackgroundBuild.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using qx::Notification;
using qx::NotificationCenter;
using qx::Value;

TEST(NotificationCenter, DeliversByNameAndSenderInRegistrationOrder)
{
    NotificationCenter center;
    std::vector<std::string> calls;
    int sender = 0;
    int otherSender = 0;
    center.addObserver("ReloadTableView", [&](const Notification&) { calls.push_back("first"); });
    // Registered for one sender only, so the post from otherSender below passes it by.
    center.addObserver("ReloadTableView", [&](const Notification&) { calls.push_back("from sender"); }, &sender);
    // An empty name hears notifications of every name, yet keeps its place in the registration
    // order.
    center.addObserver("", [&](const Notification& n) { calls.push_back("any:" + n.name); });
    center.addObserver("ReloadTableView", [&](const Notification&) { calls.push_back("last"); });

    center.postFromSender("ReloadTableView", &sender);
    EXPECT_EQ(calls, (std::vector<std::string> { "first", "from sender", "any:ReloadTableView", "last" }));
    calls.clear();
    center.postFromSender("ReloadTableView", &otherSender);
    center.post("HideFieldGroup");
    EXPECT_EQ(calls, (std::vector<std::string> { "first", "any:ReloadTableView", "last", "any:HideFieldGroup" }));
}

TEST(NotificationCenter, CarriesObjectsValuesAndUserInfo)
{
    struct Message {
        int line;
    };
    NotificationCenter center;
    auto message = std::make_shared<Message>(Message { 3 });
    std::shared_ptr<Message> received;
    const void* sender = nullptr;
    center.addObserver("rule", [&](const Notification& n) {
        received = n.objectAs<Message>();
        sender = n.sender;
    }, message.get());
    // The address of the posted object serves as the sender, which is why an observer registered
    // for message.get() hears this post.
    center.post("rule", message);
    ASSERT_EQ(received, message);
    EXPECT_EQ(sender, message.get());

    Value value;
    Value userInfo;
    center.addObserver("WFDataSubmitDone", [&](const Notification& n) {
        value = n.value;
        userInfo = n.userInfo;
    });
    center.postValue("WFDataSubmitDone", "instance-42", Value::dictionary({ { "k", 1 } }));
    EXPECT_EQ(value, Value("instance-42"));
    EXPECT_EQ(userInfo["k"], Value(1));
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalledAfterwards)
{
    NotificationCenter center;
    std::vector<std::string> calls;
    // Declared ahead of the first handler, which captures it by reference; it gets its real token
    // below, before anything is posted.
    NotificationCenter::ObserverToken second = 0;
    NotificationCenter::ObserverToken first = center.addObserver("n", [&](const Notification&) {
        calls.push_back("first");
        // The second observer was registered when the post began but must not be called once it is
        // removed. The observer added next must wait for the following post.
        center.removeObserver(second);
        center.addObserver("n", [&](const Notification&) { calls.push_back("added during delivery"); });
    });
    second = center.addObserver("n", [&](const Notification&) { calls.push_back("second"); });
    center.post("n");
    EXPECT_EQ(calls, std::vector<std::string> { "first" });

    center.removeObserver(first);
    // Removing the same token again does nothing and must not take another observer with it.
    center.removeObserver(first);
    calls.clear();
    center.post("n");
    EXPECT_EQ(calls, std::vector<std::string> { "added during delivery" });
    EXPECT_EQ(center.observerCount(), 1u);
}

// Many observers of one name removed in several orders: the others hear every post in registration
// order, observers added afterwards hear after them, and each handler goes when it is removed.
TEST(NotificationCenter, RemovingManyObserversOfOneNameKeepsTheRestInOrder)
{
    constexpr int count = 40;
    enum class Order { forward, backward, everyOther, allButLast };
    for (Order order : { Order::forward, Order::backward, Order::everyOther, Order::allButLast }) {
        NotificationCenter center;
        std::vector<int> heard;
        std::vector<NotificationCenter::ObserverToken> tokens;
        // After each pass of the loop below, the handler holds the only strong reference to its
        // payload. An expired entry therefore proves that the handler itself was destroyed.
        std::vector<std::weak_ptr<int>> owned;
        for (int i = 0; i < count; ++i) {
            auto payload = std::make_shared<int>(i);
            owned.push_back(payload);
            tokens.push_back(center.addObserver("line", [&heard, payload](const Notification&) { heard.push_back(*payload); }));
        }
        std::vector<int> removing;
        for (int i = 0; i < count; ++i) {
            // Backward turns 0, 1, 2 into 39, 38, 37. The every-other order skips odd numbers, so
            // 1, 3, up to 39 remain, and the last order leaves only 39.
            int index = order == Order::backward ? count - 1 - i : i;
            if ((order == Order::everyOther && index % 2) || (order == Order::allButLast && index == count - 1))
                continue;
            removing.push_back(index);
        }
        std::vector<int> expected;
        for (int i = 0; i < count; ++i)
            expected.push_back(i);
        for (int index : removing) {
            center.removeObserver(tokens[index]);
            EXPECT_TRUE(owned[index].expired()) << index;
            std::erase(expected, index);
            heard.clear();
            // Posting after every single removal checks the order at each stage, not just at the
            // end.
            center.post("line");
            ASSERT_EQ(heard, expected) << static_cast<int>(order) << " after removing " << index;
        }
        // -1 is none of the payloads, so it marks the newcomer, which must be heard after all that
        // remain.
        center.addObserver("line", [&heard](const Notification&) { heard.push_back(-1); });
        heard.clear();
        center.post("line");
        expected.push_back(-1);
        EXPECT_EQ(heard, expected) << static_cast<int>(order);
        EXPECT_EQ(center.observerCount(), expected.size());
    }
}

TEST(NotificationCenter, RegistrationIsThreadSafe)
{
    NotificationCenter center;
    // Handlers run on the posting threads, several at once, so the counter is atomic.
    std::atomic<int> delivered { 0 };
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                auto token = center.addObserver("tick", [&](const Notification&) { ++delivered; });
                center.post("tick");
                center.removeObserver(token);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // 4 threads × 200 posts = 800, and each post reaches at least the observer its own thread has
    // just added. Those of other threads may hear it too, so this is a lower bound.
    EXPECT_GE(delivered.load(), 800);
    EXPECT_EQ(center.observerCount(), 0u);
}

// Objects built in a background build register their observers and post while nothing may see them:
// their observers hear nothing until the publication, even from the main thread, and their posts
// reach every observer after it, in order, a plain notification once.
TEST(NotificationCenter, BackgroundBuildSilencesItsObserversAndHoldsItsPosts)
{
    NotificationCenter center;
    auto build = qx::BackgroundBuild::create();
    std::vector<std::string> heard;
    center.addObserver("", [&](const Notification& n) { heard.push_back("screen:" + n.name); });
    std::thread worker([&] {
        // While the scope lives, what this thread registers and posts belongs to the build.
        qx::BackgroundBuild::Scope scope(build);
        center.addObserver("PassiveAutoFillAB", [&](const Notification& n) { heard.push_back("built:" + n.value.description()); });
        center.post("ReloadTableView");
        center.postValue("PassiveAutoFillAB", Value("from the build"));
        center.post("ReloadTableView");
    });
    // The join also makes it sound to read "heard" here without a lock.
    worker.join();

    center.postValue("PassiveAutoFillAB", Value("from the main thread"));
    EXPECT_EQ(heard, (std::vector<std::string> { "screen:PassiveAutoFillAB" }));

    heard.clear();
    build->publish();
    // The two plain ReloadTableView posts arrive as one, in the place of the first; the post with
    // a value follows and also reaches the observer made in the build.
    EXPECT_EQ(heard, (std::vector<std::string> { "screen:ReloadTableView", "screen:PassiveAutoFillAB", "built:from the build" }));
    heard.clear();
    // Once published, the build's observer hears posts at once like the others.
    center.postValue("PassiveAutoFillAB", Value("later"));
    EXPECT_EQ(heard, (std::vector<std::string> { "screen:PassiveAutoFillAB", "built:later" }));
}
