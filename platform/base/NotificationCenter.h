#pragma once

#include "platform/base/Notification.h"
#include "platform/base/Subscription.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qx {

// Broadcasts notifications by name to the observers that registered for them.
//
// Delivery is synchronous, on the posting thread, in registration order. An observer removed
// while a notification is being delivered (by an earlier observer, or by another thread) is not
// called after its removal; one added during a delivery first hears the next post. Registration
// and removal are thread-safe.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    // Identifies one registration; 0 is never issued.
    using ObserverToken = uint64_t;

    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // An empty name observes every notification; a sender restricts the observer to that
    // sender's posts.
    ObserverToken addObserver(std::string name, Handler, const void* sender = nullptr);
    void removeObserver(ObserverToken);
    // addObserver whose registration ends with the subscription it answers. The centre must outlive
    // the subscription (the default centre lives as long as the process).
    [[nodiscard]] Subscription subscribe(std::string name, Handler, const void* sender = nullptr);
    size_t observerCount() const;

    void post(Notification);
    void post(std::string_view name) { post(Notification { std::string(name) }); }
    // The object is the sender, kept alive while it is delivered.
    template<typename T>
    void post(std::string_view name, const std::shared_ptr<T>& object, Value userInfo = Value())
    {
        Notification notification { std::string(name) };
        notification.sender = object.get();
        notification.object = std::const_pointer_cast<std::remove_const_t<T>>(object);
        notification.userInfo = std::move(userInfo);
        post(std::move(notification));
    }
    // The object is a plain value; there is no sender.
    void postValue(std::string_view name, Value object, Value userInfo = Value());
    // A sender that is known only by its address.
    void postFromSender(std::string_view name, const void* sender, Value userInfo = Value());

private:
    struct Observer;

    mutable std::mutex m_mutex;
    // Observers by the name they observe, each list in registration order, so that a post looks only
    // at the observers of its name and at those of every name; forms register thousands of names.
    // A removed observer leaves a placeholder with its token until placeholders are half the list,
    // then the list is compacted: a form removing thousands of observers of one name, in any order,
    // moves each remaining entry a bounded number of times instead of once per removal.
    struct ObserverList {
        std::vector<std::shared_ptr<Observer>> observers;
        size_t removed { 0 };
    };
    std::unordered_map<std::string, ObserverList> m_observersByName;
    ObserverList m_observersOfEveryName;
    std::unordered_map<ObserverToken, std::string> m_nameOfToken;
    ObserverToken m_nextToken { 1 };
};

} // namespace qx
