#pragma once

#include <functional>

// The screen at the window's root that owns the root tab bar: the log-on screen, which lives in a
// folder above this one. The sender ends a session through it, and the features hide and show the
// tab bar and set its badge through it, reaching it from the session state without seeing the
// log-on screen's folder.
class QXRootTabBarOwner {
public:
    virtual ~QXRootTabBarOwner() = default;

    // Ends the session: the tab bar is dismissed and the notice runs when it is gone.
    virtual void endSession(std::function<void()> notice) = 0;
    virtual void hideCustomTabbar() = 0;
    virtual void showCustomTabbar() = 0;
    // Selects a tab (0 is the first page); popToRootOfTab takes a tab's stack back to its root
    // without animation.
    virtual void customTabBarSelectedAtIndex(long index) = 0;
    virtual void popToRootOfTab(long index) = 0;
    // Shows the count of unread pushes on the tab bar and the application's badge.
    virtual void changeFocusIconWithPushNum(long count) = 0;
};
