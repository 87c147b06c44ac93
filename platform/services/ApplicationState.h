#pragma once

#include "platform/base/Subscription.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace qx {

// Where the application stands: in use (active), in front but not taking events (inactive, as while
// the user looks at the notification list) or in the background. Hosts move it; the application
// delegate and screens observe the moves.
//
// A move passes through the states between, as the platform's does, and every step is announced:
// going to the background from use announces WillResignActive, then DidEnterBackground; coming back
// announces WillEnterForeground, then DidBecomeActive. A "will" is announced before the state
// changes, a "did" after it. Observers hear each event first; it is then posted on the default
// notification centre under its notification name.
class ApplicationState {
public:
    enum class State {
        Active,
        Inactive,
        Background,
    };

    enum class Event {
        WillResignActive,
        DidEnterBackground,
        WillEnterForeground,
        DidBecomeActive,
        WillTerminate,
    };

    using Observer = std::function<void(Event)>;
    using ObserverId = uint64_t;

    static ApplicationState& shared();

    // Active in a new process: the hosts start the application in use.
    State state() const;
    void moveTo(State);
    void becomeActive() { moveTo(State::Active); }
    void resignActive() { moveTo(State::Inactive); }
    void enterBackground() { moveTo(State::Background); }
    // Announces WillTerminate; the state stays.
    void terminate();

    ObserverId addObserver(Observer);
    void removeObserver(ObserverId);
    // addObserver whose registration ends with the subscription it answers.
    [[nodiscard]] Subscription subscribe(Observer);

    // The name each event is posted under on a notification centre.
    static const char* notificationName(Event);

    // Active again, without observers (between tests).
    void reset();

private:
    ApplicationState() = default;
    void announce(Event);
    void setState(State);

    mutable std::mutex m_mutex;
    State m_state { State::Active };
    std::vector<std::pair<ObserverId, Observer>> m_observers;
    ObserverId m_nextObserverId { 1 };
};

} // namespace qx
