#pragma once

#include "form/ui/QXFormListCellModel.h"
#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

// The screen of one form instance. Its opener sets the title and the fields below before showing it.
class QXFormDataViewController : public qx::ViewController {
public:
    std::string className() const override { return "QXFormDataViewController"; }

    void viewDidLoad() override;

    const qx::Value& formTplId() const { return m_formTplId; }
    void setFormTplId(qx::Value value) { m_formTplId = std::move(value); }
    const qx::Value& formInstanceId() const { return m_formInstanceId; }
    void setFormInstanceId(qx::Value value) { m_formInstanceId = std::move(value); }
    const std::shared_ptr<QXFormListCellModel>& formListModel() const { return m_formListModel; }
    void setFormListModel(std::shared_ptr<QXFormListCellModel> value) { m_formListModel = std::move(value); }
    // NO opens the instance read-only.
    bool formU() const { return m_formU; }
    void setFormU(bool value) { m_formU = value; }

private:
    qx::Value m_formTplId;
    qx::Value m_formInstanceId;
    std::shared_ptr<QXFormListCellModel> m_formListModel;
    bool m_formU { true };
};
