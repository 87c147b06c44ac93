#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one path service for the files the application keeps under its Documents folder: names
// relative to Documents become absolute paths, folders are created on demand, and files are read,
// moved, deleted and measured. No operation reports an error: a failure shows as nothing, 0 or NO.
//
// Paths are refused when they would step out of their folder (a "." or ".." component, a NUL
// byte); the folder operations also refuse a folder named from a missing value ("(null)"). Names that come from a server go through
// safePathComponent() so that they stay one folder or file name each.
class QXFilesManager {
public:
    QXFilesManager() = delete;

    static std::string getDocumentPath();
    // Documents joined with the name; creates nothing.
    static std::string getPathForDocuments(std::string_view name);
    // Documents itself (nothing created) for no folder or a refused one; otherwise the folder,
    // relative to Documents or already absolute, created with its missing parents.
    static std::string getDirectoryForDocuments();
    static std::string getDirectoryForDocuments(std::string_view folder);
    // The absolute folder, created; none for a refused path.
    static std::optional<std::string> createDirectory(std::string_view path);
    // The file's path in the folder (relative to Documents or absolute), creating the folder. A name
    // with slashes names further folders: "a/b/c.txt" in D is c.txt in D/a/b. None when the folder
    // is absent or empty, or the path would step out of it; a "(null)" folder is not refused here.
    static std::optional<std::string> getPathForDocuments(std::string_view name, const std::optional<std::string>& inDir);
    static std::optional<std::string> getDataForDocuments(std::string_view name, const std::optional<std::string>& inDir);
    static std::optional<std::string> getDataForPath(const std::string& path);
    // Every entry below the folder at any depth, as paths relative to it, in a stable order.
    static std::optional<std::vector<std::string>> getSubpathsAtPath(const std::string& folder);
    static bool isExistFile(const std::string& path);
    static void deleteFile(const std::string& path);
    // Removes everything inside the folder; the folder stays.
    static void deleteAllForDocumentsDir(const std::string& folder);
    static void moveFileAtPath(const std::string& path, const std::string& toPath);
    // The item's own size (a folder's entry size for a folder); 0 when nothing is there.
    static uint64_t fileSizeAtPath(const std::string& path);
    // The sum of fileSizeAtPath() over every entry below the folder, sub-folder entries included.
    static uint64_t folderSizeAtPath(const std::string& folder);
    // "剩余%.2fGB/总共%.2f GB" of the file system that holds Documents; none when unreadable.
    static std::optional<std::string> getDiskSpaceInfo();
    // The used fraction of that file system; 0 when its size cannot be read.
    static double getHaveUsedDiskRate();
    // The text of getDiskSpaceInfo() for given byte counts.
    static std::string diskSpaceText(uint64_t freeBytes, uint64_t totalBytes);

    // A text from outside (an id, a file name, a user's name) as one path component: "/" and the
    // control characters (NUL, ESC, CR, LF, DEL, ...) are escaped as "%XX" ("%2F", "%00", "%1B"),
    // and a component that is exactly "." or ".." as "%2E" or "%2E%2E". Other texts pass unchanged,
    // so the folders of ordinary names keep their names.
    static std::string safePathComponent(std::string_view);
    // Whether a path may be used: no NUL byte, no "." or ".." component, no "/(null)" folder.
    static bool isAcceptablePath(std::string_view);
};
