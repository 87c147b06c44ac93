#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class QXReportDataProcessor;
class QXReportListCellModel;

namespace qx {
class Button;
class Label;
class TableView;
}

// One saved query in a query history list: its title, and a button that deletes it. The list gives
// each row its processor and table when it makes it, and the entry each time it shows it.
class QXFilterHistoryTableViewCell : public qx::TableViewCell {
public:
    explicit QXFilterHistoryTableViewCell(qx::TableViewCellStyle = qx::TableViewCellStyle::Subtitle, std::string reuseIdentifier = {});
    ~QXFilterHistoryTableViewCell() override;

    std::string className() const override { return "QXFilterHistoryTableViewCell"; }

    std::shared_ptr<qx::TableView> tableView() const { return m_tableView.lock(); }
    void setTableView(std::weak_ptr<qx::TableView> table) { m_tableView = std::move(table); }
    std::shared_ptr<QXReportDataProcessor> dataProcessor() const { return m_dataProcessor.lock(); }
    void setDataProcessor(std::weak_ptr<QXReportDataProcessor> processor) { m_dataProcessor = std::move(processor); }
    const std::shared_ptr<QXReportListCellModel>& listModel() const { return m_listModel; }
    void setListModel(std::shared_ptr<QXReportListCellModel>);

    const std::shared_ptr<qx::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<qx::Button>& deleteButton() const { return m_deleteButton; }

    // Deletes the entry. The button stays off until the server has answered, so a second tap sends
    // nothing; a refused deletion shows the server's message.
    void deleteFilterHistory(qx::Button&);
    void setSelected(bool selected, bool animated = false) override;

private:
    std::weak_ptr<qx::TableView> m_tableView;
    std::weak_ptr<QXReportDataProcessor> m_dataProcessor;
    std::shared_ptr<QXReportListCellModel> m_listModel;
    std::shared_ptr<qx::Label> m_titleLabel;
    std::shared_ptr<qx::Button> m_deleteButton;
};
