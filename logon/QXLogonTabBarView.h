#pragma once

#include "platform/base/Signal.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace qx {
class Button;
}
class QXLabel;

// The log-on screen's own tab bar, laid over the system's bar of the root tab bar controller: a
// blurred strip with a hairline on top, one button per tab and the count badge on the first tab.
//
// The bar owns its buttons, their selection and whether it is shown (at the bottom of the screen) or
// hidden (just below it). A tap on a button does not select anything by itself: the bar tells its
// listeners which tab was asked for, and the screen that owns the tabs selects it, so that a tab
// chosen from elsewhere (a push, a position switch) and a tapped one take the same way.
class QXLogonTabBarView : public qx::View {
public:
    static constexpr double barHeight = 49;
    static constexpr double slideSeconds = 0.3;

    // A bar across the bottom of the main screen, shown, with its blur and hairline and no buttons yet.
    static std::shared_ptr<QXLogonTabBarView> create();
    QXLogonTabBarView();
    ~QXLogonTabBarView() override;

    std::string className() const override { return "QXLogonTabBarView"; }

    // Makes one button per tab, with the tab's pictures, and places the badge on the first; a bar
    // that has its buttons keeps them (the bar is reused by every log-on of the process).
    void makeButtons(long count);
    const std::vector<std::shared_ptr<qx::Button>>& buttons() const { return m_buttons; }

    // Marks the button of the tab as the selected one; an index without a button changes nothing
    // and answers false.
    bool setSelectedIndex(long index);

    // Heard with the tab's index when its button is tapped.
    [[nodiscard]] qx::Subscription observeTabAsked(std::function<void(long index)> listener) { return m_tabAsked.subscribe(std::move(listener)); }

    bool isShown() const { return m_shown; }
    // Slides the bar up into view or down out of it. Asking for the state the bar is already in (or
    // moving to) changes nothing, so a second hide during the slide does not restart it.
    void slideShown(bool shown);
    // Sets the state at once, without a slide: the frame follows now.
    void setShown(bool shown);

    // The count badge on the first tab, hidden until a count is set.
    std::shared_ptr<QXLabel> badgeLabel();
    // Shows the count (up to "99+") with a width that fits it; a count below one hides the badge.
    void setBadgeCount(long count);

private:
    std::vector<std::shared_ptr<qx::Button>> m_buttons;
    std::shared_ptr<QXLabel> m_badgeLabel;
    bool m_shown { true };
    qx::Signal<long> m_tabAsked;
};
