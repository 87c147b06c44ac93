// The comment models' pictures as the app has them: decoded into images the screen draws, and kept
// and uploaded as JPEG encoded from them.

#include "comment/CommentPictures.h"

#include "attachments/QXDataServiceAttachments.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCatalog.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace {

// The span points into the string's own memory without copying, so the string must outlive it. The
// callers here use it only within the decoding call.
std::span<const uint8_t> pictureBytesOf(const std::string& bytes)
{
    return { reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() };
}

std::string textOfBytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::optional<CommentChatMessage::File> fileOfImage(qx::Image image)
{
    if (!image)
        return std::nullopt;
    CommentChatMessage::File file;
    // The size is read before the image is moved into the file; afterwards `image` can no longer
    // be relied on.
    file.pixelWidth = image.pixelWidth();
    file.pixelHeight = image.pixelHeight();
    file.image = std::move(image);
    return file;
}

} // namespace

namespace CommentPictures {

std::optional<CommentChatMessage::File> shown(const std::string& bytes)
{
    return fileOfImage(qx::Image::decodeWhole(pictureBytesOf(bytes)));
}

std::optional<CommentChatMessage::File> shownFromFile(const std::string& path)
{
    return fileOfImage(qx::Image::fromFile(path));
}

CommentChatMessage::File placeholder()
{
    // The pixel size stays 0 × 0, since the picture stands for no file of the message.
    CommentChatMessage::File file;
    file.image = qx::ImageCatalog::named("icon_image_default");
    return file;
}

std::optional<Kept> keptForSending(const std::string& bytes, std::string* reason)
{
    qx::Image picture = qx::Image::decodeWhole(pictureBytesOf(bytes), reason);
    if (!picture)
        return std::nullopt;
    qx::Size size = picture.size();
    // Only wider pictures shrink: 600 × 400 gets the scale 0.5 and becomes 300 × 200, while one
    // 200 wide keeps 1.0. A very flat 3000 × 2 would round to a height of 0, which the lower bound
    // raises to 1.
    double scale = size.width > 300 ? 300 / size.width : 1.0;
    qx::Image thumbnail = picture.scaledToSize({ std::round(size.width * scale), std::max(1.0, std::round(size.height * scale)) });
    // Both copies are encoded anew from the decoded picture, so the whole one is JPEG whatever
    // format the chosen bytes had, and need not equal them.
    return Kept { textOfBytes(picture.jpegData(1.0)), textOfBytes(thumbnail.jpegData(1.0)) };
}

std::optional<std::string> uploaded(const std::string& kept, std::size_t largestAsIs)
{
    // The limit itself still counts as small enough: a copy of exactly `largestAsIs` bytes goes up
    // unchanged.
    if (kept.size() <= largestAsIs)
        return kept;
    qx::Image picture = qx::Image::decodeWhole(pictureBytesOf(kept));
    if (!picture)
        return std::nullopt;
    qx::Size size = picture.size();
    // Both sides go to 80 percent and the JPEG quality to 0.4, so 1000 × 500 is sent as 800 × 400.
    // The lower bound of 1 keeps a tiny side from rounding to nothing.
    return textOfBytes(picture.scaledToSize({ std::max(1.0, std::round(size.width * 0.8)), std::max(1.0, std::round(size.height * 0.8)) }).jpegData(0.4));
}

void senderPortrait(const qx::Value& userName, const qx::Value& userId, double width, std::function<void(const std::string&, const QXOutcome&)> block)
{
    // The block moves into the closure because the answer may come after this function has
    // returned. The JPEG is encoded only when there is a block to take it.
    QXDataServiceAttachments::getUserPortraitImageWithUserName(userName, userId, width, [block = std::move(block)](const qx::Image& image, const QXOutcome& outcome) {
        if (block)
            block(textOfBytes(image.jpegData(1.0)), outcome);
    });
}

} // namespace CommentPictures
