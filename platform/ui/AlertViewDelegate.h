/*
 * Receives the events of an alert view, from before it is presented until after it is dismissed;
 * the empty defaults make each call optional.
 */
#pragma once

namespace qx {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;

    virtual void alertViewClickedButtonAtIndex(AlertView&, long buttonIndex) { }
    virtual void alertViewWillPresent(AlertView&) { }
    virtual void alertViewDidPresent(AlertView&) { }
    virtual void alertViewWillDismissWithButtonIndex(AlertView&, long buttonIndex) { }
    virtual void alertViewDidDismissWithButtonIndex(AlertView&, long buttonIndex) { }
};

} // namespace qx
