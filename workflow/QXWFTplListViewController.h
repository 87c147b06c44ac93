#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <string>

// The workflow templates of the instances the user started ("true") or handled ("false"). Its opener sets the title and the fields below before showing it.
class QXWFTplListViewController : public qx::ViewController {
public:
    std::string className() const override { return "QXWFTplListViewController"; }

    void viewDidLoad() override;

    const qx::Value& isStart() const { return m_isStart; }
    void setIsStart(qx::Value value) { m_isStart = std::move(value); }

private:
    qx::Value m_isStart;
};
