#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace qx {
class ImageView;
class Label;
class View;
}
class QXMenuCellModel;

// One item of a menu folder as a list row: round icon, title in as many lines as it needs, a red
// dot for new messages and a disclosure arrow. Icon, title and dot are centred in the row's height.
class QXSubMenuTableViewCell : public qx::TableViewCell {
public:
    QXSubMenuTableViewCell(qx::TableViewCellStyle, const std::string& reuseIdentifier);
    ~QXSubMenuTableViewCell() override;

    std::string className() const override { return "QXSubMenuTableViewCell"; }

    void refresWithMenuCellModel(const std::shared_ptr<QXMenuCellModel>&);

    std::shared_ptr<qx::ImageView> menuImage();
    std::shared_ptr<qx::Label> titleLabel();
    std::shared_ptr<qx::View> hasNewCommentMark();

private:
    std::shared_ptr<qx::ImageView> m_menuImage;
    std::shared_ptr<qx::Label> m_titleLabel;
    std::shared_ptr<qx::View> m_hasNewCommentMark;
    std::weak_ptr<QXMenuCellModel> m_shownItem;
};
