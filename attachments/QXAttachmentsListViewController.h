#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <memory>

class QXFormFieldCellModel;

// The attachment list of a file attachment field, presented modally. For now it lists the files'
// names; its opener sets the title and the fields below before presenting it.
class QXAttachmentsListViewController : public qx::ViewController {
public:
    std::string className() const override { return "QXAttachmentsListViewController"; }

    void viewDidLoad() override;

    // The field is held weakly: the list must not keep a closed form alive.
    std::shared_ptr<QXFormFieldCellModel> attachmentsFieldModel() const { return m_attachmentsFieldModel.lock(); }
    void setAttachmentsFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field) { m_attachmentsFieldModel = field; }
    const qx::Value& dataSourceArray() const { return m_dataSourceArray; }
    void setDataSourceArray(qx::Value value) { m_dataSourceArray = std::move(value); }
    int64_t attechmentsType() const { return m_attechmentsType; }
    void setAttechmentsType(int64_t type) { m_attechmentsType = type; }

private:
    std::weak_ptr<QXFormFieldCellModel> m_attachmentsFieldModel;
    qx::Value m_dataSourceArray;
    int64_t m_attechmentsType { 0 };
};
