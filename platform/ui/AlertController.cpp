/*
 * Shows a list of actions as the buttons of a popup that serves as the controller's view. loadView
 * settles the order in m_shownOrder and builds the popup from it. A tap comes back as an index
 * into that same list and goes to tapAction, which dismisses the controller and then runs the
 * action. Actions and text fields added after loadView has run do not reach the popup.
 */
#include "platform/ui/AlertController.h"

#include "platform/ui/AlertAction.h"
#include "platform/ui/PopupView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"

namespace qx {

// Opens PopupView's building calls to the controller and hands it the taps.
class AlertController::Popup : public PopupView {
public:
    Popup(AlertController& controller, std::string title, std::string message)
        : PopupView(std::move(title), std::move(message))
        , m_controller(controller)
    {
    }
    using PopupView::addButton;
    using PopupView::prepare;
    using PopupView::setAccessoryViews;
    using PopupView::setButtonEnabled;

protected:
    void buttonTapped(long index) override
    {
        // The index counts buttons as shown, not as added: in an action sheet with Cancel added
        // first and Save second, 0 is Save.
        auto& order = m_controller.m_shownOrder;
        if (index >= 0 && index < static_cast<long>(order.size()))
            m_controller.tapAction(order[static_cast<size_t>(index)]);
    }

private:
    // A plain reference, so the popup must get no tap once the controller is gone.
    AlertController& m_controller;
};

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : m_message(std::move(message))
    , m_style(style)
{
    setTitle(title);
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
}

AlertController::~AlertController() = default;

void AlertController::addAction(std::shared_ptr<AlertAction> action)
{
    if (action)
        m_actions.push_back(std::move(action));
}

void AlertController::addTextField(const std::function<void(TextField&)>& configure)
{
    // For an action sheet configure is not called either.
    if (m_style != AlertControllerStyle::Alert)
        return;
    auto field = std::make_shared<TextField>(Rect(0, 0, 238, 25));
    field->setBorderStyle(TextBorderStyle::Line);
    field->setFont(Font::systemFontOfSize(13));
    if (configure)
        configure(*field);
    m_textFields.push_back(std::move(field));
}

void AlertController::loadView()
{
    auto popup = std::make_shared<Popup>(*this, title(), m_message);
    // Keeps a second loadView from listing the actions twice.
    m_shownOrder.clear();
    for (auto& action : m_actions) {
        if (m_style == AlertControllerStyle::ActionSheet && action->style() == AlertActionStyle::Cancel)
            continue;
        m_shownOrder.push_back(action);
    }
    // The second pass puts cancel actions at the end and keeps the added order otherwise: Cancel,
    // A, B becomes A, B, Cancel.
    for (auto& action : m_actions) {
        if (m_style == AlertControllerStyle::ActionSheet && action->style() == AlertActionStyle::Cancel)
            m_shownOrder.push_back(action);
    }
    for (auto& action : m_shownOrder) {
        auto role = action->style() == AlertActionStyle::Cancel ? PopupView::ButtonRole::Cancel
            : action->style() == AlertActionStyle::Destructive  ? PopupView::ButtonRole::Destructive
                                                                : PopupView::ButtonRole::Default;
        popup->addButton(action->title(), role);
    }
    popup->setFrame(Screen::mainScreen().bounds());
    popup->prepare(m_style == AlertControllerStyle::ActionSheet);
    for (size_t i = 0; i < m_shownOrder.size(); ++i)
        popup->setButtonEnabled(static_cast<long>(i), m_shownOrder[i]->isEnabled());
    popup->setAccessoryViews({ m_textFields.begin(), m_textFields.end() });
    m_popup = popup;
    setView(popup);
}

void AlertController::tapAction(const std::shared_ptr<AlertAction>& action)
{
    if (!action || !action->isEnabled())
        return;
    auto protect = shared_from_this();
    // The argument may refer to an entry of m_shownOrder, so the completion holds its own
    // reference in case the controller goes first.
    auto keep = action;
    dismissViewControllerAnimated(true, [keep] { keep->perform(); });
}

} // namespace qx
