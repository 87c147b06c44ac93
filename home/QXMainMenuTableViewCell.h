#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <vector>

class QXMainMenuTableViewCellDelegate;
class QXMenuCellModel;
class QXMenuCellView;

// One row of the main-menu grid: four slots made with the row and kept when the row is reused.
class QXMainMenuTableViewCell : public qx::TableViewCell {
public:
    static constexpr size_t slotCount = 4;

    QXMainMenuTableViewCell(qx::TableViewCellStyle, const std::string& reuseIdentifier, qx::Size menuSize);
    ~QXMainMenuTableViewCell() override;

    std::string className() const override { return "QXMainMenuTableViewCell"; }

    const std::vector<std::shared_ptr<QXMenuCellView>>& menusArr() const { return m_menusArr; }
    std::shared_ptr<QXMainMenuTableViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<QXMainMenuTableViewCellDelegate> delegate) { m_delegate = std::move(delegate); }
    // Slot i shows item i; the slots past the items are emptied.
    void setDataSourceArr(const std::vector<std::shared_ptr<QXMenuCellModel>>&);

private:
    std::vector<std::shared_ptr<QXMenuCellView>> m_menusArr;
    std::weak_ptr<QXMainMenuTableViewCellDelegate> m_delegate;
};
