#pragma once

#include "platform/gfx/Image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QXAttachmentsModel;
namespace qx {
class ImageView;
}

// How image views load pictures from attachment records and addresses. The attachments
// layer owns the cached download and registers its loader at start-up; foundation views
// forward to whichever loader is registered, so they need nothing of the layers above them.
class QXAttachmentImageLoading {
public:
    // Bytes received so far, the expected total, and the data so far.
    using ProgressBlock = std::function<void(int64_t receivedBytes, int64_t expectedBytes, const std::string& dataSoFar)>;

    virtual ~QXAttachmentImageLoading() = default;

    // Shows the placeholder, then the attachment's picture at the width (0: the whole file) or
    // the failure picture. Null pictures stand for the application's defaults.
    virtual void setImageWithAttachmentModel(const std::shared_ptr<qx::ImageView>&, const std::shared_ptr<QXAttachmentsModel>&,
        ProgressBlock, int64_t imageWidth, const qx::Image& placeholderImage, const qx::Image& getFaildImage)
        = 0;
    // Shows the placeholder, then the picture at the address, fetched without a cache, or the
    // failure picture. A picture of more pixels than the maximum is refused from its header.
    virtual void setImageWithUrl(const std::shared_ptr<qx::ImageView>&, const std::string& url, const qx::Image& placeholderImage,
        const qx::Image& getFaildImage, uint64_t maximumPixels)
        = 0;

    static std::shared_ptr<QXAttachmentImageLoading> shared();
    static void setShared(std::shared_ptr<QXAttachmentImageLoading>);

    // The pictures that stand in for a missing placeholder and failure picture.
    static qx::Image defaultPlaceholderImage();
    static qx::Image defaultFailedImage();
};
