#pragma once

#include "attachments/QXDataServiceAttachments.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <memory>
#include <string>

class QXAttachmentsModel;

namespace qx {
class ImageView;
}

// Pictures for any image view: an attachment's picture through the attachment cache, or the
// picture at an address. The view shows the placeholder at once ("icon_image_default" when none
// is given) and the picture when it arrives, or the failure image ("icon_image_failed") when none
// arrives. The view is held weakly while the picture loads.

// A picture that the cache holds but that does not decode is deleted from the cache, so that the
// next call fetches it again.
void setImageWithAttachmentModel(const std::shared_ptr<qx::ImageView>&, const std::shared_ptr<QXAttachmentsModel>& attachment,
    QXDataServiceAttachments::DownloadProgressBlock progressBlock, int64_t imageWidth, const qx::Image& placeholderImage,
    const qx::Image& getFaildImage);

// Fetched again on every call; nothing is cached. A picture of more pixels than the maximum, or an
// answer larger than the sender's answer limit, gives no picture.
void setImageWithUrl(const std::shared_ptr<qx::ImageView>&, const std::string& url, const qx::Image& placeholderImage,
    const qx::Image& getFaildImage, uint64_t maximumPixels = qx::Image::thumbnailMaximumPixels);
