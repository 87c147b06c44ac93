/*
 * Builds a platform alert from loosely typed values and keeps its wrapper alive until a button is
 * tapped. initWithTitle puts the wrapper in one static list, and the button callback takes it out
 * again. The wrapper owns the alert, and the alert gets the wrapper as its delegate.
 */
#include "foundation/QXAlertView.h"

#include "platform/ui/AlertView.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<std::shared_ptr<QXAlertView>>& pendingWrappers()
{
    static std::vector<std::shared_ptr<QXAlertView>> wrappers;
    return wrappers;
}

std::string textOrEmpty(const qx::Value& value)
{
    return value.isString() ? value.asString() : std::string();
}

} // namespace

std::shared_ptr<QXAlertView> QXAlertView::initWithTitle(const qx::Value& title, const qx::Value& message,
    const qx::Value& cancelButtonTitle, const qx::Value& otherButtonTitles)
{
    // The constructor is private, out of reach of std::make_shared, so the wrapper is made with
    // plain new.
    std::shared_ptr<QXAlertView> wrapper(new QXAlertView);
    std::optional<std::string> cancel;
    if (cancelButtonTitle.isString())
        cancel = cancelButtonTitle.asString();
    std::vector<std::string> others;
    if (otherButtonTitles.isArray()) {
        for (const qx::Value& item : otherButtonTitles.items())
            others.push_back(item.stringValue());
    } else if (otherButtonTitles.isString())
        others.push_back(otherButtonTitles.asString());

    auto alert = std::make_shared<qx::AlertView>(textOrEmpty(title), textOrEmpty(message), wrapper, cancel);
    for (auto& other : others)
        alert->addButtonWithTitle(std::move(other));
    wrapper->m_alertView = std::move(alert);
    pendingWrappers().push_back(wrapper);
    return wrapper;
}

QXAlertView::~QXAlertView()
{
    // A caller may still hold the alert through alertView(), so it must not keep a delegate that
    // is going away.
    if (m_alertView)
        m_alertView->setDelegate({});
}

void QXAlertView::setAlertView(std::shared_ptr<qx::AlertView> alertView)
{
    m_alertView = std::move(alertView);
}

void QXAlertView::show()
{
    if (m_alertView)
        m_alertView->show();
}

void QXAlertView::alertViewClickedButtonAtIndex(qx::AlertView&, long buttonIndex)
{
    // Keep this wrapper alive for the rest of the call: leaving the list may release it.
    auto protectedThis = shared_from_this();
    if (m_clickedButtonAtIndexBlock) {
        // The block runs from a copy because it may set another block on this wrapper, which would
        // destroy the stored one during its own call.
        auto block = m_clickedButtonAtIndexBlock;
        block(buttonIndex);
    }
    auto& wrappers = pendingWrappers();
    // Removal comes after the block, so pendingCount() still counts this alert while the block
    // runs.
    wrappers.erase(std::remove(wrappers.begin(), wrappers.end(), protectedThis), wrappers.end());
}

size_t QXAlertView::pendingCount()
{
    return pendingWrappers().size();
}
