#include "comment/QXCommentViewController.h"

#include "comment/CommentChatMessage.h"
#include "comment/QXCommentNotifications.h"
#include "comment/QXCommentThread.h"
#include "comment/QXSendingConmmentMessage.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

using namespace qx;

QXCommentViewController::QXCommentViewController() = default;

QXCommentViewController::~QXCommentViewController()
{
    if (m_thread)
        m_thread->stop();
}

void QXCommentViewController::viewDidLoad()
{
    // Leaving the thread does not cancel the requests of the application.
    setIsNeedCancelAllRequest(*this, false);
    ViewController::viewDidLoad();
    auto bar = ownBarWithTable(*this);
    if (auto back = bar->leftButton()) {
        back->setImage(ImageCatalog::named("icon_close_filter"));
        back->addTarget(this, "backAction", ControlEventTouchUpInside, weakLambda(this, [](QXCommentViewController& self, Control&) { self.backAction(); }));
    }

    m_thread = QXCommentThread::create(m_objTplId, m_objInstanceId, m_context);
    m_thread->setListChangedBlock(weakCallback(this, &QXCommentViewController::reloadList));
    m_thread->start(weakLambda(this, [](QXCommentViewController& self, QXCommentThread::StartOutcome outcome) {
        if (outcome == QXCommentThread::StartOutcome::NotConfigured) {
            auto alert = QXAlertView::initWithTitle(Value(QXCommentThread::notConfiguredTitle), Value(QXCommentThread::notConfiguredMessage),
                Value("知道了"), Value());
            alert->setClickedButtonAtIndexBlock(weakLambda(&self, [](QXCommentViewController& screen, int64_t) { screen.dismissViewControllerAnimated(true); }));
            alert->show();
        } else if (outcome == QXCommentThread::StartOutcome::FormLoadFailed)
            QXProgressHUD::alertWithTitle(Value(QXCommentThread::formLoadFailedTitle), Value());
    }));
}

void QXCommentViewController::reloadList(bool animated)
{
    auto table = tableView(*this);
    if (!table)
        return;
    table->reloadData();
    long rows = table->numberOfRowsInSection(0);
    if (rows > 0)
        table->scrollToRow(IndexPath { 0, rows - 1 }, TableViewScrollPosition::Bottom, animated);
}

void QXCommentViewController::backAction()
{
    if (m_closing)
        return;
    if (m_thread && m_thread->hasUnsentMessages()) {
        auto alert = QXAlertView::initWithTitle(Value(QXCommentThread::notConfiguredTitle), Value(QXCommentThread::unsentMessagesQuestion),
            Value("留下"), Value("关闭"));
        alert->setClickedButtonAtIndexBlock(weakLambda(this, [](QXCommentViewController& self, int64_t index) {
            if (index == 1)
                self.close();
        }));
        alert->show();
        return;
    }
    close();
}

void QXCommentViewController::close()
{
    if (m_closing)
        return;
    m_closing = true;
    if (m_thread)
        m_thread->close();
    else
        NotificationCenter::defaultCenter().post(QXCommentNotifications::haveReadCommentMessage);
    dismissViewControllerAnimated(true);
}

std::string QXCommentViewController::summaryOfMessage(const CommentChatMessage& message)
{
    std::string text;
    switch (message.messageType()) {
    case MessageType::Text:
        text = message.messageContent();
        break;
    case MessageType::Image:
        text = "[图片]";
        break;
    case MessageType::Voice:
        text = "[语音 " + std::to_string(message.recordDuration()) + "″]";
        break;
    case MessageType::Video:
        text = "[视频]";
        break;
    case MessageType::Unknown:
        break;
    }
    if (message.isSending()) {
        auto& sending = static_cast<const QXSendingConmmentMessage&>(message);
        if (sending.status() == QXSendingConmmentMessage::Status::Sending)
            text += "（发送中）";
        else if (sending.status() == QXSendingConmmentMessage::Status::Failed)
            text += "（发送失败，点按重发）";
    }
    return text;
}

long QXCommentViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return m_thread ? static_cast<long>(m_thread->dataSourceArray().size()) : 0;
}

std::shared_ptr<TableViewCell> QXCommentViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = table.dequeueReusableCell(reuseIdentifier);
    if (!cell)
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, reuseIdentifier);
    if (!m_thread || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_thread->dataSourceArray().size())
        return cell;
    auto& message = *m_thread->dataSourceArray()[static_cast<size_t>(indexPath.row)];
    cell->textLabel()->setText(message.sendingTime() + "  " + message.userName());
    cell->detailTextLabel()->setText(summaryOfMessage(message));
    return cell;
}

void QXCommentViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    if (!m_thread || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_thread->dataSourceArray().size())
        return;
    auto sending = std::dynamic_pointer_cast<QXSendingConmmentMessage>(m_thread->dataSourceArray()[static_cast<size_t>(indexPath.row)]);
    if (sending && sending->status() == QXSendingConmmentMessage::Status::Failed)
        m_thread->resendMessage(sending);
}
