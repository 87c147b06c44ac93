// What picture bytes are, by their signature: a file of its own, so that a program that only tells
// pictures apart links no picture library (the size their header claims is ImageHeader.cpp, which
// reads a JPEG's with the JPEG library).

#include "platform/gfx/Image.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

namespace qx {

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

} // namespace qx
