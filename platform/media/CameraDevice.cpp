#include "platform/media/CameraDevice.h"

#include "platform/base/FileSystem.h"

#include <algorithm>
#include <filesystem>

namespace qx {

CameraDevice& CameraDevice::shared()
{
    static CameraDevice device;
    return device;
}

namespace {

// A picture file by its name, as the files of a folder are taken: a sound or a text named on the
// command line is no camera. (A picture's name on bytes that do not decode is taken: the camera
// then sees nothing and its screen says so.)
bool isCameraPictureFile(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".bmp" || extension == ".gif";
}

} // namespace

bool CameraDevice::setSource(const std::string& path)
{
    std::vector<std::string> files;
    if (!path.empty()) {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            for (auto& entry : std::filesystem::directory_iterator(path, error)) {
                if (entry.is_regular_file(error) && isCameraPictureFile(entry.path()))
                    files.push_back(entry.path().string());
            }
            std::sort(files.begin(), files.end());
        } else if (std::filesystem::is_regular_file(path, error) && isCameraPictureFile(path))
            files.push_back(path);
        else
            return false;
    }
    std::lock_guard lock(m_mutex);
    m_source = path;
    m_files = std::move(files);
    m_next = 0;
    return true;
}

std::string CameraDevice::source() const
{
    std::lock_guard lock(m_mutex);
    return m_source;
}

bool CameraDevice::hasSource() const
{
    std::lock_guard lock(m_mutex);
    return !m_files.empty();
}

Image CameraDevice::captureFrame()
{
    std::string file;
    {
        std::lock_guard lock(m_mutex);
        if (m_files.empty())
            return Image();
        file = m_files[m_next];
        m_next = (m_next + 1) % m_files.size();
    }
    return Image::fromFile(file);
}

} // namespace qx
