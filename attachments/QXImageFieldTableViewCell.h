#pragma once

#include "attachments/QXImageFieldTableViewCellDelegate.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <vector>

class QXAttachmentsModel;
class QXDownLoadImageViewCell;

// A row of the image list: up to four thumbnails. It follows the list in and out of delete mode
// through "ImageEditingBeginOrEnd"; in delete mode a tap marks or unmarks a picture.
class QXImageFieldTableViewCell : public qx::TableViewCell {
public:
    QXImageFieldTableViewCell(qx::TableViewCellStyle, std::string reuseIdentifier);
    ~QXImageFieldTableViewCell() override;

    std::string className() const override { return "QXImageFieldTableViewCell"; }

    void refreshWithDataSource(std::vector<std::shared_ptr<QXAttachmentsModel>>);
    void onReceiveEditMessage(bool editing);
    void touchesEnded(const qx::TouchList&) override;

    void setDelegate(std::weak_ptr<QXImageFieldTableViewCellDelegate> delegate) { m_delegate = std::move(delegate); }
    bool isEditing() const { return m_isEditing; }
    const std::vector<std::shared_ptr<QXDownLoadImageViewCell>>& imageViewsArray() const { return m_imageViewsArray; }

private:
    std::vector<std::shared_ptr<QXAttachmentsModel>> m_dataSource;
    std::vector<std::shared_ptr<QXDownLoadImageViewCell>> m_imageViewsArray;
    bool m_isEditing { false };
    std::weak_ptr<QXImageFieldTableViewCellDelegate> m_delegate;
    qx::Subscription m_editObserver;
};
