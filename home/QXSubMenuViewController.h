#pragma once

#include "net/QXDataService.h"
#include "platform/ui/ViewController.h"

#include <string>

// One folder of the server-defined menu as a list. Its opener sets the title (the folder's text)
// and the items before pushing it. Pulling the list down reloads the whole menu tree and brings
// every menu screen of the tab up to date, each sub-menu finding its folder again by its title.
class QXSubMenuViewController : public qx::ViewController {
public:
    static constexpr const char* reuseIdentifier = "reuseMenuCell";

    QXSubMenuViewController();
    ~QXSubMenuViewController() override;

    std::string className() const override { return "QXSubMenuViewController"; }

    void viewDidLoad() override;
    void addRefeshHeader();
    void refreshSystemMenu();

    // The folder's items, in menu order.
    const QXDataService::MenuList& menuList() const { return m_menuList; }
    void setDataSourceArray(QXDataService::MenuList);

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

private:
    QXDataService::MenuList m_menuList;
};
