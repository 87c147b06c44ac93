#pragma once

#include "platform/ui/TableViewCell.h"
#include "report/model/ReportSettingType.h"

#include <memory>
#include <string>

namespace qx {
class ImageView;
class Label;
}
class QXReportColumnCellModel;

// One column in the column chooser: its header and, by the chooser's kind, the shown or highlighted
// mark that a touch toggles, or the column's summary beside its header in the statistics.
class QXReportFieldListTableViewCell : public qx::TableViewCell {
public:
    explicit QXReportFieldListTableViewCell(qx::TableViewCellStyle = qx::TableViewCellStyle::Subtitle, std::string reuseIdentifier = {});
    ~QXReportFieldListTableViewCell() override;

    std::string className() const override { return "QXReportFieldListTableViewCell"; }

    void refreshWithModel(const std::shared_ptr<QXReportColumnCellModel>&, ReportSettingType actionType);

    const std::shared_ptr<qx::Label>& headerLabel() const { return m_headerLabel; }
    const std::shared_ptr<qx::Label>& valueLabel() const { return m_valueLabel; }
    const std::shared_ptr<qx::ImageView>& statusImageView() const { return m_statusImageView; }
    // The name of the mark shown, or empty when there is none.
    const std::string& statusImageName() const { return m_statusImageName; }
    std::shared_ptr<QXReportColumnCellModel> columnModel() const { return m_columnModel.lock(); }
    ReportSettingType actionType() const { return m_actionType; }

    void touchesEnded(const qx::TouchList&) override;

private:
    void showStatus();

    std::shared_ptr<qx::Label> m_headerLabel;
    std::shared_ptr<qx::Label> m_valueLabel;
    std::shared_ptr<qx::ImageView> m_statusImageView;
    std::string m_statusImageName;
    std::weak_ptr<QXReportColumnCellModel> m_columnModel;
    ReportSettingType m_actionType { ReportSettingType::Hide };
};
