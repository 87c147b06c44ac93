/*
 * Numbers the alert's buttons and reports its life to the delegate. show sends the two presenting
 * calls around present. A tap sends the click, then dismissWithClickedButtonIndex sends the two
 * dismissal calls around the removal.
 */
#include "platform/ui/AlertView.h"

#include "platform/ui/AlertViewDelegate.h"

namespace qx {

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : PopupView(std::move(title), std::move(message))
    , m_delegate(std::move(delegate))
{
    // Added first, so the cancel button gets index 0.
    if (cancelButtonTitle)
        m_cancelIndex = addButton(*cancelButtonTitle, ButtonRole::Cancel);
    for (auto& other : otherButtonTitles)
        addButton(std::move(other), ButtonRole::Default);
}

AlertView::~AlertView() = default;

long AlertView::addButtonWithTitle(std::string title)
{
    return addButton(std::move(title), ButtonRole::Default);
}

// With a cancel button at 0 and one more the answer is 1; with no cancel button it is 0, as
// m_cancelIndex is then -1 and matches no index.
long AlertView::firstOtherButtonIndex() const
{
    for (long i = 0; i < numberOfButtons(); ++i) {
        if (i != m_cancelIndex)
            return i;
    }
    return -1;
}

void AlertView::show()
{
    auto protect = std::static_pointer_cast<AlertView>(shared_from_this());
    if (auto delegate = m_delegate.lock())
        delegate->alertViewWillPresent(*this);
    // When present fails, the delegate has had the first call but does not get the second.
    if (!present(false))
        return;
    if (auto delegate = m_delegate.lock())
        delegate->alertViewDidPresent(*this);
}

void AlertView::dismissWithClickedButtonIndex(long index, bool animated)
{
    if (!isVisible())
        return;
    auto protect = std::static_pointer_cast<AlertView>(shared_from_this());
    if (auto delegate = m_delegate.lock())
        delegate->alertViewWillDismissWithButtonIndex(*this, index);
    removeAnimated(animated);
    // Locked anew for each call, since the call before may have released or replaced the delegate.
    if (auto delegate = m_delegate.lock())
        delegate->alertViewDidDismissWithButtonIndex(*this, index);
}

void AlertView::buttonTapped(long index)
{
    // Keeps the alert alive if the delegate lets go of it during the click call.
    auto protect = std::static_pointer_cast<AlertView>(shared_from_this());
    if (auto delegate = m_delegate.lock())
        delegate->alertViewClickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts()
{
    std::vector<std::shared_ptr<AlertView>> alerts;
    // The popups can be of other kinds, such as action sheets; the cast keeps the alerts in their
    // order.
    for (auto& popup : visiblePopups()) {
        if (auto alert = std::dynamic_pointer_cast<AlertView>(popup))
            alerts.push_back(alert);
    }
    return alerts;
}

} // namespace qx
