#pragma once

#include "platform/gfx/StyleBook.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace qx {
class ImageView;
class Label;
class View;
}
class QXImageView;
class QXWFListCellModel;

// One workflow instance of an instance list: the creator's portrait, the title, the detail lines in
// tag markup, the important and urgent marks, the comment count with its unread dot and, in delete
// mode, a selection mark with the content moved right to make room for it. Every height comes from
// the item, so the row measures no text while scrolling. A tap on the portrait opens the creator's
// page.
class QXWFListTableViewCell : public qx::TableViewCell {
public:
    static constexpr double animationDuration = 0.4;
    static constexpr double deleteIndent = 40;

    QXWFListTableViewCell(qx::TableViewCellStyle, const std::string& reuseIdentifier);
    ~QXWFListTableViewCell() override;

    std::string className() const override { return "QXWFListTableViewCell"; }

    bool isDeleting() const { return m_isDeleting; }
    void setIsDeleting(bool deleting) { m_isDeleting = deleting; }
    void refreshWithWFListCellModel(const std::shared_ptr<QXWFListCellModel>&);
    void setSelected(bool selected, bool animated = false) override;
    void showUserInfo();

    std::shared_ptr<qx::ImageView> selectedMarkImageView();
    std::shared_ptr<qx::View> customContentView();
    std::shared_ptr<QXImageView> portraitImageView();
    std::shared_ptr<qx::Label> titleLabel();
    std::shared_ptr<qx::Label> describeLabel();
    std::shared_ptr<qx::ImageView> importantImage();
    std::shared_ptr<qx::ImageView> urgentImage();
    std::shared_ptr<qx::View> commentMessageStatusWindow();
    std::shared_ptr<qx::Label> commentMessageCountLabel();
    std::shared_ptr<qx::View> unReadMessageMark();
    std::shared_ptr<QXWFListCellModel> listModel() const { return m_listModel.lock(); }

private:
    bool m_isDeleting { false };
    std::shared_ptr<qx::ImageView> m_selectedMarkImageView;
    std::shared_ptr<qx::View> m_customContentView;
    std::shared_ptr<QXImageView> m_portraitImageView;
    std::shared_ptr<qx::Label> m_titleLabel;
    std::shared_ptr<qx::Label> m_describeLabel;
    std::shared_ptr<qx::ImageView> m_importantImage;
    std::shared_ptr<qx::ImageView> m_urgentImage;
    qx::StyleBook m_style;
    std::weak_ptr<QXWFListCellModel> m_listModel;
    std::shared_ptr<qx::View> m_commentMessageStatusWindow;
    std::shared_ptr<qx::Label> m_commentMessageCountLabel;
    std::shared_ptr<qx::View> m_unReadMessageMark;
};
