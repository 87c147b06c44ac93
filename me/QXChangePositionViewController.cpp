/*
 * Lists the user's positions and carries a switch through to its end. A tap on the current
 * position just leads back to the first tab; a tap on another asks first, then pauses the
 * downloads and sends the request. The answer goes one of two ways: success renames the session
 * user and reloads the download lists, refusal sets the noted downloads going again. The tapped
 * row is kept in m_positionDic from the tap to the answer, so it must be set before changePosition
 * runs.
 */
#include "me/QXChangePositionViewController.h"

#include "attachments/QXFilesDownloadManage.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/ViewControllerNewProperties.h"
#include "me/QXMeNotifications.h"
#include "me/QXPositionTableViewCell.h"
#include "net/QXInternetConnecter.h"
#include "net/QXRootTabBarOwner.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/NotificationCenter.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/TableView.h"

using namespace qx;

namespace {

constexpr const char* reuseId = "jobChangeReuseId";

std::string positionText(const Value& value)
{
    // A name that is no string still yields text, so the comparison with the tapped row has both
    // sides: a missing unit gives "(null)-Clerk".
    return value.isString() ? value.asString() : std::string("(null)");
}

} // namespace

QXChangePositionViewController::QXChangePositionViewController() = default;
QXChangePositionViewController::~QXChangePositionViewController() = default;

std::pair<std::string, std::string> QXChangePositionViewController::unitAndPosition(const std::string& positionName)
{
    // "Sales-Clerk-East" has its dashes at 5 and 11: the unit is "Sales", the position the 11 - 5
    // - 1 = 5 characters "Clerk", and "East" is dropped. "Sales-" gives an empty position, as a
    // substring may start at the very end.
    size_t first = positionName.find('-');
    if (first == std::string::npos)
        return { std::string(), positionName };
    size_t second = positionName.find('-', first + 1);
    return { positionName.substr(0, first), positionName.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1) };
}

void QXChangePositionViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    ownBarWithTable(*this);
    // The table is looked up only after ownBarWithTable has run, and the inset is skipped when
    // there is none.
    if (auto table = tableView(*this))
        table->setSeparatorInset(EdgeInsets(0, 55, 0, 0));
}

long QXChangePositionViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    Value list = dataSourceArray(*this);
    // A list that is not an array counts as empty, so no cell is asked for and the unchecked read
    // in tableViewCellForRow is not reached.
    return list.isArray() ? static_cast<long>(list.count()) : 0;
}

std::optional<double> QXChangePositionViewController::tableViewHeightForRow(TableView&, const IndexPath&)
{
    return 50;
}

std::shared_ptr<TableViewCell> QXChangePositionViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    // The cast yields null both for an empty reuse queue and for a cell of another type; either
    // way a new cell is made.
    auto cell = std::dynamic_pointer_cast<QXPositionTableViewCell>(table.dequeueReusableCell(reuseId));
    if (!cell)
        cell = std::make_shared<QXPositionTableViewCell>(TableViewCellStyle::Default, reuseId);
    cell->refreshWithDic(dataSourceArray(*this).at(static_cast<size_t>(indexPath.row)));
    return cell;
}

void QXChangePositionViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    auto& session = QXSessionState::shared();
    auto user = session.currentUser();
    Value list = dataSourceArray(*this);
    // Everything is checked before m_positionDic is overwritten, so an ignored tap leaves the
    // earlier choice as it was.
    if (!user || !list.isArray() || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= list.count())
        return;
    std::string current = positionText(user->ouName()) + "-" + positionText(user->currentPositionName());
    m_positionDic = list.at(static_cast<size_t>(indexPath.row));
    table.deselectRow(indexPath, false);
    // A row without a string name gets an empty one. It can't equal the current text, which has at
    // least its "-", so such a row goes on to the question.
    std::string name = m_positionDic.get("PositionName").isString() ? m_positionDic.get("PositionName").asString() : std::string();
    if (name == current) {
        // Nothing is sent for the position the user already holds; the first tab is taken back to
        // its root and then selected.
        if (auto owner = session.rootTabBarOwner()) {
            owner->popToRootOfTab(0);
            owner->customTabBarSelectedAtIndex(0);
        }
        return;
    }
    auto alert = QXAlertView::initWithTitle(Value("岗位切换"), Value("确定要将岗位切换至'" + name + "'吗？"), Value("取消"), Value("确定"));
    alert->setClickedButtonAtIndexBlock(qx::weakLambda(this, [](QXChangePositionViewController& self, int64_t index) {
        // Index 1 is the confirming button; with any other index no download is touched and
        // nothing is sent.
        if (index != 1)
            return;
        // The downloads not yet paused are noted before stopAllTempFiles, because afterwards their
        // state would no longer set them apart from those paused earlier. Only the noted ones
        // resume on a refusal.
        self.m_pausedDownloads.clear();
        auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
        for (auto& record : queue->fileList()) {
            if (record->downloadState() != DownloadState::Paused)
                self.m_pausedDownloads.push_back(record);
        }
        queue->stopAllTempFiles();
        self.changePosition();
    }));
    alert->show();
}

void QXChangePositionViewController::changePosition()
{
    // This notice stays up until the answer: positionChanged replaces it, positionRefused
    // dismisses it or puts an alert in its place.
    QXProgressHUD::hudExecutingWithTitle(Value(switchingTitle), true);
    Value params = Value::dictionary({ { "action", "changePosition" }, { "positionId", m_positionDic.get("PositionId") } });
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakLambda(this, [](QXChangePositionViewController& self, const QXEnvelopeAnswer&, const QXOutcome& outcome) {
            if (outcome.success())
                self.positionChanged();
            else
                self.positionRefused(outcome.shownBySender() ? Value() : outcome.message());
        }));
}

void QXChangePositionViewController::positionChanged()
{
    // After a success the noted downloads are not resumed; the queue loads its lists anew below.
    m_pausedDownloads.clear();
    auto& session = QXSessionState::shared();
    if (auto user = session.currentUser()) {
        auto [unit, position] = unitAndPosition(m_positionDic.get("PositionName").isString() ? m_positionDic.get("PositionName").asString() : std::string());
        // A name without a unit keeps the unit the user works in, so the position folder stays named.
        if (!unit.empty())
            user->setOuName(Value(unit));
        // Both names are set before the session is told, so that it does not see the new unit
        // beside the old position.
        user->setCurrentPositionName(Value(position));
        session.currentUserNamesChanged();
    }
    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    // The lists are loaded after the renaming, since the download folder follows the position's
    // name, and before the notification, so observers find user and downloads already switched.
    queue->loadFinishedFiles();
    queue->loadTempFiles();
    NotificationCenter::defaultCenter().post(QXMeNotifications::userPositionChange);
    if (auto owner = session.rootTabBarOwner())
        owner->customTabBarSelectedAtIndex(0);
    // The block captures nothing of the screen, so it can run even when the screen has gone by
    // then.
    DispatchQueue::main()->asyncAfter(switchedNoticeDelay, [] { QXProgressHUD::hudCompleteWithTitle(Value(switchedTitle)); });
}

void QXChangePositionViewController::positionRefused(const Value& message)
{
    // The busy notice ends, the user reads why, and the downloads the switch paused run again.
    if (message.isNone() || message.isNull())
        QXProgressHUD::hudDismiss();
    else
        QXProgressHUD::alertWithTitle(Value("岗位切换失败"), message);
    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    // All the noted records are set waiting first, then a single startLoad sets the queue going.
    for (auto& record : m_pausedDownloads)
        record->setDownloadState(DownloadState::Waiting);
    m_pausedDownloads.clear();
    queue->startLoad();
}
