/*
 * Shows the user's reminders as a paged list that can be pulled to refresh and cleared as a whole.
 * m_messageCount is the offset of the next request: zero asks for the first page and replaces the
 * list, any other value appends to it. Answers update the rows, the offset and the footer, then
 * reload the table, whose row count callback also switches the empty notice. Callbacks are bound
 * through weakLambda to the controller.
 */
#include "home/QXRemindViewController.h"

#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXTableRefresh.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "home/QXHomeScreenParts.h"
#include "home/QXRemindCellDataModel.h"
#include "home/QXRemindTableViewCell.h"
#include "net/QXFailureAlert.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

using namespace qx;

QXRemindViewController::QXRemindViewController() = default;
QXRemindViewController::~QXRemindViewController() = default;

void QXRemindViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Comes before createUI, which looks up the bar and the table and silently leaves out the
    // clear button or the separator setting when it finds none.
    auto bar = ownBarWithTable(*this);
    bar->showProgress();
    createUI();
    if (auto table = tableView(*this)) {
        table->setTableFooterView(std::make_shared<View>());
        QXTableRefresh::addRefreshHeader(*table, qx::weakLambda(this, [](QXRemindViewController& self) {
            // Back to zero before loading, so the answer replaces the rows instead of adding them
            // a second time.
            self.m_messageCount = 0;
            self.getAllMyMessage();
        }));
    }
    m_messageCount = 0;
    getAllMyMessage();
    view()->setBackgroundColor(QXColorMaker::greenD6EFE2WithAlpha(1.0));
}

void QXRemindViewController::createUI()
{
    // The insets of 5 and -5 cancel out, moving the icon sideways without changing its size.
    auto clear = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_trashcan1", .contentEdgeInsets = EdgeInsets { 0, 5, 0, -5 } }, this, qx::weakLambda(this, [](QXRemindViewController& self, Control& sender) { self.clearMessageButtonClicked(static_cast<Button&>(sender)); }));
    if (auto bar = customNavigationBar(*this))
        bar->setRightButton(clear);
    if (auto table = tableView(*this))
        table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
}

// Keeps the order of the received elements, which decides the numbers shown on the cards.
std::vector<std::shared_ptr<QXRemindCellDataModel>> QXRemindViewController::packageModelWithData(const Value& data)
{
    std::vector<std::shared_ptr<QXRemindCellDataModel>> rows;
    for (auto& element : data.items())
        rows.push_back(QXBaseModel::modelWithDicData<QXRemindCellDataModel>(element));
    return rows;
}

void QXRemindViewController::endLoading()
{
    // A failed load ends the indicators too, so that the list can be pulled again.
    if (auto bar = customNavigationBar(*this))
        bar->hideProgress();
    if (auto table = tableView(*this)) {
        QXTableRefresh::endHeaderRefreshing(*table);
        QXTableRefresh::endFooterRefreshing(*table);
    }
}

void QXRemindViewController::getAllMyMessage()
{
    // Stays false until a page arrives, so a running or failed load is not shown as an empty list.
    m_loadDataDone = false;
    // The offset is captured by the callback because m_messageCount may be reset by a pull before
    // the answer comes; the answer must be handled as the page that was asked for.
    int64_t start = m_messageCount;
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(),
        Value::dictionary({ { "action", "getAllMyMessage" }, { "channel", "3" }, { "start", std::to_string(start) }, { "limit", pageSize } }),
        qx::weakLambda(this, [start](QXRemindViewController& owner, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            // Rows already on screen are kept, and m_loadDataDone stays false.
            if (!outcome.success()) {
                owner.endLoading();
                QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
                return;
            }
            const auto& envelope = answer.envelope;
            auto self = qx::sharedFrom(&owner);
            auto rows = packageModelWithData(envelope->data());
            auto table = tableView(*self);
            if (start != 0) {
                self->m_reminders.insert(self->m_reminders.end(), rows.begin(), rows.end());
                if (table)
                    QXTableRefresh::endFooterRefreshing(*table);
            } else {
                // Sent only once the first page is here: its rows already hold the status they
                // arrived with, so unread marks still show on this visit. Later pages do not send
                // it again.
                self->updateMessageStatus();
                self->m_reminders = std::move(rows);
                if (table)
                    QXTableRefresh::endHeaderRefreshing(*table);
                if (auto bar = customNavigationBar(*self))
                    bar->hideProgress();
            }
            // Taken from the list itself, so a short page still gives the right next offset.
            self->m_messageCount = static_cast<int64_t>(self->m_reminders.size());
            if (table) {
                // The footer is offered only while the server reports more rows than are held.
                // With 15 held of 40 the next request starts at 15; at 40 of 40 the footer is set
                // to null.
                if (self->m_messageCount < envelope->total().integerValue()) {
                    QXTableRefresh::setRefreshFooter(*table, qx::weakLambda(self, [](QXRemindViewController& again) { again.getAllMyMessage(); }));
                } else
                    QXTableRefresh::setRefreshFooter(*table, nullptr);
            }
            // Set before the reload, because the row count callback reads it to decide on the
            // empty notice.
            self->m_loadDataDone = true;
            if (table)
                table->reloadData();
        }));
}

// No answer is awaited, so a failure here neither disturbs the list nor reaches the user.
void QXRemindViewController::updateMessageStatus()
{
    QXInternetConnecter::sendWithoutAwaitingAnswer(QXInternetConnecter::sessionDataEndpoint(),
        Value::dictionary({ { "action", "updateMessageStatusByType" }, { "type", "1" } }));
}

void QXRemindViewController::clearMessageButtonClicked(Button&)
{
    auto alert = QXAlertView::initWithTitle("温馨提示", "您确定要清空所有个人提醒信息么？", "取消", "确定");
    alert->setClickedButtonAtIndexBlock(qx::weakLambda(this, [](QXRemindViewController& self, int64_t index) {
        // Only button index 1 goes on to clear; any other index leaves the reminders untouched.
        if (index != 1)
            return;
        self.clearAllMessage();
    }));
    alert->show();
}

void QXRemindViewController::clearAllMessage()
{
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(), Value::dictionary({ { "action", "clearMyMessage" } }),
        qx::weakLambda(this, [](QXRemindViewController& self, const QXEnvelopeAnswer&, const QXOutcome& outcome) {
            // The list is emptied only after the server agreed, so a failure leaves the rows in
            // place. This callback shows an alert for a refusal only and returns quietly on other
            // failures.
            if (!outcome.success()) {
                if (outcome.wasRefused())
                    QXProgressHUD::alertWithTitle("清空失败！", Value());
                return;
            }
            self.m_reminders.clear();
            if (auto table = tableView(self))
                table->reloadData();
            QXProgressHUD::hudCompleteWithTitle("已清空");
        }));
}

long QXRemindViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    // Asking for the row count also updates the empty notice: it is hidden first and shown again
    // only when a load has finished with no rows, so each reload corrects it.
    if (auto bar = customNavigationBar(*this)) {
        bar->showDataEmpty(false);
        if (m_loadDataDone && m_reminders.empty())
            bar->showDataEmpty(true);
    }
    return static_cast<long>(m_reminders.size());
}

std::optional<double> QXRemindViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    return m_reminders.at(static_cast<size_t>(indexPath.row))->height();
}

std::shared_ptr<TableViewCell> QXRemindViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    // The cast gives null both when no cell is waiting for reuse and when it is of another class;
    // a new cell is made in either case.
    auto cell = std::dynamic_pointer_cast<QXRemindTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell)
        cell = std::make_shared<QXRemindTableViewCell>(TableViewCellStyle::Subtitle, reuseIdentifier);
    // Rows count from 0 but cards from 1, so the first reminder is numbered 1.
    cell->refreshUIWithOrderIndex(indexPath.row + 1, *m_reminders.at(static_cast<size_t>(indexPath.row)));
    return cell;
}
