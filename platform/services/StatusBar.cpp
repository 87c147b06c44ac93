/*
 * Keeps the bar's style, visibility and activity indicator behind one mutex. The setters go
 * through change(), which applies the new value, snapshots the whole state, appends it to the
 * history and then calls the observer. Readers take the same lock and return copies.
 */
#include "platform/services/StatusBar.h"

namespace qx {

StatusBar& StatusBar::shared()
{
    // Allocated once and never deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static StatusBar* bar = new StatusBar;
    return *bar;
}

StatusBarStyle StatusBar::style() const
{
    std::lock_guard lock(m_mutex);
    return m_style;
}

void StatusBar::setStyle(StatusBarStyle style, bool animated)
{
    change(animated ? StatusBarAnimation::Fade : StatusBarAnimation::None, [&] { m_style = style; });
}

bool StatusBar::isHidden() const
{
    std::lock_guard lock(m_mutex);
    return m_hidden;
}

void StatusBar::setHidden(bool hidden, StatusBarAnimation animation)
{
    change(animation, [&] { m_hidden = hidden; });
}

bool StatusBar::isNetworkActivityIndicatorVisible() const
{
    std::lock_guard lock(m_mutex);
    return m_networkActivityIndicatorVisible;
}

void StatusBar::setNetworkActivityIndicatorVisible(bool visible)
{
    change(StatusBarAnimation::None, [&] { m_networkActivityIndicatorVisible = visible; });
}

double StatusBar::currentHeight() const
{
    return isHidden() ? 0 : height;
}

// Nothing is compared here, so setting the current value again still records and reports a change.
void StatusBar::change(StatusBarAnimation animation, const std::function<void()>& apply)
{
    Change change;
    std::function<void(const Change&)> observer;
    {
        std::lock_guard lock(m_mutex);
        apply();
        change = { m_style, m_hidden, m_networkActivityIndicatorVisible, animation };
        m_history.push_back(change);
        // Copied under the lock but called after its release: the mutex is not recursive, so an
        // observer that reads style() would otherwise deadlock.
        observer = m_observer;
    }
    if (observer)
        observer(change);
}

std::vector<StatusBar::Change> StatusBar::history() const
{
    std::lock_guard lock(m_mutex);
    return m_history;
}

void StatusBar::setObserver(std::function<void(const Change&)> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

void StatusBar::reset()
{
    std::lock_guard lock(m_mutex);
    m_style = StatusBarStyle::Default;
    m_hidden = false;
    m_networkActivityIndicatorVisible = false;
    m_history.clear();
    m_observer = nullptr;
}

} // namespace qx
