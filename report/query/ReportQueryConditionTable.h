#pragma once

#include "platform/base/Value.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "report/query/QXReportQueryTabelViewCellDelegate.h"

#include <functional>
#include <memory>
#include <string>

class QXReportDataProcessor;

namespace qx {
class TableView;
class View;
}

// The list of a report's query conditions for a query panel that shows its editors itself (the
// landscape report screen's): a white plain table without separators, one query condition row per
// condition of the processor, each as high as its condition. A row's edit request goes to the
// panel's block with a writer that puts the result into that row and its condition; an operator
// change reloads the list.
//
//     auto conditions = ReportQueryConditionTable::create(processor,
//         [weakScreen](auto control, const std::string& header, const qx::Value& oldValue, int editType,
//             const qx::Value& list, ReportQueryConditionTable::Writer writer) {
//             if (auto screen = weakScreen.lock())
//                 screen->editCondition(control, header, oldValue, editType, list, std::move(writer));
//         });
//     screen->view()->addSubview(conditions->tableView());
//
// The edit types are those of ReportQueryEditType: 0 text, 1 choice from the list, 2 date.
class ReportQueryConditionTable : public qx::TableViewDataSource,
                                  public qx::TableViewDelegate,
                                  public QXReportQueryTabelViewCellDelegate,
                                  public std::enable_shared_from_this<ReportQueryConditionTable> {
public:
    // Writes an edited value, and for an operator its code (none otherwise), into the row.
    using Writer = std::function<void(const qx::Value& value, const qx::Value& operatorCode)>;
    using EditRequest = std::function<void(std::shared_ptr<qx::View> control, const std::string& headerName, const qx::Value& oldValue,
        int editType, const qx::Value& dataSource, Writer)>;

    static std::shared_ptr<ReportQueryConditionTable> create(std::weak_ptr<QXReportDataProcessor>, EditRequest);
    ~ReportQueryConditionTable() override;

    const std::shared_ptr<qx::TableView>& tableView() const { return m_tableView; }
    std::shared_ptr<QXReportDataProcessor> dataProcessor() const { return m_dataProcessor.lock(); }
    void setDataProcessor(std::weak_ptr<QXReportDataProcessor>);
    void reloadData();

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;

    void queryCellView(QXReportQueryTableViewCell&, const qx::Value& headerName, const std::shared_ptr<qx::View>& editSubView,
        const qx::Value& oldeValue, ReportQueryEditType forEditType, const qx::Value& dataSource) override;
    void refreshUI() override;

private:
    ReportQueryConditionTable() = default;

    std::weak_ptr<QXReportDataProcessor> m_dataProcessor;
    EditRequest m_editRequest;
    std::shared_ptr<qx::TableView> m_tableView;
};
