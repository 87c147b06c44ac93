/*
 * Builds a row of four equally wide buttons and reports taps on them to a delegate. The
 * constructor makes the buttons in the order of the Action values, refreshWithAttachmentsModel
 * sets the record the row stands for, and onActionButtonClicked passes the tapped button on with
 * that record. Record and delegate are held weakly, so either may be gone by the time of a tap.
 */
#include "attachments/QXAttachmentsActionTableViewCell.h"

#include "attachments/QXAttachmentsActionTableViewCellDelegate.h"
#include "attachments/QXFilesDownloadManage.h"
#include "foundation/QXColorMaker.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace qx;

QXAttachmentsActionTableViewCell::QXAttachmentsActionTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    // In the order of Action: the index becomes the button's tag, so a title moved here alone
    // would start another action.
    static constexpr const char* titles[] = { "打开方式", "下载", "下载管理", "删除" };
    setBackgroundColor(Color::clearColor());
    setSelectionStyle(TableViewCellSelectionStyle::None);
    double width = (Screen::mainScreen().bounds().width() - 20) / 4;
    for (size_t i = 0; i < m_buttonsArray.size(); ++i) {
        auto button = std::make_shared<Button>(Rect(10 + width * static_cast<double>(i), 0, width, 40));
        button->setTag(static_cast<int>(i));
        button->setTitle(titles[i]);
        button->titleLabel()->setFont(Font::systemFontOfSize(14));
        button->setTitleColor(QXColorMaker::gray171717WithAlpha(1));
        button->setTitleColor(QXColorMaker::gray999999WithAlpha(1), ControlStateDisabled);
        button->addAction(ControlEventTouchUpInside, [this](Control& sender) { onActionButtonClicked(static_cast<Button&>(sender)); });
        contentView()->addSubview(button);
        m_buttonsArray[i] = button;
    }
}

QXAttachmentsActionTableViewCell::~QXAttachmentsActionTableViewCell() = default;

void QXAttachmentsActionTableViewCell::refreshWithAttachmentsModel(const std::shared_ptr<QXAttachmentsModel>& record)
{
    m_attachmentsModel = record;
    // A null record counts as not downloaded.
    bool downloaded = record && QXFilesDownloadManage::isDownloaded(*record);
    m_buttonsArray[ActionOpenWith]->setEnabled(downloaded);
}

void QXAttachmentsActionTableViewCell::onActionButtonClicked(Button& button)
{
    // Held across the call: the screen takes the row off the table in it.
    auto held = button.shared_from_this();
    auto self = shared_from_this();
    button.setUserInteractionEnabled(false);
    // The record arrives as null when it was released since the refresh, so the delegate has to
    // check it.
    if (auto delegate = m_delegate.lock())
        delegate->actionCellClickedButtonWithAttachmentsModel(*this, button, m_attachmentsModel.lock());
    button.setUserInteractionEnabled(true);
}
