#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <string>

// The instance list of one form template, opened from the menu and from followed items. Its opener sets the title and the fields below before showing it.
class QXFormListViewController : public qx::ViewController {
public:
    std::string className() const override { return "QXFormListViewController"; }

    void viewDidLoad() override;

    const qx::Value& formTplId() const { return m_formTplId; }
    void setFormTplId(qx::Value value) { m_formTplId = std::move(value); }

private:
    qx::Value m_formTplId;
};
