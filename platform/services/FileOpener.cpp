/*
 * Checks that a path names an existing file, records the request, then offers the file to the
 * installed desktop opener, if there is one.
 */
#include "platform/services/FileOpener.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"

namespace qx {

FileOpener& FileOpener::shared()
{
    static FileOpener opener;
    return opener;
}

bool FileOpener::openFile(const std::string& path)
{
    if (path.empty() || !FileSystem::exists(path) || FileSystem::isDirectory(path))
        return false;
    DesktopOpener desktop;
    {
        std::lock_guard lock(m_mutex);
        m_openedFiles.push_back(path);
        // Copied so that the opener runs without the lock and may call back into this class.
        desktop = m_desktopOpener;
    }
    if (desktop && !desktop(path))
        Log::error("open in another application: the desktop has no application for " + path);
    // True means the request was recorded; a refusal by the desktop is logged and does not change
    // the answer.
    return true;
}

std::vector<std::string> FileOpener::openedFiles() const
{
    std::lock_guard lock(m_mutex);
    return m_openedFiles;
}

void FileOpener::setDesktopOpener(DesktopOpener opener)
{
    std::lock_guard lock(m_mutex);
    m_desktopOpener = std::move(opener);
}

bool FileOpener::hasDesktopOpener() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<bool>(m_desktopOpener);
}

void FileOpener::reset()
{
    std::lock_guard lock(m_mutex);
    m_openedFiles.clear();
    m_desktopOpener = nullptr;
}

} // namespace qx
