/*
 * Builds the sheet's buttons and turns taps into delegate calls. A tap on a button, or one on the
 * cover that stands for the cancel button, goes through buttonTapped, which reports the click and
 * then dismisses. The dismissal is reported after the sheet has been removed.
 */
#include "platform/ui/ActionSheet.h"

#include "platform/ui/ActionSheetDelegate.h"

namespace qx {

ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate, std::optional<std::string> cancelButtonTitle,
    std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles)
    : PopupView(std::move(title), {})
    , m_delegate(std::move(delegate))
{
    // The order of the addButton calls fixes the numbering: a destructive title, two others and a
    // cancel title get 0, 1, 2 and 3.
    if (destructiveButtonTitle)
        m_destructiveIndex = addButton(*destructiveButtonTitle, ButtonRole::Destructive);
    for (auto& other : otherButtonTitles) {
        long index = addButton(std::move(other), ButtonRole::Default);
        if (m_firstOtherIndex < 0)
            m_firstOtherIndex = index;
    }
    if (cancelButtonTitle)
        m_cancelIndex = addButton(*cancelButtonTitle, ButtonRole::Cancel);
}

ActionSheet::~ActionSheet() = default;

void ActionSheet::showInView(View*)
{
    present(true);
}

void ActionSheet::dismissWithClickedButtonIndex(long index, bool animated)
{
    if (!isVisible())
        return;
    // Removal may drop the last other reference, and the sheet still passes itself to the delegate
    // afterwards.
    auto protect = shared_from_this();
    removeAnimated(animated);
    if (auto delegate = m_delegate.lock())
        delegate->actionSheetDidDismissWithButtonIndex(*this, index);
}

void ActionSheet::buttonTapped(long index)
{
    auto protect = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->actionSheetClickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

// Without a cancel button a tap on the cover does nothing; otherwise touches must hold at least
// one touch.
void ActionSheet::touchesEnded(const TouchList& touches)
{
    // A tap on the cover above the panel.
    if (!isVisible() || m_cancelIndex < 0)
        return;
    Point p = touches.front()->locationInView(this);
    if (panel() && panel()->frame().contains(p))
        return;
    auto protect = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->actionSheetCancel(*this);
    buttonTapped(m_cancelIndex);
}

} // namespace qx
