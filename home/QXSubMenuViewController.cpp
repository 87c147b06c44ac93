/*
 * Shows one level of the menu tree as table rows and, on a pull, fetches the tree again and shares
 * its levels out over the navigation stack. The reply is walked from the root screen upwards: each
 * screen's title picks the folder whose children that screen gets, and the walk stops where no
 * folder fits. Rows are read from m_menuList, and a tapped row goes to QXViewControllerPresenter,
 * which opens a further screen of this class for a folder.
 */
#include "home/QXSubMenuViewController.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXTableRefresh.h"
#include "foundation/ViewControllerNewProperties.h"
#include "home/QXHomeScreenParts.h"
#include "home/QXMainMenuViewController.h"
#include "home/QXViewControllerPresenter.h"
#include "net/QXMenuCellModel.h"
#include "net/QXSubMenuTableViewCell.h"
#include "platform/gfx/Color.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

using namespace qx;

QXSubMenuViewController::QXSubMenuViewController() = default;
QXSubMenuViewController::~QXSubMenuViewController() = default;

void QXSubMenuViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    ownBarWithTable(*this);
    if (auto table = tableView(*this))
        table->setSeparatorInset(EdgeInsets { 0, 60, 0, 0 });
    addRefeshHeader();
}

void QXSubMenuViewController::addRefeshHeader()
{
    auto table = tableView(*this);
    if (!table)
        return;
    QXTableRefresh::addRefreshHeader(*table, qx::weakLambda(this, [](QXSubMenuViewController& self) { self.refreshSystemMenu(); }));
}

void QXSubMenuViewController::setDataSourceArray(QXDataService::MenuList menus)
{
    // Stored before the reload, because the table asks for its rows again from m_menuList. With no
    // table yet, the items simply wait here until one asks.
    m_menuList = std::move(menus);
    if (auto table = tableView(*this))
        table->reloadData();
}

void QXSubMenuViewController::refreshSystemMenu()
{
    QXDataService::getSystemMenuForRefresh(true, qx::weakLambda(this, [](QXSubMenuViewController& self, const std::optional<QXDataService::MenuList>& menus, const QXOutcome& outcome) {
        // The pull ends on every outcome: a failure has had its alert, and the next pull must send.
        if (!outcome.success()) {
            if (auto table = tableView(self))
                QXTableRefresh::endHeaderRefreshing(*table);
            return;
        }
        // A success that brings no list counts as an empty menu and pops to the root below.
        QXDataService::MenuList level = menus.value_or(QXDataService::MenuList {});
        auto* navigation = self.navigationController();
        if (navigation) {
            // The walk pops screens off the stack, so it goes over a copy taken now.
            auto stack = navigation->viewControllers();
            if (!stack.empty()) {
                if (auto mainMenu = std::dynamic_pointer_cast<QXMainMenuViewController>(stack.front()))
                    mainMenu->setDataSourceArray(level);
            }
            // An emptied inner level is walked like any other: the screen above it finds no folder
            // there and the tab pops back to the emptied one, which shows no rows.
            bool topLevelEmpty = level.empty();
            // Noted before the walk, which overwrites level: an inner folder that has become empty
            // must not be taken for an empty menu.
            if (topLevelEmpty)
                navigation->popToRootViewControllerAnimated(true);
            // With the stack main, A, B: step 1 finds A in the top level and gives its children to
            // screen A; step 2 looks for B among those children and, if it is gone, pops back to
            // A.
            for (size_t i = 1; i < stack.size() && !topLevelEmpty; ++i) {
                // Titles are the only link between screens and folders, so of two siblings with
                // the same text the first is taken.
                auto it = std::find_if(level.begin(), level.end(),
                    [&](const auto& item) { return item->text().stringValue() == stack[i]->title(); });
                // A leaf has no level to hand on, so it ends the walk just as a missing title
                // does.
                if (it == level.end() || (*it)->leaf().boolValue()) {
                    navigation->popToViewController(stack[i - 1], true);
                    break;
                }
                // The new list is complete before it replaces level, so the iterator into the old
                // list is still valid while its children are read; it is not used afterwards.
                level = QXDataService::getMenuListDataWithArray((*it)->children()).value_or(QXDataService::MenuList {});
                if (auto subMenu = std::dynamic_pointer_cast<QXSubMenuViewController>(stack[i]))
                    subMenu->setDataSourceArray(level);
            }
        }
        if (auto table = tableView(self)) {
            QXTableRefresh::endHeaderRefreshing(*table);
            table->reloadData();
        }
    }));
}

long QXSubMenuViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    if (auto bar = customNavigationBar(*this)) {
        // Taken away and set anew at each row count, so the empty notice follows every reload.
        bar->showDataEmpty(false);
        if (m_menuList.empty())
            bar->showDataEmpty(true);
    }
    return static_cast<long>(m_menuList.size());
}

std::optional<double> QXSubMenuViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    return m_menuList.at(static_cast<size_t>(indexPath.row))->cellHeight().height;
}

std::shared_ptr<TableViewCell> QXSubMenuViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    // The cast gives null both for an empty reuse pool and for a cell of another class, and either
    // way a new cell is made.
    auto cell = std::dynamic_pointer_cast<QXSubMenuTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell)
        cell = std::make_shared<QXSubMenuTableViewCell>(TableViewCellStyle::Subtitle, reuseIdentifier);
    cell->refresWithMenuCellModel(m_menuList.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

void QXSubMenuViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    table.deselectRow(indexPath, false);
    auto item = m_menuList.at(static_cast<size_t>(indexPath.row));
    QXViewControllerPresenter::viewController(*this, item);
}
