// The size that the header of picture bytes claims, read without decoding: a file of its own, so
// that a program that only reads headers links none of the drawing libraries that decoding needs
// (their format is ImageFormat.cpp, which links no library at all).

#include "platform/gfx/Image.h"

#include <turbojpeg.h>

#include <cstdlib>

namespace qx {

namespace {

    // Walks from the highest byte down, so bytes 40 01 (hex) give 0x140, which is 320. The range
    // is not checked here: callers first test that the data reaches offset + length.
    std::uint32_t littleEndianAt(std::span<const std::uint8_t> bytes, std::size_t offset, int length)
    {
        std::uint32_t value = 0;
        for (int i = length - 1; i >= 0; --i)
            value = value << 8 | bytes[offset + static_cast<std::size_t>(i)];
        return value;
    }

} // namespace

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
        // The signature takes 8 bytes and the first chunk's length and type 8 more, so the width
        // stands at 16, the height at 20, and 24 bytes hold both.
        if (bytes.size() < 24)
            return std::nullopt;
        return std::make_pair(bigEndian(16, 4), bigEndian(20, 4));
    case Format::JPEG: {
        tjhandle handle = tjInitDecompress();
        if (!handle)
            return std::nullopt;
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        bool read = tjDecompressHeader3(handle, const_cast<unsigned char*>(bytes.data()), bytes.size(), &width, &height, &subsampling, &colorspace) == 0;
        // Freed before the result is tested, so a header that cannot be read does not leak the
        // handle.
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
        // A 12-byte info header keeps 16-bit sides at 18 and 20; the longer ones keep 32-bit sides
        // at 18 and 22.
        if (infoSize == 12)
            return std::make_pair(static_cast<std::uint64_t>(littleEndianAt(bytes, 18, 2)), static_cast<std::uint64_t>(littleEndianAt(bytes, 20, 2)));
        auto width = static_cast<std::int32_t>(littleEndianAt(bytes, 18, 4));
        // A negative height marks rows stored top down, hence the signed read and the absolute
        // value: FFFFFF38 is -200 and gives 200. llabs works in 64 bits, so even -2147483648 has a
        // positive counterpart.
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
