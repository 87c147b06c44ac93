// The comment models' pictures in the command-line tool, which draws nothing: what a picture is and
// its size are read from its header, a JPEG is kept as the bytes it came in, and a PNG is turned
// into the JPEG that every peer expects of an image message with the JPEG and PNG codecs alone,
// which the tool loads as a module (PictureCodecsModule.h) with the first picture that needs them.
// The tool links this file in place of the app's, which decodes and encodes through the drawing
// libraries.

#include "comment/CommentPictures.h"

#include "platform/base/FileSystem.h"
#include "platform/gfx/Image.h"
#include "platform/runtime/SharedModule.h"
#include "tools/qxbpm-comment/PictureCodecsModule.h"

#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace {

// A picture whose header claims more pixels than this for each byte of the file cannot be what it
// claims: it is refused before its pixels are made, as the app's decoder does.
constexpr uint64_t largestPixelsPerByte = 8192;
// A picture over the upload bound is sent at this share of each side and at this JPEG quality, as
// the app sends it (the decoder's reduced size nearest below the app's 0.8).
constexpr int shrunkNumerator = 3;
constexpr int shrunkDenominator = 4;
constexpr int shrunkQuality = 40;

constexpr const char* codecsModuleName = "qx_picture_codecs";

// The codecs' functions, the module loaded with the first picture that needs them; null when it
// cannot be loaded, and then `reason` says why.
const QXPictureCodecFunctions* codecs(std::string* reason)
{
    static const auto loaded = qx::SharedModule::functionTable<QXPictureCodecFunctions>(codecsModuleName, "qx_picture_codecs_functions");
    if (!loaded.functions && reason)
        *reason = "the picture codecs cannot be loaded: " + loaded.error;
    return loaded.functions;
}

struct TurboJPEGDeleter {
    const QXPictureCodecFunctions* codecs;
    void operator()(void* handle) const { codecs->tjDestroy(handle); }
};
using TurboJPEG = std::unique_ptr<void, TurboJPEGDeleter>;

std::span<const unsigned char> bytesOf(const std::string& text)
{
    return { reinterpret_cast<const unsigned char*>(text.data()), text.size() };
}

// RGB pixels as a JPEG in the app's chroma layout (4:2:0); none when the encoder fails.
std::optional<std::string> encodedJPEG(const QXPictureCodecFunctions& codecs, const std::vector<unsigned char>& rgb, int width, int height, int quality)
{
    TurboJPEG encoder(codecs.tjInitCompress(), TurboJPEGDeleter { &codecs });
    if (!encoder)
        return std::nullopt;
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    int result = codecs.tjCompress2(encoder.get(), rgb.data(), width, width * 3, height, TJPF_RGB, &output, &outputSize,
        TJSAMP_420, quality, TJFLAG_ACCURATEDCT);
    std::optional<std::string> jpeg;
    if (result == 0 && output)
        jpeg = std::string(reinterpret_cast<const char*>(output), outputSize);
    codecs.tjFree(output);
    return jpeg;
}

// A whole PNG laid over black (as the app's encoder lays a picture with transparency) and encoded
// at the best quality, as the app keeps a picture it sends.
std::optional<std::string> jpegOfPNG(const std::string& bytes, std::string* reason)
{
    auto* codec = codecs(reason);
    if (!codec)
        return std::nullopt;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    auto data = bytesOf(bytes);
    if (!codec->png_image_begin_read_from_memory(&image, data.data(), data.size())) {
        if (reason)
            *reason = std::string("the PNG cannot be read: ") + image.message;
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    png_color black { 0, 0, 0 };
    if (!codec->png_image_finish_read(&image, &black, rgb.data(), 0, nullptr)) {
        if (reason)
            *reason = std::string("the PNG cannot be read: ") + image.message;
        codec->png_image_free(&image);
        return std::nullopt;
    }
    auto jpeg = encodedJPEG(*codec, rgb, static_cast<int>(image.width), static_cast<int>(image.height), 100);
    if (!jpeg && reason)
        *reason = "the picture cannot be encoded as JPEG";
    return jpeg;
}

// A JPEG at three quarters of each side and quality 40; none when it cannot be decoded whole.
std::optional<std::string> shrunkJPEG(const std::string& bytes)
{
    auto* codec = codecs(nullptr);
    if (!codec)
        return std::nullopt;
    TurboJPEG decoder(codec->tjInitDecompress(), TurboJPEGDeleter { codec });
    if (!decoder)
        return std::nullopt;
    auto data = bytesOf(bytes);
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (codec->tjDecompressHeader3(decoder.get(), data.data(), data.size(), &width, &height, &subsampling, &colorspace) != 0)
        return std::nullopt;
    tjscalingfactor factor { shrunkNumerator, shrunkDenominator };
    int shrunkWidth = std::max(1, TJSCALED(width, factor));
    int shrunkHeight = std::max(1, TJSCALED(height, factor));
    std::vector<unsigned char> rgb(static_cast<size_t>(shrunkWidth) * static_cast<size_t>(shrunkHeight) * 3);
    // A picture cut short or damaged fails instead of sending the part that could be read.
    if (codec->tjDecompress2(decoder.get(), data.data(), data.size(), rgb.data(), shrunkWidth, shrunkWidth * 3, shrunkHeight,
            TJPF_RGB, TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING) != 0)
        return std::nullopt;
    return encodedJPEG(*codec, rgb, shrunkWidth, shrunkHeight, shrunkQuality);
}

// The width and height that the header of a PNG or JPEG claims, read as qx::Image::claimedPixelSize
// reads them: a PNG's from its header chunk, a JPEG's by the JPEG codec. None when there is no
// header to read or the codec cannot be loaded (`reason` then says why).
std::optional<std::pair<uint64_t, uint64_t>> claimedSize(std::span<const uint8_t> data, qx::Image::Format format, std::string* reason)
{
    auto bigEndian = [&](size_t at) {
        uint64_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = value << 8 | data[at + i];
        return value;
    };
    if (format == qx::Image::Format::PNG)
        return data.size() < 24 ? std::nullopt : std::optional(std::make_pair(bigEndian(16), bigEndian(20)));
    auto* codec = codecs(reason);
    if (!codec)
        return std::nullopt;
    TurboJPEG decoder(codec->tjInitDecompress(), TurboJPEGDeleter { codec });
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (!decoder || codec->tjDecompressHeader3(decoder.get(), data.data(), data.size(), &width, &height, &subsampling, &colorspace) != 0 || width < 0 || height < 0)
        return std::nullopt;
    return std::make_pair(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
}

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
    std::string codecError;
    auto size = claimedSize(data, format, &codecError);
    if (!codecError.empty()) {
        if (reason)
            *reason = codecError;
        return std::nullopt;
    }
    constexpr uint64_t largest = std::numeric_limits<int>::max();
    if (!size || size->first == 0 || size->second == 0 || size->first > largest || size->second > largest) {
        if (reason)
            *reason = "the picture's header cannot be read";
        return std::nullopt;
    }
    if (size->first * size->second / largestPixelsPerByte > bytes.size()) {
        if (reason)
            *reason = "the picture claims more pixels than its file can hold";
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

// The tool shows no thumbnails, so both copies are the picture sent.
std::optional<Kept> keptForSending(const std::string& bytes, std::string* reason)
{
    if (!pictureSize(bytes, reason))
        return std::nullopt;
    std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (qx::Image::sniffFormat(data) == qx::Image::Format::JPEG)
        return Kept { bytes, bytes };
    auto jpeg = jpegOfPNG(bytes, reason);
    if (!jpeg)
        return std::nullopt;
    return Kept { *jpeg, *jpeg };
}

std::optional<std::string> uploaded(const std::string& kept, std::size_t largestAsIs)
{
    if (kept.size() <= largestAsIs)
        return kept;
    return shrunkJPEG(kept);
}

// The tool shows no portraits: the answer is at once that there is none.
void senderPortrait(const qx::Value&, const qx::Value&, double, std::function<void(const std::string&, const QXOutcome&)> block)
{
    if (block)
        block({}, QXOutcome::failed());
}

} // namespace CommentPictures
