#include "home/QXMainMenuTableViewCell.h"

#include "home/QXMainMenuTableViewCellDelegate.h"
#include "home/QXMenuCellView.h"

using namespace qx;

QXMainMenuTableViewCell::QXMainMenuTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier, Size menuSize)
    : TableViewCell(style, reuseIdentifier)
{
    for (size_t i = 0; i < slotCount; ++i) {
        auto slot = std::make_shared<QXMenuCellView>(Rect(menuSize.width * static_cast<double>(i), 0, menuSize.width, menuSize.height));
        // The block holds the row weakly: the row owns the slot that owns the block.
        slot->setMenuClickedBlock([this](const std::shared_ptr<QXMenuCellModel>& item) {
            if (auto delegate = m_delegate.lock())
                delegate->menuClickedWithModel(item);
        });
        m_menusArr.push_back(slot);
    }
    setSelectionStyle(TableViewCellSelectionStyle::None);
}

QXMainMenuTableViewCell::~QXMainMenuTableViewCell() = default;

void QXMainMenuTableViewCell::setDataSourceArr(const std::vector<std::shared_ptr<QXMenuCellModel>>& items)
{
    for (size_t i = 0; i < m_menusArr.size(); ++i) {
        // The slots join the row's content on its first showing, above what the row lays out.
        if (!m_menusArr[i]->superview())
            contentView()->addSubview(m_menusArr[i]);
        m_menusArr[i]->refreshWithMenuCellModel(i < items.size() ? items[i] : nullptr);
    }
}
