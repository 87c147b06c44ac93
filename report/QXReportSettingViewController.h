#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"
#include "report/model/ReportSettingType.h"

#include <functional>
#include <memory>
#include <string>

namespace qx {
class Button;
}
class QXReportDataProcessor;

// The column chooser of a report view, presented by the report's action menu: hide columns,
// highlight columns, pick the column to sort by, or read the statistics. Hide and highlight
// choices reach the rows only through the done button; the back button closes without applying.
class QXReportSettingViewController : public qx::ViewController {
public:
    static constexpr const char* reuseIdentifier = "reuseFieldsId";
    // The chosen column's field map for the sort choosers; none for the done button.
    using SetDoneBlock = std::function<void(const qx::Value& fieldMap)>;

    QXReportSettingViewController();
    ~QXReportSettingViewController() override;

    std::string className() const override { return "QXReportSettingViewController"; }

    void viewDidLoad() override;

    std::shared_ptr<QXReportDataProcessor> dataProcessor() const { return m_dataProcessor.lock(); }
    void setDataProcessor(std::weak_ptr<QXReportDataProcessor> processor) { m_dataProcessor = std::move(processor); }
    const SetDoneBlock& setDoneBlock() const { return m_setDoneBlock; }
    void setSetDoneBlock(SetDoneBlock block) { m_setDoneBlock = std::move(block); }
    ReportSettingType settingType() const { return m_settingType; }
    void setSettingType(ReportSettingType type) { m_settingType = type; }
    // The done button, on the hide and highlight choosers only.
    const std::shared_ptr<qx::Button>& doneButton() const { return m_doneButton; }

    void onSetDone(qx::Button&);

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

private:
    std::shared_ptr<class QXReportColumnCellModel> columnAt(long row) const;

    std::weak_ptr<QXReportDataProcessor> m_dataProcessor;
    SetDoneBlock m_setDoneBlock;
    ReportSettingType m_settingType { ReportSettingType::Hide };
    std::shared_ptr<qx::Button> m_doneButton;
};
