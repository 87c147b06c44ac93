#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"
#include "workflow/QXWFListCellModel.h"

#include <memory>
#include <string>

// The screen of one workflow instance. Its opener sets the title and the fields below before showing it.
class QXWFDataProcessor;

class QXWFDataViewController : public qx::ViewController {
public:
    std::string className() const override { return "QXWFDataViewController"; }

    void viewDidLoad() override;

    const qx::Value& wfTplId() const { return m_wfTplId; }
    void setWfTplId(qx::Value value) { m_wfTplId = std::move(value); }
    const qx::Value& wfInstanceId() const { return m_wfInstanceId; }
    void setWfInstanceId(qx::Value value) { m_wfInstanceId = std::move(value); }
    const std::shared_ptr<QXWFListCellModel>& wfListModel() const { return m_wfListModel; }
    void setWfListModel(std::shared_ptr<QXWFListCellModel> value) { m_wfListModel = std::move(value); }

    // The list's processor when opened from an instance list; otherwise the screen makes its own.
    const std::shared_ptr<QXWFDataProcessor>& dataProcessor() const { return m_dataProcessor; }
    void setDataProcessor(std::shared_ptr<QXWFDataProcessor> value) { m_dataProcessor = std::move(value); }

private:
    std::shared_ptr<QXWFDataProcessor> m_dataProcessor;
    qx::Value m_wfTplId;
    qx::Value m_wfInstanceId;
    std::shared_ptr<QXWFListCellModel> m_wfListModel;
};
