#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class QXTodoListCellContentView;
class QXWFListCellModel;

// The first page's to-do row: a cell holding one workflow row view.
class QXTodoListTableViewCell : public qx::TableViewCell {
public:
    QXTodoListTableViewCell(qx::TableViewCellStyle, const std::string& reuseIdentifier);
    ~QXTodoListTableViewCell() override;

    std::string className() const override { return "QXTodoListTableViewCell"; }

    void refreshWithWFListCellModel(const std::shared_ptr<QXWFListCellModel>&);
    // Made on first use, as wide as the screen and as high as the item held at that moment.
    std::shared_ptr<QXTodoListCellContentView> customContentView();
    std::shared_ptr<QXWFListCellModel> wfListModel() const { return m_wfListModel.lock(); }
    bool isDeleting() const { return m_isDeleting; }
    void setIsDeleting(bool deleting) { m_isDeleting = deleting; }

private:
    std::shared_ptr<QXTodoListCellContentView> m_customContentView;
    std::weak_ptr<QXWFListCellModel> m_wfListModel;
    bool m_isDeleting { false };
};
