#pragma once

#include "foundation/QXAttachmentImageLoading.h"

// The loader that foundation's image views forward to: attachment pictures through the attachment
// cache and pictures at an address fetched anew, both with the session's cookies.
class QXAttachmentImageLoader final : public QXAttachmentImageLoading {
public:
    void setImageWithAttachmentModel(const std::shared_ptr<qx::ImageView>&, const std::shared_ptr<QXAttachmentsModel>&, ProgressBlock,
        int64_t imageWidth, const qx::Image& placeholderImage, const qx::Image& getFaildImage) override;
    void setImageWithUrl(const std::shared_ptr<qx::ImageView>&, const std::string& url, const qx::Image& placeholderImage,
        const qx::Image& getFaildImage, uint64_t maximumPixels) override;

    // Registers a loader as the shared one; the application does this at start-up.
    static void install();
};
