#pragma once

#include "platform/gfx/Image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qx {

// One photo of the album: a picture file. Its default representation gives the file name, the byte
// size of the file and the full-resolution picture; the file is read only when asked, as the phone
// reads a photo's pixels only for the one being sent.
class PhotoAsset {
public:
    explicit PhotoAsset(std::string path);

    const std::string& path() const { return m_path; }
    std::string fileName() const;
    // The size of the photo's file in bytes; 0 when it cannot be read.
    std::uint64_t size() const;
    std::optional<std::vector<std::uint8_t>> fileBytes(std::string* error = nullptr) const;
    // The picture turned upright by its Exif orientation, at scale 1. A file that is no picture, is
    // cut short or is too large gives the null image and says why.
    Image fullResolutionImage(std::string* error = nullptr) const;
    // The Exif orientation tag as the file holds it (0 when there is none), for the caller that
    // wants to say that an out-of-range value was taken as upright.
    int exifOrientation() const;
    // A picture of at most `side` points on its longer side.
    Image thumbnail(double side = 150) const;

private:
    std::string m_path;
};

} // namespace qx
