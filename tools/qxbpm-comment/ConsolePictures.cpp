// The comment models' pictures in the command-line tool, which draws nothing: a picture is carried
// as the bytes it came in, and what it is and its size are read from its header. The tool links
// this file in place of the app's, which decodes and encodes through the drawing libraries.

#include "comment/CommentPictures.h"

#include "platform/base/FileSystem.h"
#include "platform/gfx/Image.h"

#include <limits>
#include <span>

namespace {

// A PNG or JPEG whose header gives a size; the tool sends and shows no other kind.
std::optional<std::pair<int, int>> pictureSize(const std::string& bytes, std::string* reason)
{
    std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    auto format = qx::Image::sniffFormat(data);
    if (format != qx::Image::Format::JPEG && format != qx::Image::Format::PNG) {
        if (reason)
            *reason = bytes.empty() ? "the file is empty" : "the file is neither JPEG nor PNG";
        return std::nullopt;
    }
    auto size = qx::Image::claimedPixelSize(data);
    constexpr uint64_t largest = std::numeric_limits<int>::max();
    if (!size || size->first == 0 || size->second == 0 || size->first > largest || size->second > largest) {
        if (reason)
            *reason = "the picture's header cannot be read";
        return std::nullopt;
    }
    return std::make_pair(static_cast<int>(size->first), static_cast<int>(size->second));
}

} // namespace

namespace CommentPictures {

std::optional<CommentChatMessage::File> shown(const std::string& bytes)
{
    auto size = pictureSize(bytes, nullptr);
    if (!size)
        return std::nullopt;
    CommentChatMessage::File file;
    file.pixelWidth = size->first;
    file.pixelHeight = size->second;
    return file;
}

std::optional<CommentChatMessage::File> shownFromFile(const std::string& path)
{
    auto bytes = qx::FileSystem::read(path);
    return bytes ? shown(*bytes) : std::nullopt;
}

CommentChatMessage::File placeholder()
{
    return {};
}

std::optional<Kept> keptForSending(const std::string& bytes, std::string* reason)
{
    if (!pictureSize(bytes, reason))
        return std::nullopt;
    return Kept { bytes, bytes };
}

std::optional<std::string> uploaded(const std::string& kept, std::size_t)
{
    return kept;
}

// The tool shows no portraits: the answer is at once that there is none.
void senderPortrait(const qx::Value&, const qx::Value&, double, std::function<void(const std::string&, bool)> block)
{
    if (block)
        block({}, false);
}

} // namespace CommentPictures
