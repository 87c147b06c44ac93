#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <cstdint>

// The full-screen image browser, presented with a cross-dissolve; browse type 0 shows the pictures
// of a form field. Its opener sets the pictures and the first index before presenting it.
class QXImageBrowseViewController : public qx::ViewController {
public:
    std::string className() const override { return "QXImageBrowseViewController"; }

    void viewDidLoad() override;

    const qx::Value& dataSourceArray() const { return m_dataSourceArray; }
    void setDataSourceArray(qx::Value value) { m_dataSourceArray = std::move(value); }
    int64_t firstIndex() const { return m_firstIndex; }
    void setFirstIndex(int64_t index) { m_firstIndex = index; }
    int64_t browseType() const { return m_browseType; }
    void setBrowseType(int64_t type) { m_browseType = type; }

private:
    qx::Value m_dataSourceArray;
    int64_t m_firstIndex { 0 };
    int64_t m_browseType { 0 };
};
