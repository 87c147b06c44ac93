/*
 * Builds a table row of three equal text buttons and passes their taps on. The constructor lays
 * the buttons out and numbers them by tag; a tap reaches onActionButtonClicked, which hands the
 * button and the row's file model to the delegate.
 */
#include "attachments/QXFinishedActionTableViewCell.h"

#include "attachments/QXFinishedActionTableViewCellDelegate.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace qx;

QXFinishedActionTableViewCell::QXFinishedActionTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    static constexpr const char* titles[] = { "打开方式", "查看来源", "删除" };
    setSelectionStyle(TableViewCellSelectionStyle::None);
    // Ten points stay free at each side of the screen's width: at 320 wide each button is 100
    // wide, at x 10, 110 and 210.
    double width = (Screen::mainScreen().bounds().width() - 20) / 3;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        auto button = std::make_shared<Button>(Rect(10 + static_cast<double>(i) * width, 0, width, 40));
        // The tag is the index into titles and has to agree with the Action codes in the header.
        button->setTag(static_cast<int>(i));
        button->setTitle(titles[i]);
        button->setTitleColor(Color::darkGrayColor());
        button->titleLabel()->setFont(Font::systemFontOfSize(14));
        button->setBackgroundColor(Color::clearColor());
        button->addAction(ControlEventTouchUpInside, [this](Control& sender) { onActionButtonClicked(static_cast<Button&>(sender)); });
        contentView()->addSubview(button);
        m_buttons[i] = button;
    }
}

QXFinishedActionTableViewCell::~QXFinishedActionTableViewCell() = default;

void QXFinishedActionTableViewCell::onActionButtonClicked(Button& button)
{
    // Disabled for the length of the delegate call, so that a second tap cannot start the action
    // again inside it.
    button.setEnabled(false);
    // The button is held across the call: the screen may take the row off the table in it.
    auto held = qx::sharedFrom(&button);
    if (auto delegate = m_delegate.lock())
        delegate->actionCellClickedButtonWithFileModel(*this, button, m_fileModel);
    // Only the held button is touched from here on, since the row itself may be gone.
    held->setEnabled(true);
}
