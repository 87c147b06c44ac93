/*
 * Adapts foundation's image loading interface to the global functions that do the work: both
 * setters hand their arguments to the function of the same name, and install() places one instance
 * behind the shared loader.
 */
#include "attachments/QXAttachmentImageLoader.h"

#include "attachments/UIImageViewAttachmentCache.h"

void QXAttachmentImageLoader::setImageWithAttachmentModel(const std::shared_ptr<qx::ImageView>& view,
    const std::shared_ptr<QXAttachmentsModel>& attachment, ProgressBlock progress, int64_t imageWidth, const qx::Image& placeholderImage,
    const qx::Image& getFaildImage)
{
    // Stays empty when no block came in; a wrapper made anyway would call an empty block at the
    // first progress report.
    QXDataServiceAttachments::DownloadProgressBlock forward;
    if (progress) {
        forward = [progress = std::move(progress)](uint64_t received, uint64_t expected, const std::string& data) {
            progress(static_cast<int64_t>(received), static_cast<int64_t>(expected), data);
        };
    }
    ::setImageWithAttachmentModel(view, attachment, std::move(forward), imageWidth, placeholderImage, getFaildImage);
}

void QXAttachmentImageLoader::setImageWithUrl(const std::shared_ptr<qx::ImageView>& view, const std::string& url,
    const qx::Image& placeholderImage, const qx::Image& getFaildImage, uint64_t maximumPixels)
{
    ::setImageWithUrl(view, url, placeholderImage, getFaildImage, maximumPixels);
}

void QXAttachmentImageLoader::install()
{
    QXAttachmentImageLoading::setShared(std::make_shared<QXAttachmentImageLoader>());
}
