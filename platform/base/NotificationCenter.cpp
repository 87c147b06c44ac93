#include "platform/base/NotificationCenter.h"

#include <algorithm>
#include <atomic>

namespace qx {

struct NotificationCenter::Observer {
    ObserverToken token;
    std::string name;
    const void* sender;
    Handler handler;
    std::atomic<bool> removed { false };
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
    std::lock_guard lock(m_mutex);
    observer->token = m_nextToken++;
    m_observers.push_back(observer);
    return observer->token;
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    std::shared_ptr<Observer> removed;
    {
        std::lock_guard lock(m_mutex);
        auto found = std::find_if(m_observers.begin(), m_observers.end(), [&](auto& observer) { return observer->token == token; });
        if (found == m_observers.end())
            return;
        removed = *found;
        removed->removed = true;
        m_observers.erase(found);
    }
    // The handler may own the last reference to its observer object; it is released here, outside
    // the lock, so its destructor may itself remove observers. A delivery in progress keeps its own
    // reference until it is done.
}

size_t NotificationCenter::observerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_observers.size();
}

void NotificationCenter::post(Notification notification)
{
    std::vector<std::shared_ptr<Observer>> matching;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& observer : m_observers) {
            if (!observer->name.empty() && observer->name != notification.name)
                continue;
            if (observer->sender && observer->sender != notification.sender)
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
