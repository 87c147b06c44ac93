#pragma once

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class QXFormFieldCellModel;
class QXSubFormCellModel;
namespace qx {
class Button;
class TableView;
}

// The screen of one sub-form line: every field of the line in a table of field cells, a close
// button and a done button. Opened without a line it makes a new line, which belongs to its list
// field from the first appearance until the user discards it; a scanned new line is filled from the
// scanned text by the list field's scan formulation. Done checks the required fields and keeps the
// line; close asks before it drops changes.
class QXSubFormDataViewController : public qx::ViewController {
public:
    static constexpr double reloadDelay = 0.2;

    QXSubFormDataViewController();
    ~QXSubFormDataViewController() override;

    std::string className() const override { return "QXSubFormDataViewController"; }

    const std::shared_ptr<QXSubFormCellModel>& subFormCellModel() const { return m_subFormCellModel; }
    void setSubFormCellModel(std::shared_ptr<QXSubFormCellModel> line) { m_subFormCellModel = std::move(line); }
    std::shared_ptr<QXFormFieldCellModel> fatherFieldModel() const { return m_fatherFieldModel.lock(); }
    void setFatherFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field) { m_fatherFieldModel = field; }
    const std::string& scanValue() const { return m_scanValue; }
    void setScanValue(std::string value) { m_scanValue = std::move(value); }
    bool isNew() const { return m_isNew; }
    bool isModify() const { return m_isModify; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void tableViewReloadData();
    void editSubFormDone();
    void backAction();
    std::shared_ptr<qx::Button> doneButton() const { return m_doneButton; }

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

private:
    void initData();
    void applyScanFormulation();
    void discardAndClose();
    void watchLine();

    std::shared_ptr<QXSubFormCellModel> m_subFormCellModel;
    std::weak_ptr<QXFormFieldCellModel> m_fatherFieldModel;
    std::string m_scanValue;
    bool m_isNew { false };
    bool m_isModify { false };
    bool m_initDone { false };
    // The scanned text fills the line once: the screen appears again after a picker or the image
    // browser closes, and the user's edits made meanwhile must stay.
    bool m_scanApplied { false };
    uint64_t m_lineObserver { 0 };
    std::shared_ptr<qx::Button> m_doneButton;
    qx::Subscription m_reloadObserver;
    // One reload waits at a time, however many posts arrive before it runs.
    std::atomic<bool> m_reloadPending { false };
};
