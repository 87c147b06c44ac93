#pragma once

#include "net/QXOutcome.h"
#include "platform/base/Value.h"
#include "workflow/QXTreeType.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qx {
class TableView;
}
class QXBaseModel;

// The organisation tree page: units and positions, or roles and their positions, each position with the employee who holds it. A tap on a node with sub-items expands or
// collapses it; nothing else happens on a tap. Its opener sets the title and `treeType` before
// showing it.
class QXTreeViewController : public qx::ViewController {
public:
    static constexpr const char* reuseIdentifier = "reuseTreeCell";

    QXTreeViewController();
    ~QXTreeViewController() override;

    std::string className() const override { return "QXTreeViewController"; }

    void viewDidLoad() override;
    void createUI();

    QXTreeType treeType() const { return m_treeType; }
    void setTreeType(QXTreeType value) { m_treeType = value; }
    const std::vector<std::shared_ptr<QXBaseModel>>& dataSource() const { return m_dataSource; }
    // The records the tree shows now, top to bottom: the top records and the sub-items of every
    // expanded record.
    const std::vector<std::shared_ptr<QXBaseModel>>& visibleRecords() const { return m_visible; }
    std::shared_ptr<qx::TableView> treeView() const { return m_treeView; }
    // Collapses the record and every record below it.
    void collapseItem(QXBaseModel&);

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;
    bool tableViewCanEditRow(qx::TableView&, const qx::IndexPath&) override { return false; }

    // Dragging the tree up hides the custom tab bar, dragging it down shows it again.
    void scrollViewWillBeginDragging(qx::ScrollView&) override;
    void scrollViewDidScroll(qx::ScrollView&) override;
    void scrollViewDidEndDragging(qx::ScrollView&, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(qx::ScrollView&) override;

private:
    void loaded(const qx::Value& data, const QXOutcome&);
    void rebuildVisibleRecords();

    QXTreeType m_treeType { QXTreeType::Roles };
    std::vector<std::shared_ptr<QXBaseModel>> m_dataSource;
    std::vector<std::shared_ptr<QXBaseModel>> m_visible;
    std::shared_ptr<qx::TableView> m_treeView;
    bool m_isDraging { false };
    double m_lasetContentOffsetY { 0 };
};
