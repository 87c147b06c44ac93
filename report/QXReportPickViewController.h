#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

class QXFormDataProcessor;
class QXFormFieldCellModel;
class QXReportDataProcessor;
namespace qx {
class Button;
}

// Picks report rows into a list field of the form being edited: the first page of the report's
// rows, a tap puts a row into the report's temporary folder or takes it out again (its check mark
// tells which), and "填入 [form]" fills the list field with one line per picked row, the report's
// columns going to the line's columns by the field's report map, and closes. It stands in for the
// pick mode of the full report screen until that screen is built; the screen registry opens it.
class QXReportPickViewController : public qx::ViewController {
public:
    QXReportPickViewController();
    ~QXReportPickViewController() override;

    std::string className() const override { return "QXReportPickViewController"; }

    const qx::Value& reportTplId() const { return m_reportTplId; }
    void setReportTplId(qx::Value value) { m_reportTplId = std::move(value); }
    std::shared_ptr<QXFormDataProcessor> formDataProcessor() const { return m_formDataProcessor.lock(); }
    void setFormDataProcessor(const std::shared_ptr<QXFormDataProcessor>& processor) { m_formDataProcessor = processor; }
    std::shared_ptr<QXFormFieldCellModel> listFieldModel() const { return m_listFieldModel.lock(); }
    void setListFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field) { m_listFieldModel = field; }

    const std::shared_ptr<QXReportDataProcessor>& dataProcessor() const { return m_dataProcessor; }
    const std::shared_ptr<qx::Button>& fillButton() const { return m_fillButton; }

    void viewDidLoad() override;
    void dataFillToForm();

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

private:
    qx::Value m_reportTplId;
    std::weak_ptr<QXFormDataProcessor> m_formDataProcessor;
    std::weak_ptr<QXFormFieldCellModel> m_listFieldModel;
    std::shared_ptr<QXReportDataProcessor> m_dataProcessor;
    std::shared_ptr<qx::Button> m_fillButton;
    // A row waits for the server's answer before it can be tapped again.
    bool m_busy { false };
};
