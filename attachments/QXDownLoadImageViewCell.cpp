/*
 * Loads an attachment's thumbnail into the view itself and shows its selection in a small check
 * box. The box is made hidden in the constructor but attached only by the first method that needs
 * it, so those methods call addCheckBox before touching it.
 */
#include "attachments/QXDownLoadImageViewCell.h"

#include "attachments/QXAttachmentsModel.h"
#include "attachments/UIImageViewAttachmentCache.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"

#include <cmath>

using namespace qx;

QXDownLoadImageViewCell::QXDownLoadImageViewCell(const Rect& frame)
    : ImageView(frame)
{
    setContentMode(ContentMode::ScaleAspectFill);
    setClipsToBounds(true);
    setUserInteractionEnabled(false);
    m_checkBox = std::make_shared<ImageView>(Rect(frame.width() - 25, frame.height() - 25, 20, 20));
    m_checkBox->setHidden(true);
}

void QXDownLoadImageViewCell::addCheckBox()
{
    // A view takes subviews only once something owns it.
    if (!m_checkBox->superview())
        addSubview(m_checkBox);
}

void QXDownLoadImageViewCell::setAttachmentsModel(std::shared_ptr<QXAttachmentsModel> attachment)
{
    m_attachmentsModel = std::move(attachment);
    if (!m_attachmentsModel)
        return;
    auto self = qx::sharedFrom(this);
    // The width is rounded up with one to spare, so the picture asked for is never narrower than
    // the frame: 78.75 asks for 80. The loader takes a shared pointer, so the cell must already be
    // owned by one.
    setImageWithAttachmentModel(self, m_attachmentsModel, nullptr, static_cast<int64_t>(std::ceil(frame().width())) + 1, Image(), Image());
    checkedWithStatus(m_attachmentsModel->isSelected());
}

void QXDownLoadImageViewCell::showCheckBoxWithStatus(bool show)
{
    addCheckBox();
    m_checkBox->setHidden(!show);
    m_checkBox->setImage(ImageCatalog::named("icon_selected0"));
}

void QXDownLoadImageViewCell::checkedWithStatus(bool checked)
{
    addCheckBox();
    m_checkBox->setImage(ImageCatalog::named(checked ? "icon_selected1" : "icon_selected0"));
}
