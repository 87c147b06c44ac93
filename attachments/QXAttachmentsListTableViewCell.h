#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace qx {
class Button;
class ImageView;
class Label;
}
class QXAttachmentsListTableViewCellDelegate;
class QXAttachmentsModel;
class QXLabel;

// A file row of the attachment list: icon, name, size and the arrow that folds the action row out.
// In batch mode the content moves right for the tick mark and the arrow out of sight.
class QXAttachmentsListTableViewCell : public qx::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "AttachmentsFieldCell";
    static constexpr double arrowStepSeconds = 0.15;

    QXAttachmentsListTableViewCell(qx::TableViewCellStyle, const std::string& reuseIdentifier);
    ~QXAttachmentsListTableViewCell() override;

    std::string className() const override { return "QXAttachmentsListTableViewCell"; }

    void refreshWithAttachmentsModel(const std::shared_ptr<QXAttachmentsModel>&);
    void showAction(qx::Button&);

    const std::shared_ptr<qx::ImageView>& fileImageView() const { return m_fileImageView; }
    const std::shared_ptr<QXLabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<qx::Label>& fileSizeLabel() const { return m_fileSizeLabel; }
    const std::shared_ptr<qx::Button>& showActionButton() const { return m_showActionButton; }
    std::shared_ptr<QXAttachmentsModel> model() const { return m_model.lock(); }
    bool isDeleting() const { return m_isDeleting; }
    void setIsDeleting(bool value) { m_isDeleting = value; }
    void setDelegate(std::weak_ptr<QXAttachmentsListTableViewCellDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    std::shared_ptr<qx::ImageView> m_fileImageView;
    std::shared_ptr<QXLabel> m_titleLabel;
    std::shared_ptr<qx::Label> m_fileSizeLabel;
    std::shared_ptr<qx::Button> m_showActionButton;
    std::weak_ptr<QXAttachmentsModel> m_model;
    bool m_isDeleting { false };
    std::weak_ptr<QXAttachmentsListTableViewCellDelegate> m_delegate;
};
