#pragma once

#include "platform/base/Value.h"
#include "platform/ui/AlertViewDelegate.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace qx {
class AlertView;
}

// One platform alert whose tapped button reaches the caller through a block. The platform holds
// its delegate weakly, so every wrapper stays in a list shared by the class from its creation
// until a button of its alert is tapped; callers need not keep it.
//
// Buttons are numbered from 0: the cancel button when there is one, then the other titles in the
// order given.
class QXAlertView : public qx::AlertViewDelegate, public std::enable_shared_from_this<QXAlertView> {
public:
    using ClickedButtonAtIndexBlock = std::function<void(int64_t index)>;

    // Titles and message are texts or none (shown empty). The other titles are a list of texts, a
    // single text, or none. The wrapper is in the shared list when this returns.
    static std::shared_ptr<QXAlertView> initWithTitle(const qx::Value& title, const qx::Value& message,
        const qx::Value& cancelButtonTitle, const qx::Value& otherButtonTitles);
    ~QXAlertView() override;

    void show();

    const ClickedButtonAtIndexBlock& clickedButtonAtIndexBlock() const { return m_clickedButtonAtIndexBlock; }
    void setClickedButtonAtIndexBlock(ClickedButtonAtIndexBlock block) { m_clickedButtonAtIndexBlock = std::move(block); }
    std::shared_ptr<qx::AlertView> alertView() const { return m_alertView; }
    void setAlertView(std::shared_ptr<qx::AlertView>);

    void alertViewClickedButtonAtIndex(qx::AlertView&, long buttonIndex) override;

    // The wrappers whose alerts have not been answered yet, oldest first.
    static size_t pendingCount();

private:
    QXAlertView() = default;

    std::shared_ptr<qx::AlertView> m_alertView;
    ClickedButtonAtIndexBlock m_clickedButtonAtIndexBlock;
};
