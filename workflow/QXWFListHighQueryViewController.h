#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {
class Control;
}
class QXFormFieldCellModel;

// The advanced query of an instance list: ten fixed condition rows (creator, creation time range,
// status, node, operator, operation time range, importance, urgency) as form field rows. The search
// button hands the conditions the user changed back to the list as {"id", "value1", "value2"}
// dictionaries and closes the screen; the bar's close button closes it handing nothing back.
class QXWFListHighQueryViewController : public qx::ViewController {
public:
    using QueryBlock = std::function<void(const qx::Value& conditions)>;

    QXWFListHighQueryViewController();
    ~QXWFListHighQueryViewController() override;

    std::string className() const override { return "QXWFListHighQueryViewController"; }

    void viewDidLoad() override;
    void createUI();
    void searchWFList(qx::Control&);
    // The ten rows, each empty and unchanged.
    void initDefaultQueryCondition();
    // The conditions of the rows the user changed, in row order; a time range makes one condition
    // where its end row is, and only when both ends are set.
    qx::Value getQueryData() const;

    const QueryBlock& queryBlcok() const { return m_queryBlcok; }
    void setQueryBlcok(QueryBlock block) { m_queryBlcok = std::move(block); }
    const qx::Value& nodeListDic() const { return m_nodeListDic; }
    void setNodeListDic(qx::Value value) { m_nodeListDic = std::move(value); }
    const std::vector<std::shared_ptr<QXFormFieldCellModel>>& rows() const { return m_rows; }

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

private:
    QueryBlock m_queryBlcok;
    qx::Value m_nodeListDic;
    std::vector<std::shared_ptr<QXFormFieldCellModel>> m_rows;
};
