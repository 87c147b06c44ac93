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
class QXFormListCellModel;
class QXImageView;

// One form instance in the instance list: the creator's portrait, the title, the marked-up details
// and, in delete mode, a selection mark at the left with the content moved right to make room.
class QXFormListTableViewCell : public qx::TableViewCell {
public:
    QXFormListTableViewCell(qx::TableViewCellStyle, const std::string& reuseIdentifier);
    ~QXFormListTableViewCell() override;

    std::string className() const override { return "QXFormListTableViewCell"; }

    // Set before refreshWithFormListCellModel.
    bool isDeleting() const { return m_isDeleting; }
    void setIsDeleting(bool value) { m_isDeleting = value; }
    // Sets everything the row shows again, as a reused cell may have shown another row.
    void refreshWithFormListCellModel(const std::shared_ptr<QXFormListCellModel>&);
    void setSelected(bool selected, bool animated = false) override;
    // Opens the creator's user page over the current screen.
    void showUserInfo();

    std::shared_ptr<QXFormListCellModel> listModel() const { return m_listModel.lock(); }
    const qx::StyleBook& style() const { return m_style; }
    std::shared_ptr<qx::View> customContentView() const { return m_customContentView; }
    std::shared_ptr<QXImageView> portraitImageView() const { return m_portraitImageView; }
    std::shared_ptr<qx::Label> titleLabel() const { return m_titleLabel; }
    std::shared_ptr<qx::Label> describeLabel() const { return m_describeLabel; }
    // Present in the cell only in delete mode.
    std::shared_ptr<qx::ImageView> selectedMarkImageView() const { return m_selectedMarkImageView; }

    static constexpr double contentShift = 40;
    static constexpr double slideDuration = 0.4;

private:
    std::weak_ptr<QXFormListCellModel> m_listModel;
    bool m_isDeleting { false };
    bool m_portraitTargetSet { false };
    qx::StyleBook m_style;
    std::shared_ptr<qx::View> m_customContentView;
    std::shared_ptr<QXImageView> m_portraitImageView;
    std::shared_ptr<qx::Label> m_titleLabel;
    std::shared_ptr<qx::Label> m_describeLabel;
    std::shared_ptr<qx::ImageView> m_selectedMarkImageView;
};
