/*
 * Walks the application through its states one neighbouring step at a time, telling observers and
 * then the notification centre about each step. moveTo picks the next step, announce delivers the
 * event and setState stores the result, in an order that depends on the event. The mutex guards
 * the state and the observer list but is released while observers run, so they can call back in.
 */
#include "platform/services/ApplicationState.h"

#include "platform/base/NotificationCenter.h"

#include <algorithm>

namespace qx {

ApplicationState& ApplicationState::shared()
{
    static ApplicationState* state = new ApplicationState;
    return *state;
}

ApplicationState::State ApplicationState::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

void ApplicationState::setState(State state)
{
    std::lock_guard lock(m_mutex);
    m_state = state;
}

void ApplicationState::moveTo(State target)
{
    // One step at a time, so an observer that moves the state again finds it where it was told.
    for (int steps = 0; steps < 4; ++steps) {
        // Read anew on each pass, since an observer may have moved the state. The longest plain
        // route takes two steps: Background to Active goes through Inactive, and the third pass
        // finds the target and returns. The limit of four ends the loop even when observers keep
        // moving the state away.
        State current = state();
        if (current == target)
            return;
        switch (current) {
        case State::Active:
            announce(Event::WillResignActive);
            setState(State::Inactive);
            break;
        case State::Inactive:
            if (target == State::Active) {
                setState(State::Active);
                announce(Event::DidBecomeActive);
            } else {
                setState(State::Background);
                announce(Event::DidEnterBackground);
            }
            break;
        case State::Background:
            announce(Event::WillEnterForeground);
            setState(State::Inactive);
            break;
        }
    }
}

void ApplicationState::terminate()
{
    announce(Event::WillTerminate);
}

ApplicationState::ObserverId ApplicationState::addObserver(Observer observer)
{
    std::lock_guard lock(m_mutex);
    ObserverId id = m_nextObserverId++;
    m_observers.emplace_back(id, std::move(observer));
    return id;
}

Subscription ApplicationState::subscribe(Observer observer)
{
    ObserverId id = addObserver(std::move(observer));
    // Capturing this is sound because shared() never deletes the instance, so a subscription may
    // end as late as process exit.
    return Subscription([this, id] { removeObserver(id); });
}

void ApplicationState::removeObserver(ObserverId id)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observers, [id](auto& entry) { return entry.first == id; });
}

void ApplicationState::announce(Event event)
{
    // Observers run without the lock and may add or remove observers meanwhile; one removed before
    // its turn is skipped.
    std::vector<std::pair<ObserverId, Observer>> observers;
    {
        std::lock_guard lock(m_mutex);
        observers = m_observers;
    }
    // Walks the copy, so an observer added during this event is first called for the next one.
    for (auto& [id, observer] : observers) {
        bool stillObserving;
        {
            std::lock_guard lock(m_mutex);
            stillObserving = std::any_of(m_observers.begin(), m_observers.end(), [id = id](auto& entry) { return entry.first == id; });
        }
        if (stillObserving)
            observer(event);
    }
    NotificationCenter::defaultCenter().post(notificationName(event));
}

const char* ApplicationState::notificationName(Event event)
{
    switch (event) {
    case Event::WillResignActive:
        return "ApplicationWillResignActiveNotification";
    case Event::DidEnterBackground:
        return "ApplicationDidEnterBackgroundNotification";
    case Event::WillEnterForeground:
        return "ApplicationWillEnterForegroundNotification";
    case Event::DidBecomeActive:
        return "ApplicationDidBecomeActiveNotification";
    case Event::WillTerminate:
        return "ApplicationWillTerminateNotification";
    }
    return "";
}

void ApplicationState::reset()
{
    std::lock_guard lock(m_mutex);
    m_state = State::Active;
    // m_nextObserverId keeps counting, so a subscription from before the reset that ends later
    // cannot remove a newer observer by a reused id.
    m_observers.clear();
}

} // namespace qx
