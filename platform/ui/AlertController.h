#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {

class AlertAction;
class PopupView;
class TextField;

enum class AlertControllerStyle { ActionSheet, Alert };

// An alert or action sheet as a screen: presented over the current screen, it shows its actions
// as buttons in the order added (an action sheet puts the cancel action last); a tap dismisses it
// and then runs the action's handler.
class AlertController : public ViewController {
public:
    AlertController(std::string title, std::string message, AlertControllerStyle);
    ~AlertController() override;

    static std::shared_ptr<AlertController> create(std::string title, std::string message, AlertControllerStyle style)
    {
        return std::make_shared<AlertController>(std::move(title), std::move(message), style);
    }

    std::string className() const override { return "AlertController"; }
    std::vector<std::string> baseClassNames() const override { return { "AlertController", "ViewController" }; }

    const std::string& message() const { return m_message; }
    AlertControllerStyle preferredStyle() const { return m_style; }
    void addAction(std::shared_ptr<AlertAction>);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return m_actions; }
    // Alerts only: a text field above the buttons, configured by the handler.
    void addTextField(const std::function<void(TextField&)>& configure);
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return m_textFields; }

    // The popup shown, for a test to find and tap its buttons (index = order of the actions shown).
    std::shared_ptr<PopupView> popup() const { return m_popup; }
    // Runs a tap on an action: dismisses, then calls the handler.
    void tapAction(const std::shared_ptr<AlertAction>&);

    void loadView() override;

private:
    class Popup;

    std::string m_message;
    AlertControllerStyle m_style;
    std::vector<std::shared_ptr<AlertAction>> m_actions;
    std::vector<std::shared_ptr<AlertAction>> m_shownOrder;
    std::vector<std::shared_ptr<TextField>> m_textFields;
    std::shared_ptr<PopupView> m_popup;
};

} // namespace qx
