#pragma once

#include "form/ui/QXFormListCellModel.h"
#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>


class QXFormDataProcessor;

// The instance list of one form template, opened from the menu and from followed items. Its opener
// sets the title and the fields below before showing it. For now it lists the first page of
// instances by title and opens them, creates new ones when the template allows, and chooses one in
// choose mode; searching, paging, deleting and following belong to the full list screen.
class QXFormListViewController : public qx::ViewController {
public:
    QXFormListViewController();
    std::string className() const override { return "QXFormListViewController"; }

    void viewDidLoad() override;

    std::shared_ptr<QXFormDataProcessor> dataProcessor();
    const std::vector<std::shared_ptr<QXFormListCellModel>>& rows() const { return m_rows; }
    bool haveLoadData() const { return m_haveLoadData; }
    void createNewForm();
    void openFormWithListModel(const std::shared_ptr<QXFormListCellModel>&);

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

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
    std::shared_ptr<QXFormDataProcessor> m_dataProcessor;
    std::vector<std::shared_ptr<QXFormListCellModel>> m_rows;
    bool m_haveLoadData { false };
    void loadFirstPage();
    void createUI();
};
