/*
 * Checks the shared objects that hold the application's state, its icon badge and its status bar,
 * and how each reports changes. A state change is told as one or more events; each goes to the
 * added observers first and is then posted to the NotificationCenter. The badge and the status bar
 * keep a history of what was set and call one observer for each change. The tests attach an
 * observer, make the changes and compare what was heard, order included.
 */
#include "ServicesTestSupport.h"

#include "platform/base/NotificationCenter.h"

using namespace qx;

using State = ApplicationState::State;
using Event = ApplicationState::Event;

TEST_F(ServicesTest, ApplicationStateMovesThroughTheStatesBetween)
{
    struct Case {
        State from;
        State to;
        // Each event with the state an observer finds when it hears it.
        std::vector<std::pair<Event, State>> heard;
    };
    // Going between Active and Background takes two events, one for each step through Inactive.
    // The Will events are heard while the old state still holds and the Did events once the new
    // one is set, so Background to Inactive is heard with Background although the state then ends
    // as Inactive. A move to the state already held sends nothing.
    const Case cases[] = {
        { State::Active, State::Background, { { Event::WillResignActive, State::Active }, { Event::DidEnterBackground, State::Background } } },
        { State::Background, State::Active, { { Event::WillEnterForeground, State::Background }, { Event::DidBecomeActive, State::Active } } },
        { State::Active, State::Inactive, { { Event::WillResignActive, State::Active } } },
        { State::Inactive, State::Active, { { Event::DidBecomeActive, State::Active } } },
        { State::Inactive, State::Background, { { Event::DidEnterBackground, State::Background } } },
        { State::Background, State::Inactive, { { Event::WillEnterForeground, State::Background } } },
        { State::Active, State::Active, {} },
    };
    auto& application = ApplicationState::shared();
    for (auto& c : cases) {
        application.reset();
        application.moveTo(c.from);
        std::vector<std::pair<Event, State>> heard;
        // Added only after the move to c.from, so the events of getting there stay out of heard.
        // The state is read inside the callback because after moveTo only the final one can be
        // seen.
        application.addObserver([&](Event event) { heard.emplace_back(event, application.state()); });
        application.moveTo(c.to);
        EXPECT_EQ(heard, c.heard) << static_cast<int>(c.from) << " to " << static_cast<int>(c.to);
        EXPECT_EQ(application.state(), c.to);
    }
}

TEST_F(ServicesTest, ApplicationStatePostsEachEventAfterItsObserversHeardIt)
{
    auto& application = ApplicationState::shared();
    std::vector<std::string> heard;
    application.addObserver([&](Event event) { heard.push_back(std::string("observer ") + ApplicationState::notificationName(event)); });
    auto token = NotificationCenter::defaultCenter().addObserver("", [&](const Notification& notification) {
        // Other notifications may pass through the same center, so only names with this prefix are
        // kept.
        if (notification.name.starts_with("Application"))
            heard.push_back("posted " + notification.name);
    });
    application.enterBackground();
    // The handler writes to the local heard by reference, so it is removed before the test ends.
    NotificationCenter::defaultCenter().removeObserver(token);
    // Each event is finished, observer and then post, before the next one starts.
    EXPECT_EQ(heard, (std::vector<std::string> {
                         "observer ApplicationWillResignActiveNotification",
                         "posted ApplicationWillResignActiveNotification",
                         "observer ApplicationDidEnterBackgroundNotification",
                         "posted ApplicationDidEnterBackgroundNotification",
                     }));
}

TEST_F(ServicesTest, ApplicationStateObserversMayLeaveWhileHearing)
{
    auto& application = ApplicationState::shared();
    std::vector<std::string> heard;
    // Declared before the first observer so that its lambda can capture it by reference; the real
    // id is filled in below, before any event is sent.
    ApplicationState::ObserverId second = 0;
    auto first = application.addObserver([&](Event event) {
        heard.push_back(std::string("first ") + ApplicationState::notificationName(event));
        // The second observer is removed while the event is still being handed out and must be
        // skipped in that same round, so "second" never appears in heard.
        application.removeObserver(second);
    });
    second = application.addObserver([&](Event) { heard.push_back("second"); });
    application.terminate();
    application.removeObserver(first);
    // Both observers have left by now, so the state moves to Background without adding to heard.
    application.enterBackground();
    EXPECT_EQ(heard, std::vector<std::string> { "first ApplicationWillTerminateNotification" });
    EXPECT_EQ(application.state(), State::Background);
}

TEST_F(ServicesTest, BadgeAndStatusBarKeepEveryChange)
{
    auto& badge = ApplicationIconBadge::shared();
    // Starts at a number that is never set below, so a silent observer would be noticed.
    long shown = -1;
    badge.setObserver([&](long number) { shown = number; });
    for (long number : { 3L, 1L, 0L, 150L })
        badge.setApplicationIconBadgeNumber(number);
    EXPECT_EQ(badge.history(), (std::vector<long> { 3, 1, 0, 150 }));
    EXPECT_EQ(badge.applicationIconBadgeNumber(), 150);
    EXPECT_EQ(shown, 150);

    auto& bar = StatusBar::shared();
    int changes = 0;
    bar.setObserver([&](const StatusBar::Change&) { ++changes; });
    bar.setStyle(StatusBarStyle::LightContent);
    bar.setHidden(true, StatusBarAnimation::Slide);
    // A hidden bar takes up no height; showing it again brings back the full StatusBar::height.
    EXPECT_EQ(bar.currentHeight(), 0);
    bar.setNetworkActivityIndicatorVisible(true);
    bar.setHidden(false);
    EXPECT_EQ(bar.currentHeight(), StatusBar::height);

    auto history = bar.history();
    // Four calls make four entries, each with the whole state of the bar and not just what
    // changed: entry 1 still has the LightContent of call 0, and entry 3 the indicator of call 2.
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(history[1].animation, StatusBarAnimation::Slide);
    EXPECT_TRUE(history[1].hidden);
    EXPECT_EQ(history[1].style, StatusBarStyle::LightContent);
    EXPECT_TRUE(history[3].networkActivityIndicatorVisible);
    EXPECT_FALSE(history[3].hidden);
}
