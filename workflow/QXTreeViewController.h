#pragma once

#include "platform/ui/ViewController.h"

#include <cstdint>
#include <string>

// The organisation tree: units and positions (type 1) or roles and their positions (any other type). Its opener sets the title and the fields below before showing it.
class QXTreeViewController : public qx::ViewController {
public:
    std::string className() const override { return "QXTreeViewController"; }

    void viewDidLoad() override;

    int64_t treeType() const { return m_treeType; }
    void setTreeType(int64_t value) { m_treeType = value; }

private:
    int64_t m_treeType { 0 };
};
