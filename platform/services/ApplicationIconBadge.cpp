/*
 * Keeps one process-wide badge number with its history, behind a mutex, and passes each number set
 * on to a single optional observer.
 */
#include "platform/services/ApplicationIconBadge.h"

namespace qx {

ApplicationIconBadge& ApplicationIconBadge::shared()
{
    static ApplicationIconBadge* badge = new ApplicationIconBadge;
    return *badge;
}

long ApplicationIconBadge::applicationIconBadgeNumber() const
{
    std::lock_guard lock(m_mutex);
    return m_number;
}

void ApplicationIconBadge::setApplicationIconBadgeNumber(long number)
{
    std::function<void(long)> observer;
    {
        std::lock_guard lock(m_mutex);
        m_number = number;
        m_history.push_back(number);
        // Copied under the lock and called after it is released, so an observer may read the badge
        // or set it again without deadlocking on the non-recursive mutex.
        observer = m_observer;
    }
    if (observer)
        observer(number);
}

std::vector<long> ApplicationIconBadge::history() const
{
    std::lock_guard lock(m_mutex);
    return m_history;
}

void ApplicationIconBadge::setObserver(std::function<void(long)> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

void ApplicationIconBadge::reset()
{
    std::lock_guard lock(m_mutex);
    m_number = 0;
    m_history.clear();
    m_observer = nullptr;
}

} // namespace qx
