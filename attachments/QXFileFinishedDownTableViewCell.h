#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace qx {
class Button;
class ImageView;
class Label;
}
class QXFileFinishedDownTableViewCellDelegate;
class QXFileModel;
class QXLabel;

// A row of the download manager's finished list: the file's kind, name, when it was queued, its
// size, and an arrow that opens and closes the action row under it. In batch-delete mode the
// content moves right to make room for the tick mark and the arrow moves out of sight.
class QXFileFinishedDownTableViewCell : public qx::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "FinishedCell";
    // How long each of the arrow's two turning steps takes.
    static constexpr double arrowStepSeconds = 0.15;

    QXFileFinishedDownTableViewCell(qx::TableViewCellStyle, const std::string& reuseIdentifier);
    ~QXFileFinishedDownTableViewCell() override;

    std::string className() const override { return "QXFileFinishedDownTableViewCell"; }

    void refreshWithModel(const std::shared_ptr<QXFileModel>&);
    // The arrow's tap.
    void showAction(qx::Button&);

    const std::shared_ptr<qx::ImageView>& fileImageView() const { return m_fileImageView; }
    const std::shared_ptr<QXLabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<qx::Label>& dateLabel() const { return m_dateLabel; }
    const std::shared_ptr<qx::Label>& fileSizeLabel() const { return m_fileSizeLabel; }
    const std::shared_ptr<qx::Button>& showActionButton() const { return m_showActionButton; }
    bool isDeleting() const { return m_isDeleting; }
    void setIsDeleting(bool value) { m_isDeleting = value; }
    const std::shared_ptr<QXFileModel>& fileModel() const { return m_fileModel; }
    void setFileModel(std::shared_ptr<QXFileModel> model) { m_fileModel = std::move(model); }
    std::shared_ptr<QXFileFinishedDownTableViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<QXFileFinishedDownTableViewCellDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    void layoutForDeleting();

    std::shared_ptr<qx::ImageView> m_fileImageView;
    std::shared_ptr<QXLabel> m_titleLabel;
    std::shared_ptr<qx::Label> m_dateLabel;
    std::shared_ptr<qx::Label> m_fileSizeLabel;
    std::shared_ptr<qx::Button> m_showActionButton;
    bool m_isDeleting { false };
    std::shared_ptr<QXFileModel> m_fileModel;
    std::weak_ptr<QXFileFinishedDownTableViewCellDelegate> m_delegate;
};
