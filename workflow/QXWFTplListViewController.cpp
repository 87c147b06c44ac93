/*
 * Fetches workflow templates and lists them as menu rows that open an instance list. The first
 * load, a pull-down and the notice of a closed comment thread all go through the same request,
 * whose success replaces the rows and reloads the table. The text in m_isStart steers both ends:
 * it is sent with the request and later picks the filter of the list a tap opens, so it has to be
 * set before the view loads.
 */
#include "workflow/QXWFTplListViewController.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXTableRefresh.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXInternetConnecter.h"
#include "net/QXMenuCellModel.h"
#include "net/QXNetDataModel.h"
#include "net/QXSessionState.h"
#include "net/QXSubMenuTableViewCell.h"
#include "net/QXUserModel.h"
#include "platform/base/NotificationCenter.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "workflow/QXWFListViewController.h"
#include "workflow/QXWorkflowNotifications.h"

using namespace qx;

QXWFTplListViewController::QXWFTplListViewController() = default;

QXWFTplListViewController::~QXWFTplListViewController()
{
}

void QXWFTplListViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_loadDone = false;
    auto bar = ownBarWithTable(*this);
    if (auto table = tableView(*this)) {
        table->setSeparatorInset(EdgeInsets { 0, 60, 0, 0 });
        table->setTableFooterView(std::make_shared<View>());
    }
    bar->showProgress();
    getWFTplListData();
    addRefeshHeader();
    // The callback refers to the controller weakly, so the subscription does not keep it alive.
    // Fetching again refreshes the HasNewMsg value in each row.
    m_commentObserver = NotificationCenter::defaultCenter().subscribe(QXWorkflowNotifications::haveReadCommentMessage, qx::weakLambda(this, [](QXWFTplListViewController& self, const Notification&) { self.getWFTplListData(); }));
}

void QXWFTplListViewController::addRefeshHeader()
{
    auto table = tableView(*this);
    if (!table)
        return;
    QXTableRefresh::addRefreshHeader(*table, qx::weakLambda(this, [](QXWFTplListViewController& self) { self.getWFTplListData(); }));
}

// Stops both indicators whichever way the request was started, so the answer need not know whether
// it came from the first load, a pull-down or a notification.
void QXWFTplListViewController::endLoading()
{
    if (auto bar = customNavigationBar(*this))
        bar->hideProgress();
    if (auto table = tableView(*this))
        QXTableRefresh::endHeaderRefreshing(*table);
}

void QXWFTplListViewController::getWFTplListData()
{
    // An unset or non-text value is sent as "false", which agrees with the tap handler, where only
    // the text "true" counts as started.
    std::string isStart = m_isStart.isString() ? m_isStart.stringValue() : std::string("false");
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(),
        Value::dictionary({ { "action", "getStartOrActorWFTemplate" }, { "isStart", isStart } }),
        qx::weakLambda(this, [](QXWFTplListViewController& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (!outcome.success()) {
                // A refusal ends the indicators and says why; the rows stay as they were. The
                // request layer has shown a transport failure itself.
                self.endLoading();
                const Value& message = outcome.message();
                if (outcome.wasRefused() && message.isString() && !message.stringValue().empty())
                    QXProgressHUD::alertWithTitle(message, Value(""));
                return;
            }
            // Cleared only once a successful answer is in hand, so a failed refresh leaves the
            // earlier rows usable.
            self.m_rows.clear();
            for (auto& element : answer.envelope->data().items()) {
                // The template's id is stored under "url" as well as "Id"; the tap handler takes
                // it from url() to tell the instance list which template to show.
                Value dic = Value::dictionary({ { "leaf", true }, { "objType", 4 }, { "text", element.get("Name") }, { "Id", element.get("Id") },
                    { "url", element.get("Id") }, { "HasNewMsg", element.get("HasNewMsg") } });
                self.m_rows.push_back(QXBaseModel::modelWithDicData<QXMenuCellModel>(dic));
            }
            // Set before the reload, because the row count callback reads it to decide whether to
            // show the empty hint.
            self.m_loadDone = true;
            if (auto table = tableView(self))
                table->reloadData();
            self.endLoading();
        }));
}

// Also updates the empty hint: it is cleared first and shown again only when there are no rows and
// a load has succeeded. An empty table during the first load, or after that load failed, therefore
// shows no hint.
long QXWFTplListViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    if (auto bar = customNavigationBar(*this)) {
        bar->showDataEmpty(false);
        if (m_rows.empty() && m_loadDone)
            bar->showDataEmpty(true);
    }
    return static_cast<long>(m_rows.size());
}

std::optional<double> QXWFTplListViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    // A row outside the current list gets no height of its own here, and the list is not indexed.
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_rows.size())
        return std::nullopt;
    return m_rows[static_cast<size_t>(indexPath.row)]->cellHeight().height;
}

std::shared_ptr<TableViewCell> QXWFTplListViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    // The cast gives null both when no cell is waiting for reuse and when the waiting one is of
    // another class; either way a new cell is made.
    auto cell = std::dynamic_pointer_cast<QXSubMenuTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell)
        cell = std::make_shared<QXSubMenuTableViewCell>(TableViewCellStyle::Subtitle, reuseIdentifier);
    if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < m_rows.size())
        cell->refresWithMenuCellModel(m_rows[static_cast<size_t>(indexPath.row)]);
    return cell;
}

void QXWFTplListViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_rows.size())
        return;
    auto& row = m_rows[static_cast<size_t>(indexPath.row)];
    auto list = std::make_shared<QXWFListViewController>();
    list->setTitle(row->text().isString() ? row->text().stringValue() : std::string());
    list->setWFTplId(row->url());
    Value userId;
    // Without a signed-in user the id stays none and is sent as empty text in the filter below.
    if (auto& user = QXSessionState::shared().currentUser())
        userId = user->userId();
    bool started = m_isStart.isString() && m_isStart.stringValue() == "true";
    // The filter is an array with one condition. For a started list and user id 7 it is id
    // "iStart", value1 7 and value2 empty; for a handled list only the id changes, to "iHandled".
    list->setDefaultQueryKey(Value::array({ Value::dictionary({ { "id", started ? "iStart" : "iHandled" },
        { "value1", userId.isNoneOrNull() ? Value("") : userId }, { "value2", "" } }) }));
    if (auto* navigation = navigationController())
        navigation->pushViewController(list, true);
}
