#include "foundation/QXFilesManager.h"

#include "platform/base/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

using qx::FileSystem;

namespace {

bool hasSteppingComponent(std::string_view path)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view component = path.substr(start, end - start);
        if (component == "." || component == "..")
            return true;
        start = end + 1;
    }
    return false;
}

// Creates the folder when nothing (or a file) is there; a failure is ignored.
void ensureDirectory(const std::string& path)
{
    if (!FileSystem::isDirectory(path))
        FileSystem::createDirectories(path);
}

// A path that stays where it is put: no NUL byte and no "." or ".." component.
bool staysInItsFolder(std::string_view path)
{
    return path.find('\0') == std::string_view::npos && !hasSteppingComponent(path);
}

bool containsDocumentsPath(std::string_view path)
{
    return path.find(FileSystem::documentsDirectory()) != std::string_view::npos;
}

} // namespace

std::string QXFilesManager::getDocumentPath()
{
    return FileSystem::documentsDirectory();
}

std::string QXFilesManager::getPathForDocuments(std::string_view name)
{
    return FileSystem::documentsPath(name);
}

std::string QXFilesManager::getDirectoryForDocuments()
{
    return getDocumentPath();
}

std::string QXFilesManager::getDirectoryForDocuments(std::string_view folder)
{
    std::string result = containsDocumentsPath(folder) ? std::string(folder) : FileSystem::documentsPath(folder);
    // The check covers the joined path too, so a missing tenant in front ("(null)/user") is refused
    // as well as a missing user behind it.
    if (!isAcceptablePath(folder) || !isAcceptablePath(result))
        return getDocumentPath();
    ensureDirectory(result);
    return result;
}

std::optional<std::string> QXFilesManager::createDirectory(std::string_view path)
{
    if (path.empty() || !isAcceptablePath(path))
        return std::nullopt;
    std::string result(path);
    ensureDirectory(result);
    return result;
}

std::optional<std::string> QXFilesManager::getPathForDocuments(std::string_view name, const std::optional<std::string>& inDir)
{
    if (!inDir || inDir->empty())
        return std::nullopt;
    std::string folder = containsDocumentsPath(*inDir) ? *inDir : FileSystem::documentsPath(*inDir);
    std::string fileName(name);
    // Only the text after the last "/" is the file name; what stands before it names folders, even
    // when the file name occurs in it as well.
    if (size_t slash = fileName.rfind('/'); slash != std::string::npos) {
        folder = FileSystem::join(folder, fileName.substr(0, slash));
        fileName = fileName.substr(slash + 1);
    }
    // Unlike the folder rules, a file's path has no "(null)" rule: callers that build it from a
    // missing position already hold no folder, and an id that reads "(null)" names a real folder.
    if (!staysInItsFolder(folder) || !staysInItsFolder(fileName))
        return std::nullopt;
    ensureDirectory(folder);
    return FileSystem::join(folder, fileName);
}

std::optional<std::string> QXFilesManager::getDataForDocuments(std::string_view name, const std::optional<std::string>& inDir)
{
    auto path = getPathForDocuments(name, inDir);
    if (!path)
        return std::nullopt;
    return getDataForPath(*path);
}

std::optional<std::string> QXFilesManager::getDataForPath(const std::string& path)
{
    if (path.empty() || FileSystem::isDirectory(path))
        return std::nullopt;
    return FileSystem::read(path);
}

std::optional<std::vector<std::string>> QXFilesManager::getSubpathsAtPath(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code code;
    if (folder.empty() || !fs::is_directory(folder, code))
        return std::nullopt;
    std::vector<std::string> subpaths;
    fs::recursive_directory_iterator iterator(folder, fs::directory_options::skip_permission_denied, code);
    if (code)
        return std::nullopt;
    for (auto end = fs::recursive_directory_iterator(); iterator != end; iterator.increment(code)) {
        if (code)
            break;
        subpaths.push_back(iterator->path().lexically_relative(folder).string());
    }
    std::sort(subpaths.begin(), subpaths.end());
    return subpaths;
}

bool QXFilesManager::isExistFile(const std::string& path)
{
    return !path.empty() && FileSystem::exists(path);
}

void QXFilesManager::deleteFile(const std::string& path)
{
    if (isExistFile(path))
        FileSystem::remove(path);
}

void QXFilesManager::deleteAllForDocumentsDir(const std::string& folder)
{
    if (FileSystem::isDirectory(folder))
        FileSystem::emptyDirectory(folder);
}

void QXFilesManager::moveFileAtPath(const std::string& path, const std::string& toPath)
{
    FileSystem::move(path, toPath);
}

uint64_t QXFilesManager::fileSizeAtPath(const std::string& path)
{
    return FileSystem::fileSize(path).value_or(0);
}

uint64_t QXFilesManager::folderSizeAtPath(const std::string& folder)
{
    if (!isExistFile(folder))
        return 0;
    uint64_t total = 0;
    if (auto subpaths = getSubpathsAtPath(folder)) {
        for (auto& subpath : *subpaths)
            total += fileSizeAtPath(FileSystem::join(folder, subpath));
    }
    return total;
}

std::string QXFilesManager::diskSpaceText(uint64_t freeBytes, uint64_t totalBytes)
{
    // The sizes pass through single precision, as the figures shown have always been computed.
    auto gigabytes = [](uint64_t bytes) {
        float value = static_cast<float>(static_cast<uint64_t>(static_cast<float>(bytes)));
        return value / 1024.0f / 1024.0f / 1024.0f;
    };
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "剩余%.2fGB/总共%.2f GB", double(gigabytes(freeBytes)), double(gigabytes(totalBytes)));
    return buffer;
}

std::optional<std::string> QXFilesManager::getDiskSpaceInfo()
{
    auto space = FileSystem::space(getDocumentPath());
    if (!space)
        return std::nullopt;
    return diskSpaceText(space->free, space->total);
}

double QXFilesManager::getHaveUsedDiskRate()
{
    auto space = FileSystem::space(getDocumentPath());
    if (!space || !space->total)
        return 0;
    double total = static_cast<float>(space->total);
    double free = static_cast<float>(space->free);
    return (total - free) / total;
}

std::string QXFilesManager::safePathComponent(std::string_view text)
{
    if (text == ".")
        return "%2E";
    if (text == "..")
        return "%2E%2E";
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // A control character (an escape sequence, a line break) would drive a terminal that lists
        // the folder; NUL would end the path.
        if (c == '/' || byte < 0x20 || byte == 0x7F) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            result += code;
        } else
            result += c;
    }
    return result;
}

bool QXFilesManager::isAcceptablePath(std::string_view path)
{
    return staysInItsFolder(path) && path.find("/(null)") == std::string_view::npos;
}
