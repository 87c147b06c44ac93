// What the header of picture bytes says (their format and claimed size), read without decoding: a
// file of its own, so that a program that only reads headers links none of the drawing libraries
// that decoding needs.

#include "platform/gfx/Image.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <string_view>

namespace qx {

namespace {

    std::uint32_t littleEndianAt(std::span<const std::uint8_t> bytes, std::size_t offset, int length)
    {
        std::uint32_t value = 0;
        for (int i = length - 1; i >= 0; --i)
            value = value << 8 | bytes[offset + static_cast<std::size_t>(i)];
        return value;
    }

} // namespace

Image::Format Image::sniffFormat(std::span<const std::uint8_t> bytes)
{
    static const std::uint8_t pngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    if (bytes.size() >= sizeof(pngSignature) && std::equal(std::begin(pngSignature), std::end(pngSignature), bytes.begin()))
        return Format::PNG;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return Format::JPEG;
    if (bytes.size() >= 6 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == '8')
        return Format::GIF;
    if (bytes.size() >= 14 && bytes[0] == 'B' && bytes[1] == 'M')
        return Format::BMP;
    // SVG is text: skip a byte-order mark and white space, then expect markup.
    std::size_t i = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        i = 3;
    while (i < bytes.size() && std::isspace(bytes[i]))
        ++i;
    if (i < bytes.size() && bytes[i] == '<') {
        std::string_view head(reinterpret_cast<const char*>(bytes.data() + i), std::min<std::size_t>(bytes.size() - i, 4096));
        if (head.find("<svg") != std::string_view::npos)
            return Format::SVG;
    }
    return Format::Unknown;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> Image::claimedPixelSize(std::span<const std::uint8_t> bytes)
{
    auto bigEndian = [&](std::size_t at, int length) {
        std::uint64_t value = 0;
        for (int i = 0; i < length; ++i)
            value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
        return value;
    };
    switch (sniffFormat(bytes)) {
    case Format::PNG:
        if (bytes.size() < 24)
            return std::nullopt;
        return std::make_pair(bigEndian(16, 4), bigEndian(20, 4));
    case Format::JPEG: {
        tjhandle handle = tjInitDecompress();
        if (!handle)
            return std::nullopt;
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        bool read = tjDecompressHeader3(handle, const_cast<unsigned char*>(bytes.data()), bytes.size(), &width, &height, &subsampling, &colorspace) == 0;
        tjDestroy(handle);
        if (!read || width < 0 || height < 0)
            return std::nullopt;
        return std::make_pair(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
    }
    case Format::GIF:
        if (bytes.size() < 10)
            return std::nullopt;
        return std::make_pair(static_cast<std::uint64_t>(littleEndianAt(bytes, 6, 2)), static_cast<std::uint64_t>(littleEndianAt(bytes, 8, 2)));
    case Format::BMP: {
        if (bytes.size() < 26)
            return std::nullopt;
        std::uint32_t infoSize = littleEndianAt(bytes, 14, 4);
        if (infoSize == 12)
            return std::make_pair(static_cast<std::uint64_t>(littleEndianAt(bytes, 18, 2)), static_cast<std::uint64_t>(littleEndianAt(bytes, 20, 2)));
        auto width = static_cast<std::int32_t>(littleEndianAt(bytes, 18, 4));
        auto height = static_cast<std::int32_t>(littleEndianAt(bytes, 22, 4));
        return std::make_pair(static_cast<std::uint64_t>(std::llabs(width)), static_cast<std::uint64_t>(std::llabs(height)));
    }
    case Format::SVG:
    case Format::Unknown:
        break;
    }
    return std::nullopt;
}

} // namespace qx
