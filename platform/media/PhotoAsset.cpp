/*
 * Reads one picture file through its path, at the moment something is asked of it. Nothing is
 * cached, so each call that needs the contents loads the whole file again through fileBytes. A
 * failed read comes back as an empty value, a null image or zero rather than an exception.
 */
#include "platform/media/PhotoAsset.h"

#include "platform/base/FileSystem.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace qx {

PhotoAsset::PhotoAsset(std::string path)
    : m_path(std::move(path))
{
}

std::string PhotoAsset::fileName() const
{
    return std::filesystem::path(m_path).filename().string();
}

std::uint64_t PhotoAsset::size() const
{
    std::error_code error;
    auto size = std::filesystem::file_size(m_path, error);
    return error ? 0 : size;
}

std::optional<std::vector<std::uint8_t>> PhotoAsset::fileBytes(std::string* error) const
{
    auto text = FileSystem::read(m_path, error);
    if (!text)
        return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

Image PhotoAsset::fullResolutionImage(std::string* error) const
{
    auto bytes = fileBytes(error);
    if (!bytes)
        return {};
    return Image::decodeWhole(*bytes, error);
}

int PhotoAsset::exifOrientation() const
{
    auto bytes = fileBytes();
    return bytes ? Image::exifOrientationTag(*bytes) : 0;
}

Image PhotoAsset::thumbnail(double side) const
{
    auto bytes = fileBytes();
    if (!bytes)
        return {};
    Image image = Image::decode(*bytes);
    if (image.isNull())
        return {};
    Size size = image.size();
    // Pictures are only ever shrunk: 3000 by 2000 with side 150 gives factor 0.05 and 150 by 100.
    // A side that would round to 0 is held at 1 below.
    double factor = std::min(1.0, side / std::max(size.width, size.height));
    if (factor >= 1.0)
        return image;
    return image.scaledToSize({ std::max(1.0, std::round(size.width * factor)), std::max(1.0, std::round(size.height * factor)) }, 1);
}

} // namespace qx
