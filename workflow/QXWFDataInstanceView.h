#pragma once

#include "foundation/QXViewLifecycle.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class QXFormDataProcessor;
class QXOutcome;
class QXFormDataRender;
class QXWFDataInstanceModel;
class QXWFDataProcessor;
class QXWFDocumentView;
class QXWFListCellModel;
class QXReportDataRender;
class QXWFReportGridQuery;
namespace qx {
class Button;
class Label;
class ViewController;
}

// One data object tab of the instance screen: a form in a form table with rights made of the
// object's and the current node's, a document, or a report. While the instance is in its
// initiator's hands a form other than the main form is picked from the submitted records of its
// template; past that stage an object the initiator left empty shows a disabled notice. A report
// shows in the portrait report grid with its saved query; a query the user runs there counts as a
// change that the next save sends. Nothing loads before the tab is first shown.
class QXWFDataInstanceView : public qx::View, public QXViewLifecycle {
public:
    static constexpr double chooseButtonHeight = 40;

    QXWFDataInstanceView();
    std::string className() const override { return "QXWFDataInstanceView"; }

    void viewDidAppear() override;
    void viewDidDisappear() override;
    void viewRefresh() override;

    // The choose button's action: opens the template's submitted records to pick one.
    void chooseForm(qx::Button&);

    std::shared_ptr<QXFormDataRender> formDataRender();
    std::shared_ptr<QXFormDataProcessor> formDataProcessor();
    std::shared_ptr<qx::Button> chooseFormButton();
    std::shared_ptr<QXWFDocumentView> documentDataRender();
    std::shared_ptr<QXReportDataRender> reportDataRender();
    // The views made so far, without making them.
    bool hasFormDataRender() const { return m_formDataRender != nullptr; }
    bool hasChooseFormButton() const { return m_chooseFormButton != nullptr; }
    bool hasReportDataRender() const { return m_reportDataRender != nullptr; }
    std::shared_ptr<QXViewLifecycle> contentView() const { return m_contentView; }
    // Why the report did not load ("加载失败" and the server's message) over the grid's empty list;
    // none while the report has loaded.
    std::shared_ptr<qx::Label> reportFailureLabel() const { return m_reportFailureLabel; }
    bool isFirstShow() const { return m_isFirstShow; }

    std::shared_ptr<qx::ViewController> viewController() const { return m_viewController.lock(); }
    void setViewController(const std::shared_ptr<qx::ViewController>& controller) { m_viewController = controller; }
    std::shared_ptr<QXWFDataInstanceModel> dataInstanceModel() const { return m_dataInstanceModel.lock(); }
    void setDataInstanceModel(const std::shared_ptr<QXWFDataInstanceModel>& model) { m_dataInstanceModel = model; }
    const std::shared_ptr<QXWFDataProcessor>& wfDataProcessor() const { return m_wfDataProcessor; }
    void setWfDataProcessor(std::shared_ptr<QXWFDataProcessor> processor) { m_wfDataProcessor = std::move(processor); }
    std::shared_ptr<QXWFListCellModel> listModel() const { return m_listModel.lock(); }
    void setListModel(const std::shared_ptr<QXWFListCellModel>& model) { m_listModel = model; }
    bool isValid() const { return m_isValid; }
    void setIsValid(bool value) { m_isValid = value; }

private:
    void showForm(QXWFDataInstanceModel&);
    void showReport(QXWFDataInstanceModel&);
    void addChooseButton(bool enabled, const std::string& title);
    void formChosen(const std::string& recordId);
    void reportLoaded(const QXOutcome&);
    void reportQueryStarted();

    std::shared_ptr<QXFormDataRender> m_formDataRender;
    std::shared_ptr<QXReportDataRender> m_reportDataRender;
    std::shared_ptr<QXWFReportGridQuery> m_reportQuery;
    std::shared_ptr<qx::Label> m_reportFailureLabel;
    std::shared_ptr<QXWFDocumentView> m_documentDataRender;
    std::shared_ptr<qx::Button> m_chooseFormButton;
    std::shared_ptr<QXViewLifecycle> m_contentView;
    bool m_isFirstShow { true };
    std::shared_ptr<QXFormDataProcessor> m_formDataProcessor;
    std::weak_ptr<qx::ViewController> m_viewController;
    std::weak_ptr<QXWFDataInstanceModel> m_dataInstanceModel;
    std::shared_ptr<QXWFDataProcessor> m_wfDataProcessor;
    std::weak_ptr<QXWFListCellModel> m_listModel;
    bool m_isValid { false };
};
