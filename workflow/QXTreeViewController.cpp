/*
 * Shows the roles or the positions tree as a flat table whose rows open and close on a tap. Once
 * the view has loaded it requests the data, packs the answer into top-level records, and then
 * makes and fills the table. The table reads a flattened list of the records currently showing, so
 * a change of expansion has to rebuild that list before the table reloads. Dragging the list also
 * hides or shows the app's tab bar, depending on the direction.
 */
#include "workflow/QXTreeViewController.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXRootTabBarOwner.h"
#include "net/QXSessionState.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "workflow/QXOrganisationTree.h"
#include "workflow/QXPositionModel.h"
#include "workflow/QXRoleModel.h"
#include "workflow/QXTreeRecords.h"
#include "workflow/QXTreeTableViewCell.h"

#include <functional>

using namespace qx;

QXTreeViewController::QXTreeViewController() = default;
QXTreeViewController::~QXTreeViewController() = default;

void QXTreeViewController::viewDidLoad()
{
    setIsNeedTableView(*this, false);
    setAnimationForTabBar(*this, false);
    ViewController::viewDidLoad();
    auto bar = ownBarWithTable(*this);
    bar->showProgress();
    // The answer may arrive after the page is gone; the weak capture does not keep the page alive
    // for it.
    auto answered = qx::weakLambda(this, [](QXTreeViewController& self, const Value& data, const QXOutcome& outcome) { self.loaded(data, outcome); });
    // The type is read here and again in loaded, so it has to be set before the view loads and
    // stay the same until the answer is in.
    if (m_treeType == QXTreeType::Positions)
        QXOrganisationTree::getAllPositions(answered);
    else
        QXOrganisationTree::getAllRoles(answered);
}

void QXTreeViewController::loaded(const Value& data, const QXOutcome& outcome)
{
    if (!outcome.success()) {
        // The page has nothing to show: the progress ends and the server's reason is shown (a
        // transport failure the request layer has shown already).
        if (auto bar = customNavigationBar(*this))
            bar->hideProgress();
        const Value& message = outcome.message();
        if (message.isString() && !message.stringValue().empty())
            QXProgressHUD::alertWithTitle(message, Value(""));
        return;
    }
    // Placed after the failure return, so a failed answer leaves the records as they were.
    m_dataSource.clear();
    if (m_treeType == QXTreeType::Positions) {
        // Stored as pointers to the base type, so the rest of the page handles both trees alike.
        for (auto& record : QXOrganisationTree::packagePositionsData(data, 0))
            m_dataSource.push_back(record);
    } else {
        for (auto& record : QXOrganisationTree::packageRolesData(data))
            m_dataSource.push_back(record);
    }
    createUI();
}

void QXTreeViewController::createUI()
{
    Size screen = Screen::mainScreen().size();
    // The table is made once; a later call just refreshes its rows.
    if (!m_treeView) {
        m_treeView = std::make_shared<TableView>(Rect(0, 0, screen.width, screen.height), TableViewStyle::Plain);
        // The table covers the whole screen, and the 64-point inset keeps the first row clear of
        // the bar at the top. The offset of -64 below starts the list at the top of that inset
        // instead of under the bar.
        m_treeView->setContentInset(EdgeInsets { 64, 0, 0, 0 });
        m_treeView->setScrollIndicatorInsets(EdgeInsets { 64, 0, 0, 0 });
        m_treeView->setContentOffset(Point(0, -64));
        auto self = shared_from_this();
        m_treeView->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
        m_treeView->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));
        m_treeView->setSeparatorStyle(TableViewCellSeparatorStyle::SingleLine);
        m_treeView->setTableFooterView(std::make_shared<View>(Rect(0, 0, screen.width, 1)));
        view()->addSubview(m_treeView);
    }
    // Comes before the reload, because the table takes its row count and records from this list.
    rebuildVisibleRecords();
    m_treeView->reloadData();
    if (auto bar = customNavigationBar(*this))
        bar->hideProgress();
}

void QXTreeViewController::rebuildVisibleRecords()
{
    m_visible.clear();
    // A std::function lets the lambda call itself. Parents go in before their sub-items, so an
    // expanded root with two closed sub-items followed by a closed root makes four rows.
    std::function<void(const std::shared_ptr<QXBaseModel>&)> add = [&](const std::shared_ptr<QXBaseModel>& record) {
        m_visible.push_back(record);
        if (!QXTreeRecords::isExpand(*record))
            return;
        for (auto& child : QXTreeRecords::subItems(*record))
            add(child);
    };
    for (auto& record : m_dataSource)
        add(record);
}

void QXTreeViewController::collapseItem(QXBaseModel& record)
{
    QXTreeRecords::collapse(record);
}

long QXTreeViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return static_cast<long>(m_visible.size());
}

std::optional<double> QXTreeViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    // The sign is tested first, because the cast would turn -1 into a huge index.
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_visible.size())
        return std::nullopt;
    // The height was stored by setLevel, so no text is measured while the table scrolls.
    return QXTreeRecords::rowHeight(*m_visible[static_cast<size_t>(indexPath.row)]);
}

std::shared_ptr<TableViewCell> QXTreeViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<QXTreeTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell) {
        cell = std::make_shared<QXTreeTableViewCell>(TableViewCellStyle::Subtitle, reuseIdentifier);
        // Set just on creation, as the rows of this table all show the same tree.
        cell->setTreeType(m_treeType);
    }
    // For an index outside the list the cell is returned without binding a new record.
    if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < m_visible.size())
        cell->refreshUIWithModel(m_visible[static_cast<size_t>(indexPath.row)]);
    return cell;
}

void QXTreeViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    table.deselectRow(indexPath, false);
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_visible.size())
        return;
    // A copy of the shared pointer, because the rebuild below clears the list it came from.
    auto record = m_visible[static_cast<size_t>(indexPath.row)];
    if (QXTreeRecords::subItems(*record).empty())
        return;
    // Closing also closes everything below, while opening reveals one level.
    if (QXTreeRecords::isExpand(*record))
        collapseItem(*record);
    else
        QXTreeRecords::setIsExpand(*record, true);
    rebuildVisibleRecords();
    table.reloadData();
}

void QXTreeViewController::scrollViewWillBeginDragging(ScrollView&)
{
    m_isDraging = true;
}

void QXTreeViewController::scrollViewDidScroll(ScrollView& scrollView)
{
    // Ignores movement outside a drag, including the coasting after the finger lifts, so the tab
    // bar reacts to the finger alone.
    if (!m_isDraging)
        return;
    double offset = scrollView.contentOffset().y;
    if (auto root = QXSessionState::shared().rootTabBarOwner()) {
        // Going from -64 to -40 moves down the list and hides the bar; going back to -50 shows it,
        // as does an unchanged offset.
        if (offset > m_lasetContentOffsetY)
            root->hideCustomTabbar();
        else
            root->showCustomTabbar();
    }
    m_lasetContentOffsetY = offset;
}

void QXTreeViewController::scrollViewDidEndDragging(ScrollView&, bool)
{
    m_isDraging = false;
}

void QXTreeViewController::scrollViewDidEndDecelerating(ScrollView& scrollView)
{
    // Coasting is not tracked in scrollViewDidScroll, so the resting position is taken here.
    // Otherwise the next drag would compare its first step with the point where the last drag
    // ended.
    m_lasetContentOffsetY = scrollView.contentOffset().y;
}
