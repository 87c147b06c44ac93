/*
 * Presents one folder of pictures as an album and adds new JPEGs to it. Nothing is indexed: assets
 * walks the folder afresh on each call, so a saved photo turns up in the next listing. The mutex
 * guards the folder path and the permission flag, and saveImage also holds it while it picks a
 * file name. The flag is only stored here; listing and saving do not consult it.
 */
#include "platform/media/PhotoAlbum.h"

#include "platform/base/FileSystem.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace qx {

namespace {

bool isPictureFile(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char from a non-ASCII name can be.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".bmp" || extension == ".gif";
}

// The camera file's Exif block as an APP1 segment, with its orientation set to upright, since the
// picture it goes with has been turned upright already. Empty when the file has none.
std::vector<std::uint8_t> uprightExifSegment(const std::vector<std::uint8_t>& cameraFile)
{
    if (cameraFile.empty())
        return {};
    std::unique_ptr<ExifData, decltype(&exif_data_unref)> data(
        exif_data_new_from_data(cameraFile.data(), static_cast<unsigned>(std::min<size_t>(cameraFile.size(), UINT_MAX))), exif_data_unref);
    if (!data)
        return {};
    // Only an orientation entry that is already there as a short is rewritten, in the block's own
    // byte order; none is added, since a picture without the tag is taken as upright anyway.
    if (ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION); entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1)
        exif_set_short(entry->data, exif_data_get_byte_order(data.get()), 1);
    unsigned char* bytes = nullptr;
    unsigned int length = 0;
    exif_data_save_data(data.get(), &bytes, &length);
    std::vector<std::uint8_t> segment;
    // The segment length counts its own two bytes and must fit in sixteen bits.
    if (bytes && length > 6 && length + 2 <= 0xFFFF) {
        // The marker FF E1 is followed by the length, high byte first: 1000 bytes of Exif give
        // 1002, written as 03 EA.
        segment = { 0xFF, 0xE1, static_cast<std::uint8_t>((length + 2) >> 8), static_cast<std::uint8_t>((length + 2) & 0xFF) };
        segment.insert(segment.end(), bytes, bytes + length);
    }
    // The buffer was allocated by libexif for the caller, so it is released here whether or not it
    // was used.
    free(bytes);
    return segment;
}

} // namespace

PhotoAlbum& PhotoAlbum::shared()
{
    static PhotoAlbum album;
    return album;
}

bool PhotoAlbum::setFolder(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_directory(path, error))
        return false;
    std::lock_guard lock(m_mutex);
    m_folder = path;
    return true;
}

std::string PhotoAlbum::folder() const
{
    std::lock_guard lock(m_mutex);
    return m_folder;
}

std::vector<std::shared_ptr<PhotoAsset>> PhotoAlbum::assets() const
{
    // The path is copied under the lock, which is released again before the slow walk through the
    // folder.
    std::string folder = this->folder();
    std::vector<std::string> files;
    std::error_code error;
    if (!folder.empty()) {
        for (auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.is_regular_file(error) && isPictureFile(entry.path()))
                files.push_back(entry.path().string());
        }
    }
    // The directory iterator promises no order. The sort compares bytes, so "Z.png" comes before
    // "a.png".
    std::sort(files.begin(), files.end());
    std::vector<std::shared_ptr<PhotoAsset>> assets;
    for (auto& file : files)
        assets.push_back(std::make_shared<PhotoAsset>(file));
    return assets;
}

std::shared_ptr<PhotoAsset> PhotoAlbum::saveImage(const Image& image, const std::vector<std::uint8_t>& metadataFrom, std::string* error)
{
    std::string folder = this->folder();
    if (folder.empty()) {
        if (error)
            *error = "no album folder";
        return nullptr;
    }
    std::vector<std::uint8_t> jpeg = image.jpegData(0.9);
    if (jpeg.empty()) {
        if (error)
            *error = "the photo could not be encoded";
        return nullptr;
    }
    // Offset 2 lies just after the JPEG's start marker FF D8, which has to stay first in the file.
    if (auto exif = uprightExifSegment(metadataFrom); !exif.empty())
        jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    // Locked only now, because folder() above takes the same non-recursive mutex. Holding it
    // through the search and the write stops two saves in this process from choosing the same
    // name.
    std::lock_guard lock(m_mutex);
    // The lowest free number wins: with IMG_0001.JPG and IMG_0003.JPG present, the new photo
    // becomes IMG_0002.JPG.
    for (int n = 1; n < 100000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", n);
        std::filesystem::path path = std::filesystem::path(folder) / name;
        std::error_code exists;
        if (std::filesystem::exists(path, exists))
            continue;
        if (!FileSystem::writeAtomically(path.string(), std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()), error))
            return nullptr;
        return std::make_shared<PhotoAsset>(path.string());
    }
    if (error)
        *error = "the album is full";
    return nullptr;
}

bool PhotoAlbum::isAuthorized() const
{
    std::lock_guard lock(m_mutex);
    return m_authorized;
}

void PhotoAlbum::setAuthorized(bool authorized)
{
    std::lock_guard lock(m_mutex);
    m_authorized = authorized;
}

} // namespace qx
