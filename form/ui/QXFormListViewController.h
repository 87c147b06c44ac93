#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

class QXFormListCellModel;

// The instance list of one form template, opened from the menu and from followed items. Its opener sets the title and the fields below before showing it.
class QXFormListViewController : public qx::ViewController {
public:
    std::string className() const override { return "QXFormListViewController"; }

    void viewDidLoad() override;

    const qx::Value& formTplId() const { return m_formTplId; }
    void setFormTplId(qx::Value value) { m_formTplId = std::move(value); }

    // Opened to choose an instance: the list closes itself and hands the chosen row to the block.
    bool isForChoose() const { return m_isForChoose; }
    void setIsForChoose(bool value) { m_isForChoose = value; }
    const qx::Value& defaultQueryKey() const { return m_defaultQueryKey; }
    void setDefaultQueryKey(qx::Value value) { m_defaultQueryKey = std::move(value); }
    using ChooseDoneBlock = std::function<void(const std::shared_ptr<QXFormListCellModel>&)>;
    const ChooseDoneBlock& chooseDoneBlock() const { return m_chooseDoneBlock; }
    void setChooseDoneBlock(ChooseDoneBlock block) { m_chooseDoneBlock = std::move(block); }

private:
    qx::Value m_formTplId;
    bool m_isForChoose { false };
    qx::Value m_defaultQueryKey;
    ChooseDoneBlock m_chooseDoneBlock;
};
