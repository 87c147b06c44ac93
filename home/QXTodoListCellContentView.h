#pragma once

#include "platform/gfx/StyleBook.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace qx {
class ImageView;
class Label;
}
class QXImageView;
class QXWFListCellModel;

// One workflow instance drawn as a row: the creator's portrait, who started it from which
// template, a step picture with the previous and current node (or the end state), the important
// and urgent marks, and the comment count with an unread dot. It can sit in any cell; its geometry
// is fixed by its size when each part is first made.
class QXTodoListCellContentView : public qx::View {
public:
    explicit QXTodoListCellContentView(const qx::Rect& frame);
    ~QXTodoListCellContentView() override;

    std::string className() const override { return "QXTodoListCellContentView"; }

    // Shows the item; everything optional is rebuilt from the item alone.
    void refreshWithWFListCellModel(const std::shared_ptr<QXWFListCellModel>&);
    void showUserInfo();
    qx::Size visibleSize() const { return frame().size; }

    std::shared_ptr<QXImageView> userPortraitImageView();
    std::shared_ptr<qx::Label> titleLabel();
    std::shared_ptr<qx::ImageView> statusImageView();
    std::shared_ptr<qx::Label> perNodeNameLabel();
    std::shared_ptr<qx::Label> currentNoedeNameLabel();
    std::shared_ptr<qx::ImageView> isImportantMark();
    std::shared_ptr<qx::ImageView> isUrgentMark();
    const qx::StyleBook& style() const { return m_style; }
    std::shared_ptr<QXWFListCellModel> listModel() const { return m_listModel.lock(); }
    std::shared_ptr<qx::View> commentMessageStatusWindow();
    std::shared_ptr<qx::Label> commentMessageCountLabel();
    std::shared_ptr<qx::View> unReadMessageMark();

private:
    // Places the node names shown so that each shows whole and they stay apart.
    void layoutNodeNameLabels();

    std::shared_ptr<QXImageView> m_userPortraitImageView;
    std::shared_ptr<qx::Label> m_titleLabel;
    std::shared_ptr<qx::ImageView> m_statusImageView;
    std::shared_ptr<qx::Label> m_perNodeNameLabel;
    std::shared_ptr<qx::Label> m_currentNoedeNameLabel;
    std::shared_ptr<qx::ImageView> m_isImportantMark;
    std::shared_ptr<qx::ImageView> m_isUrgentMark;
    qx::StyleBook m_style;
    std::weak_ptr<QXWFListCellModel> m_listModel;
    std::shared_ptr<qx::View> m_commentMessageStatusWindow;
    std::shared_ptr<qx::Label> m_commentMessageCountLabel;
    std::shared_ptr<qx::View> m_unReadMessageMark;
};
