/*
 * Loads a picture into an image view without blocking, either through the attachment cache or
 * straight from an address. Both functions show the placeholder, draw a token from LatestRequests
 * and start a download whose callback holds the view only weakly. When the answer comes,
 * currentView gives the view back only if it still lives and the token is still its newest. The
 * token map is shared by both functions and has no lock of its own, so calls and answers must not
 * overlap on different threads.
 */
#include "attachments/UIImageViewAttachmentCache.h"

#include "attachments/QXAttachmentsModel.h"
#include "net/QXInternetConnecter.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/ImageView.h"

#include <map>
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

// The latest request of each image view. A reused view (a row's picture scrolled onto another
// record) may still hear from an earlier request after a later one was made; only the latest may
// set the picture, so the view never ends showing the wrong record's picture.
class LatestRequests {
public:
    static uint64_t begin(const std::shared_ptr<qx::ImageView>& view)
    {
        auto& entries = map();
        // Dead views are swept out only once the map has grown past 256 entries, which keeps the
        // usual call cheap. Living views stay, so 256 is no upper bound.
        if (entries.size() > 256)
            std::erase_if(entries, [](const auto& entry) { return entry.second.view.expired(); });
        // One counter serves all views, so no two requests share a token; the first is 1, and the
        // 0 of a fresh Entry matches none.
        uint64_t token = ++s_next;
        // Overwriting the view's entry is what makes its earlier tokens stale.
        entries[view.get()] = { view, token };
        return token;
    }

    static bool isLatest(const std::shared_ptr<qx::ImageView>& view, uint64_t token)
    {
        auto& entries = map();
        auto it = entries.find(view.get());
        // The key is a bare address, which a new view can take over once the old one is destroyed.
        // The two owner_before tests both hold only when the pointers share one control block, so
        // such a newcomer is not mistaken for the old view.
        return it != entries.end() && it->second.token == token && !it->second.view.owner_before(view) && !view.owner_before(it->second.view);
    }

private:
    struct Entry {
        std::weak_ptr<qx::ImageView> view;
        uint64_t token { 0 };
    };
    static std::map<const qx::ImageView*, Entry>& map()
    {
        static std::map<const qx::ImageView*, Entry> entries;
        return entries;
    }
    static inline uint64_t s_next { 0 };
};

// The view, while it lives and the request is still its latest.
std::shared_ptr<qx::ImageView> currentView(const std::weak_ptr<qx::ImageView>& weakView, uint64_t token)
{
    // The caller gets a strong pointer, so the view cannot die between this check and the setting
    // of its picture.
    auto view = weakView.lock();
    return view && LatestRequests::isLatest(view, token) ? view : nullptr;
}

} // namespace

void setImageWithAttachmentModel(const std::shared_ptr<qx::ImageView>& view, const std::shared_ptr<QXAttachmentsModel>& attachment,
    QXDataServiceAttachments::DownloadProgressBlock progressBlock, int64_t imageWidth, const qx::Image& placeholderImage,
    const qx::Image& getFaildImage)
{
    if (!view)
        return;
    // The placeholder and the token come before the download, so an answer that is delivered at
    // once is not covered by the placeholder again.
    view->setImage(orNamed(placeholderImage, "icon_image_default"));
    std::weak_ptr<qx::ImageView> weakView = view;
    uint64_t token = LatestRequests::begin(view);
    // The parameter is a reference that may be gone when the answer arrives, so the callback takes
    // a copy.
    qx::Image failedImage = getFaildImage;
    QXDataServiceAttachments::downloadFileWithAttachmentModel(attachment, imageWidth, std::move(progressBlock),
        [weakView, token, failedImage](const std::optional<std::string>& data, const QXOutcome&, QXDataServiceAttachments::CleanupBlock cleanup) {
            // Decoded even when the view is gone or serves another record, because the result also
            // decides whether the cleanup below runs.
            qx::Image image = data ? decoded(*data) : qx::Image();
            auto view = currentView(weakView, token);
            if (!image.isNull()) {
                if (view)
                    view->setImage(std::move(image));
                return;
            }
            if (view)
                view->setImage(orNamed(failedImage, "icon_image_failed"));
            // Does not depend on the view: a file that does not decode would fail the next caller
            // just the same.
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
    uint64_t token = LatestRequests::begin(view);
    // Filled by the chunk callback and read by the completion callback, so the two share
    // ownership.
    auto buffer = std::make_shared<std::string>();
    // The chunk callback has to be able to cancel a request that does not exist until the call
    // below returns, so it gets this box, filled afterwards. The pointer inside is weak so that
    // the callback does not keep its own request alive.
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
        [weakView, token, buffer, maximumPixels, failedImage](const QXInternetConnecter::Request&, const QXOutcome& outcome) {
            // There is no cache to tidy here, so a stale answer is dropped before the cost of
            // decoding it.
            auto view = currentView(weakView, token);
            if (!view)
                return;
            // An answer that is no picture leaves the view without one.
            if (outcome.success())
                view->setImage(decoded(*buffer, maximumPixels));
            else
                view->setImage(orNamed(failedImage, "icon_image_failed"));
        });
    *running = request;
}
