#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <string>

// The instance list of one workflow template. Its opener sets the title and the fields below before showing it.
class QXWFListViewController : public qx::ViewController {
public:
    std::string className() const override { return "QXWFListViewController"; }

    void viewDidLoad() override;

    const qx::Value& WFTplId() const { return m_WFTplId; }
    void setWFTplId(qx::Value value) { m_WFTplId = std::move(value); }

private:
    qx::Value m_WFTplId;
};
