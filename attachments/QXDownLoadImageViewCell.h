#pragma once

#include "platform/ui/ImageView.h"

#include <memory>

class QXAttachmentsModel;

// A thumbnail of the image list: the attachment's picture filling its square, with a check mark
// in the lower right corner that shows in delete mode.
class QXDownLoadImageViewCell : public qx::ImageView {
public:
    explicit QXDownLoadImageViewCell(const qx::Rect& frame);

    std::string className() const override { return "QXDownLoadImageViewCell"; }

    const std::shared_ptr<QXAttachmentsModel>& attachmentsModel() const { return m_attachmentsModel; }
    void setAttachmentsModel(std::shared_ptr<QXAttachmentsModel>);
    // Shows or hides the check mark, unchecked.
    void showCheckBoxWithStatus(bool show);
    void checkedWithStatus(bool checked);
    const std::shared_ptr<qx::ImageView>& checkBox() const { return m_checkBox; }

private:
    void addCheckBox();

    std::shared_ptr<QXAttachmentsModel> m_attachmentsModel;
    std::shared_ptr<qx::ImageView> m_checkBox;
};
