#pragma once

#include "platform/media/PhotoAsset.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qx {

// The photo album stand-in: a folder of pictures (qxbpm --album DIR), its photos in name order.
// New photos are saved into the same folder, as the phone keeps a camera shot in its album.
// Access to the album can be refused, as the user may refuse it on the phone.
class PhotoAlbum {
public:
    static PhotoAlbum& shared();

    // Answers NO, keeping the old folder, when the path is not a folder.
    bool setFolder(const std::string& path);
    std::string folder() const;

    // The picture files of the folder (PNG, JPEG, BMP, GIF), in name order.
    std::vector<std::shared_ptr<PhotoAsset>> assets() const;

    // Saves a photo as a JPEG at quality 0.9, atomically, under a new name "IMG_<n>.JPG". With
    // metadata, the Exif block of `metadataFrom` (a camera file) is kept in front of the picture;
    // without, the file holds the picture alone. Null with a reason on failure.
    std::shared_ptr<PhotoAsset> saveImage(const Image&, const std::vector<std::uint8_t>& metadataFrom = {}, std::string* error = nullptr);

    bool isAuthorized() const;
    void setAuthorized(bool);

private:
    mutable std::mutex m_mutex;
    std::string m_folder;
    bool m_authorized { true };
};

} // namespace qx
