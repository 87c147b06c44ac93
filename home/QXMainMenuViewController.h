#pragma once

#include "home/QXMainMenuTableViewCellDelegate.h"
#include "net/QXDataService.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/ViewController.h"

#include <string>
#include <vector>

// The server-defined main menu, root of the third tab: the top level of the menu as a grid of
// icons, four to a row. It loads from the cached menu first, reloads from the server on a pull or a
// position change, and hands a tapped item to the router.
class QXMainMenuViewController : public qx::ViewController, public QXMainMenuTableViewCellDelegate {
public:
    static constexpr const char* reuseIdentifier = "reuseMenuCell";
    using MenuRow = std::vector<std::shared_ptr<QXMenuCellModel>>;

    QXMainMenuViewController();
    ~QXMainMenuViewController() override;

    std::string className() const override { return "QXMainMenuViewController"; }

    void viewDidLoad() override;
    void getSystemMenuForRefresh(bool refresh);
    void userPositionChange();
    // Groups the items into rows of four and shows them. Every assignment after the first reloads
    // the global data as well.
    void setDataSourceArray(const QXDataService::MenuList&);
    const std::vector<MenuRow>& menuRows() const { return m_menuRows; }
    qx::Size menuCellSize() const { return m_menuCellSize; }

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;

    void menuClickedWithModel(const std::shared_ptr<QXMenuCellModel>&) override;

private:
    qx::Size m_menuCellSize;
    std::vector<MenuRow> m_menuRows;
    bool m_hasRows { false };
    qx::Subscription m_positionObserver;
};
