/*
 * Shows the system menu as a grid and keeps it up to date. Loading the view, pulling the table and
 * a change of position all lead to getSystemMenuForRefresh, whose successful answer goes through
 * setDataSourceArray to be cut into rows and shown. The table methods read those rows, and a tap
 * travels from slot to row to this controller, which passes the item to the presenter.
 */
#include "home/QXMainMenuViewController.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXTableRefresh.h"
#include "foundation/ViewControllerNewProperties.h"
#include "home/QXHomeScreenParts.h"
#include "home/QXMainMenuTableViewCell.h"
#include "home/QXViewControllerPresenter.h"
#include "me/QXMeNotifications.h"
#include "platform/gfx/Color.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

#include <cmath>

using namespace qx;

QXMainMenuViewController::QXMainMenuViewController() = default;

QXMainMenuViewController::~QXMainMenuViewController()
{
}

void QXMainMenuViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    auto bar = ownBarWithTable(*this);

    double width = Screen::mainScreen().size().width / 4;
    // Four cells fill the screen width, and the height keeps a 31 to 37 ratio, rounded up to a
    // whole point: a width of 320 gives cells of 80 by 96. The size must be set before any row is
    // made, since each row builds its slots from it.
    m_menuCellSize = Size(width, std::ceil(width * 37 / 31));
    bar->showProgress();
    if (auto table = tableView(*this)) {
        table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        table->setTableFooterView(nullptr);
        QXTableRefresh::addRefreshHeader(*table, qx::weakLambda(this, [](QXMainMenuViewController& self) { self.getSystemMenuForRefresh(true); }));
    }
    m_positionObserver = NotificationCenter::defaultCenter().subscribe(QXMeNotifications::userPositionChange, qx::weakLambda(this, [](QXMainMenuViewController& self, const Notification&) { self.userPositionChange(); }));
    // A menu assigned before the view loaded, even an empty one, is not requested again.
    if (!m_hasRows)
        getSystemMenuForRefresh(false);
    setAnimationForTabBar(*this, false);
    setForbidNavSlideBack(*this, true);
}

void QXMainMenuViewController::getSystemMenuForRefresh(bool refresh)
{
    // A failed answer leaves the rows on screen as they were, while a success without a list
    // empties the grid.
    QXDataService::getSystemMenuForRefresh(refresh, qx::weakLambda(this, [](QXMainMenuViewController& self, const std::optional<QXDataService::MenuList>& menus, const QXOutcome& outcome) {
        // The progress and the pull end on every outcome: a failure has had its alert, and the next
        // pull must send.
        if (outcome.success())
            self.setDataSourceArray(menus.value_or(QXDataService::MenuList {}));
        if (auto bar = customNavigationBar(self))
            bar->hideProgress();
        if (auto table = tableView(self))
            QXTableRefresh::endHeaderRefreshing(*table);
    }));
}

void QXMainMenuViewController::userPositionChange()
{
    // Returns to the root page first, closing any pages opened above it.
    if (auto navigation = navigationController())
        navigation->popToRootViewControllerAnimated(true);
    getSystemMenuForRefresh(true);
}

void QXMainMenuViewController::setDataSourceArray(const QXDataService::MenuList& menus)
{
    // Looks at the rows held before this call, so it must stay ahead of the assignment below.
    // Nothing is reloaded while those are empty, as on the first load.
    if (!m_menuRows.empty())
        QXDataService::freshGlobalBaseMessages();
    std::vector<MenuRow> rows;
    for (auto& item : menus) {
        // A new row starts when there is none yet or the last one is full: nine items become rows
        // of 4, 4 and 1, and an empty menu gives no rows.
        if (rows.empty() || rows.back().size() == QXMainMenuTableViewCell::slotCount)
            rows.emplace_back();
        rows.back().push_back(item);
    }
    m_menuRows = std::move(rows);
    m_hasRows = true;
    if (auto table = tableView(*this))
        table->reloadData();
}

long QXMainMenuViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return static_cast<long>(m_menuRows.size());
}

std::optional<double> QXMainMenuViewController::tableViewHeightForRow(TableView&, const IndexPath&)
{
    return m_menuCellSize.height;
}

std::shared_ptr<TableViewCell> QXMainMenuViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<QXMainMenuTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell) {
        cell = std::make_shared<QXMainMenuTableViewCell>(TableViewCellStyle::Subtitle, reuseIdentifier, m_menuCellSize);
        // Needed only for a new row, as a reused one keeps its delegate. The row stores it weakly,
        // so it does not keep this controller alive.
        cell->setDelegate(qx::sharedFrom(this));
    }
    cell->setDataSourceArr(m_menuRows.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

void QXMainMenuViewController::menuClickedWithModel(const std::shared_ptr<QXMenuCellModel>& item)
{
    QXViewControllerPresenter::viewController(*this, item);
}
