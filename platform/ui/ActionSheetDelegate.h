/*
 * Receives the events of an action sheet; the calls have empty defaults, so a delegate overrides
 * just those it needs.
 */
#pragma once

namespace qx {

class ActionSheet;

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;

    virtual void actionSheetClickedButtonAtIndex(ActionSheet&, long buttonIndex) { }
    virtual void actionSheetCancel(ActionSheet&) { }
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet&, long buttonIndex) { }
};

} // namespace qx
