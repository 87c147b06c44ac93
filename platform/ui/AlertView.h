#pragma once

#include "platform/ui/PopupView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {

class AlertViewDelegate;

// A centred alert. Buttons are numbered from 0: the cancel button first when there is one, then
// the other titles in order, then any added later. A tap tells the delegate the index and closes
// the alert. The delegate is held weakly, as the platform holds it.
class AlertView : public PopupView {
public:
    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate>,
        std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});
    ~AlertView() override;

    std::string className() const override { return "AlertView"; }

    std::shared_ptr<AlertViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { m_delegate = std::move(delegate); }
    long addButtonWithTitle(std::string);
    // -1 when there is none.
    long cancelButtonIndex() const { return m_cancelIndex; }
    long firstOtherButtonIndex() const;

    void show();
    void dismissWithClickedButtonIndex(long index, bool animated);

    // The alerts on screen, the topmost last.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();

protected:
    void buttonTapped(long index) override;

private:
    std::weak_ptr<AlertViewDelegate> m_delegate;
    long m_cancelIndex { -1 };
};

} // namespace qx
