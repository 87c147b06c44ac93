/*
 * Holds the one registered image loader behind a mutex and names the catalog pictures used as
 * defaults.
 */
#include "foundation/QXAttachmentImageLoading.h"

#include "platform/gfx/ImageCatalog.h"

#include <mutex>

namespace {

std::mutex s_sharedLoaderMutex;
std::shared_ptr<QXAttachmentImageLoading> s_shared;

} // namespace

std::shared_ptr<QXAttachmentImageLoading> QXAttachmentImageLoading::shared()
{
    std::lock_guard lock(s_sharedLoaderMutex);
    // The pointer is copied under the lock, so the caller's loader survives a later setShared. It
    // is null until one is registered.
    return s_shared;
}

void QXAttachmentImageLoading::setShared(std::shared_ptr<QXAttachmentImageLoading> loader)
{
    std::lock_guard lock(s_sharedLoaderMutex);
    s_shared = std::move(loader);
}

qx::Image QXAttachmentImageLoading::defaultPlaceholderImage()
{
    return qx::ImageCatalog::named("icon_image_default");
}

qx::Image QXAttachmentImageLoading::defaultFailedImage()
{
    return qx::ImageCatalog::named("icon_image_failed");
}
