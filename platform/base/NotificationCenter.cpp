#include "platform/base/NotificationCenter.h"

#include "platform/runtime/BackgroundBuild.h"

#include <algorithm>
#include <atomic>

namespace qx {

struct NotificationCenter::Observer {
    ObserverToken token;
    std::string name;
    const void* sender;
    Handler handler;
    std::atomic<bool> removed { false };
    // Set for an observer registered by a background build: it hears nothing until the build is
    // published.
    BackgroundBuild::Gate gate;
};

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(std::string name, Handler handler, const void* sender)
{
    auto observer = std::make_shared<Observer>();
    observer->name = std::move(name);
    observer->sender = sender;
    observer->handler = std::move(handler);
    observer->gate = BackgroundBuild::currentGate();
    std::lock_guard lock(m_mutex);
    observer->token = m_nextToken++;
    m_nameOfToken.emplace(observer->token, observer->name);
    if (observer->name.empty())
        m_observersOfEveryName.observers.push_back(observer);
    else
        m_observersByName[observer->name].observers.push_back(observer);
    return observer->token;
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    std::shared_ptr<Observer> removed;
    {
        std::lock_guard lock(m_mutex);
        auto name = m_nameOfToken.find(token);
        if (name == m_nameOfToken.end())
            return;
        auto bucket = name->second.empty() ? m_observersByName.end() : m_observersByName.find(name->second);
        auto& list = name->second.empty() ? m_observersOfEveryName : bucket->second;
        // Each list is in registration order, so by token: a form's thousands of line observers of
        // one name are found without walking the list.
        auto found = std::lower_bound(list.observers.begin(), list.observers.end(), token,
            [](auto& observer, ObserverToken wanted) { return observer->token < wanted; });
        removed = *found;
        removed->removed = true;
        if (found + 1 == list.observers.end()) {
            list.observers.pop_back();
        } else {
            // The placeholder keeps the token's place; the observer and its handler leave the list now.
            auto placeholder = std::make_shared<Observer>();
            placeholder->token = token;
            placeholder->removed = true;
            *found = std::move(placeholder);
            ++list.removed;
        }
        if (list.removed * 2 > list.observers.size()) {
            std::erase_if(list.observers, [](auto& observer) { return observer->removed.load(); });
            list.removed = 0;
        }
        if (bucket != m_observersByName.end() && bucket->second.observers.empty())
            m_observersByName.erase(bucket);
        m_nameOfToken.erase(name);
    }
    // The handler may own the last reference to its observer object; it is released here, outside
    // the lock, so its destructor may itself remove observers. A delivery in progress keeps its own
    // reference until it is done.
}

Subscription NotificationCenter::subscribe(std::string name, Handler handler, const void* sender)
{
    ObserverToken token = addObserver(std::move(name), std::move(handler), sender);
    // A pointer and a token: small enough for the function to hold without an allocation.
    return Subscription([this, token] { removeObserver(token); });
}

size_t NotificationCenter::observerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_nameOfToken.size();
}

void NotificationCenter::post(Notification notification)
{
    if (auto* build = BackgroundBuild::holding()) {
        bool plain = !notification.sender && !notification.object && notification.value.isNone() && notification.userInfo.isNone();
        std::string key = plain ? "notification\x1f" + notification.name : std::string();
        auto release = [this, notification = std::move(notification)]() mutable { post(std::move(notification)); };
        if (plain)
            build->holdOnce(key, std::move(release));
        else
            build->hold(std::move(release));
        return;
    }
    std::vector<std::shared_ptr<Observer>> matching;
    {
        std::lock_guard lock(m_mutex);
        static const std::vector<std::shared_ptr<Observer>> none;
        auto bucket = m_observersByName.find(notification.name);
        const auto& named = bucket == m_observersByName.end() ? none : bucket->second.observers;
        const auto& every = m_observersOfEveryName.observers;
        // Both lists are in registration order: merged by token, delivery keeps that order.
        auto a = named.begin();
        auto b = every.begin();
        while (a != named.end() || b != every.end()) {
            bool takeNamed = b == every.end() || (a != named.end() && (*a)->token < (*b)->token);
            const auto& observer = takeNamed ? *a++ : *b++;
            if (observer->removed)
                continue;
            if (observer->sender && observer->sender != notification.sender)
                continue;
            if (observer->gate && !observer->gate->load())
                continue;
            matching.push_back(observer);
        }
    }
    for (const auto& observer : matching) {
        if (!observer->removed)
            observer->handler(notification);
    }
}

void NotificationCenter::postValue(std::string_view name, Value object, Value userInfo)
{
    Notification notification { std::string(name) };
    notification.value = std::move(object);
    notification.userInfo = std::move(userInfo);
    post(std::move(notification));
}

void NotificationCenter::postFromSender(std::string_view name, const void* sender, Value userInfo)
{
    Notification notification { std::string(name) };
    notification.sender = sender;
    notification.userInfo = std::move(userInfo);
    post(std::move(notification));
}

} // namespace qx
