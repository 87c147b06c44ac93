#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <string>

// The information page of one user. Its opener sets the title and the fields below before showing it.
class QXUserInfoViewController : public qx::ViewController {
public:
    std::string className() const override { return "QXUserInfoViewController"; }

    void viewDidLoad() override;

    const qx::Value& userId() const { return m_userId; }
    void setUserId(qx::Value value) { m_userId = std::move(value); }

private:
    qx::Value m_userId;
};
