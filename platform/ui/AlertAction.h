/*
 * Carries one choice to the alert controller, which reads its title, style and enabled state when
 * it loads its view and calls perform when its dismissal completes.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qx {

enum class AlertActionStyle { Default, Cancel, Destructive };

// One button of an alert controller and what a tap on it does.
class AlertAction {
public:
    using Handler = std::function<void(AlertAction&)>;

    AlertAction(std::string title, AlertActionStyle style, Handler handler)
        : m_title(std::move(title))
        , m_style(style)
        , m_handler(std::move(handler))
    {
    }
    static std::shared_ptr<AlertAction> create(std::string title, AlertActionStyle style, Handler handler = nullptr)
    {
        return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
    }

    const std::string& title() const { return m_title; }
    AlertActionStyle style() const { return m_style; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // Does not look at m_enabled, which AlertController::tapAction checks beforehand. Without a
    // handler, the default in create, the button just closes the alert.
    void perform()
    {
        if (m_handler)
            m_handler(*this);
    }

private:
    std::string m_title;
    AlertActionStyle m_style;
    Handler m_handler;
    bool m_enabled { true };
};

} // namespace qx
