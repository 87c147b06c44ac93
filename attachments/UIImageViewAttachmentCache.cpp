#include "attachments/UIImageViewAttachmentCache.h"

#include "attachments/QXAttachmentsModel.h"
#include "net/QXInternetConnecter.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/ImageView.h"

#include <span>

namespace {

qx::Image orNamed(const qx::Image& image, const char* name)
{
    return image.isNull() ? qx::ImageCatalog::named(name) : image;
}

qx::Image decoded(const std::string& data, uint64_t maximumPixels = qx::Image::thumbnailMaximumPixels)
{
    return qx::Image::decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 1.0, nullptr, maximumPixels);
}

} // namespace

void setImageWithAttachmentModel(const std::shared_ptr<qx::ImageView>& view, const std::shared_ptr<QXAttachmentsModel>& attachment,
    QXDataServiceAttachments::DownloadProgressBlock progressBlock, int64_t imageWidth, const qx::Image& placeholderImage,
    const qx::Image& getFaildImage)
{
    if (!view)
        return;
    view->setImage(orNamed(placeholderImage, "icon_image_default"));
    std::weak_ptr<qx::ImageView> weakView = view;
    qx::Image failedImage = getFaildImage;
    QXDataServiceAttachments::downloadFileWithAttachmentModel(attachment, imageWidth, std::move(progressBlock),
        [weakView, failedImage](const std::optional<std::string>& data, bool, QXDataServiceAttachments::CleanupBlock cleanup) {
            qx::Image image = data ? decoded(*data) : qx::Image();
            auto view = weakView.lock();
            if (!image.isNull()) {
                if (view)
                    view->setImage(std::move(image));
                return;
            }
            if (view)
                view->setImage(orNamed(failedImage, "icon_image_failed"));
            if (cleanup)
                cleanup(false);
        });
}

void setImageWithUrl(const std::shared_ptr<qx::ImageView>& view, const std::string& url, const qx::Image& placeholderImage,
    const qx::Image& getFaildImage, uint64_t maximumPixels)
{
    if (!view)
        return;
    view->setImage(orNamed(placeholderImage, "icon_image_default"));
    std::weak_ptr<qx::ImageView> weakView = view;
    auto buffer = std::make_shared<std::string>();
    auto running = std::make_shared<std::weak_ptr<qx::HTTPRequest>>();
    qx::Image failedImage = getFaildImage;
    auto request = QXInternetConnecter::downloadFileWithUrl(
        url, {},
        [buffer, running](std::string_view chunk) {
            // The picture is held in memory: an answer that grows past the limit is given up.
            if (buffer->size() + chunk.size() > QXInternetConnecter::limits().maximumAnswerBytes) {
                if (auto request = running->lock())
                    request->cancel();
                return;
            }
            buffer->append(chunk);
        },
        [weakView, buffer, maximumPixels](const QXInternetConnecter::Request&) {
            // An answer that is no picture leaves the view without one.
            if (auto view = weakView.lock())
                view->setImage(decoded(*buffer, maximumPixels));
        },
        [weakView, failedImage](const QXInternetConnecter::Request&) {
            if (auto view = weakView.lock())
                view->setImage(orNamed(failedImage, "icon_image_failed"));
        });
    *running = request;
}
