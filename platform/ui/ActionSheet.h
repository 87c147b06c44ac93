#pragma once

#include "platform/ui/PopupView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {

class ActionSheetDelegate;

// A panel of choices rising from the bottom of the window. Buttons are numbered from 0: the
// destructive button first when there is one, then the other titles, then the cancel button last.
// A tap on the cover outside the panel counts as the cancel button.
class ActionSheet : public PopupView {
public:
    ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate>, std::optional<std::string> cancelButtonTitle,
        std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles = {});
    ~ActionSheet() override;

    std::string className() const override { return "ActionSheet"; }

    std::shared_ptr<ActionSheetDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ActionSheetDelegate> delegate) { m_delegate = std::move(delegate); }
    long cancelButtonIndex() const { return m_cancelIndex; }
    long destructiveButtonIndex() const { return m_destructiveIndex; }
    long firstOtherButtonIndex() const { return m_firstOtherIndex; }

    // The sheet covers the key window whatever view it is shown in, as on the phone.
    void showInView(View*);
    void dismissWithClickedButtonIndex(long index, bool animated);

    void touchesEnded(const TouchList&) override;

protected:
    void buttonTapped(long index) override;

private:
    std::weak_ptr<ActionSheetDelegate> m_delegate;
    long m_cancelIndex { -1 };
    long m_destructiveIndex { -1 };
    long m_firstOtherIndex { -1 };
};

} // namespace qx
