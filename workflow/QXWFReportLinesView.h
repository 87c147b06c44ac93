#pragma once

#include "foundation/QXViewLifecycle.h"
#include "platform/base/Value.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/View.h"
#include "workflow/QXWFReportQueryState.h"

#include <functional>
#include <memory>
#include <string>

class QXReportDataProcessor;
namespace qx {
class Label;
class TableView;
}

// The report of a report data object, read-only: one row per report line listing each column's
// header and value, the first page of the saved query. It answers a workflow save with the query it
// ran, which the user cannot change here.
class QXWFReportLinesView : public qx::View, public qx::TableViewDataSource, public qx::TableViewDelegate, public QXViewLifecycle, public QXWFReportQueryState {
public:
    static constexpr const char* reuseIdentifier = "reuseWFReportLine";

    QXWFReportLinesView();
    std::string className() const override { return "QXWFReportLinesView"; }

    std::shared_ptr<QXReportDataProcessor> dataProcessor();
    // Loads the report's first page with the saved query; the block runs once, whatever the outcome.
    void loadReportDataWithReportTplId(const qx::Value& reportTplId, const qx::Value& queryString, std::function<void()> finished);

    // The text of one line: "header：value" per column, one to a line.
    std::string lineText(long row) const;
    long lineCount() const;
    std::shared_ptr<qx::TableView> tableView() const { return m_tableView; }
    // The server's message when the report did not load, shown instead of the lines.
    std::shared_ptr<qx::Label> messageLabel() const { return m_messageLabel; }

    bool isModify() const override;
    std::string queryString() const override;

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void layoutSubviews() override;

private:
    void showMessage(const std::string&);

    std::shared_ptr<QXReportDataProcessor> m_dataProcessor;
    std::shared_ptr<qx::TableView> m_tableView;
    std::shared_ptr<qx::Label> m_messageLabel;
};
