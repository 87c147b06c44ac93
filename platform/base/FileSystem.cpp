#include "platform/base/FileSystem.h"

#include "platform/base/Log.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <linux/openat2.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_set>

namespace qx {

namespace fs = std::filesystem;

namespace {

std::mutex s_directoriesMutex;
std::string s_documentsDirectory;
std::string s_libraryDirectory;

std::string dataHome()
{
    if (const char* xdg = getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/qxbpm";
    if (const char* home = getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/qxbpm";
    return "/tmp/qxbpm";
}

bool fail(std::string* error, std::string message)
{
    if (error)
        *error = std::move(message);
    return false;
}

bool failErrno(std::string* error, const std::string& what, const std::string& path, int code)
{
    return fail(error, what + " " + path + ": " + strerror(code));
}

bool writeAll(int fd, std::string_view bytes)
{
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// The temporary file of a write to the file NAME is ".NAME." and six letters or digits (mkstemp's).
bool isTemporaryNameOf(std::string_view entry, std::string_view name)
{
    if (entry.size() != name.size() + 8 || entry[0] != '.' || entry.substr(1, name.size()) != name || entry[name.size() + 1] != '.')
        return false;
    return std::all_of(entry.end() - 6, entry.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Removes the temporary files that writes of the file left behind when they never finished (a
// process killed part-way, by a full disk or a file size limit). A write holds a lock on its
// temporary file for as long as it runs, so one under way elsewhere is left alone; a killed
// process's lock went with it. A write that fails in this process removes its own temporary file, so
// what is left behind comes from earlier processes: the folder is looked through at the first write
// of the path only, and writing many files of a large folder does not read the folder every time.
void removeUnfinishedWrites(const std::string& directory, const std::string& name)
{
    static std::mutex mutex;
    static std::unordered_set<std::string> cleared;
    {
        std::lock_guard lock(mutex);
        if (!cleared.insert(FileSystem::join(directory, name)).second)
            return;
    }
    DIR* folder = ::opendir(directory.c_str());
    if (!folder)
        return;
    int folderFd = ::dirfd(folder);
    while (dirent* entry = ::readdir(folder)) {
        if (!isTemporaryNameOf(entry->d_name, name))
            continue;
        int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held;
        struct stat named;
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev)
            ::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(folder);
}

// Makes the temporary file of a write and locks it for as long as the write runs (see
// removeUnfinishedWrites). A file that another write's clearing removed between its making and its
// lock is made again.
int makeLockedTemporaryFile(std::string& temporary)
{
    std::string pattern = temporary;
    for (int attempt = 0; attempt < 8; ++attempt) {
        temporary = pattern;
        int fd = mkstemp(temporary.data());
        if (fd < 0)
            return -1;
        struct stat info;
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &info) != 0 || info.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

bool isLink(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The user folder (Documents or Library) that the path lies below, as the text the path starts
// with; none for any other path. The user folder itself may be a link (a home folder moved
// elsewhere): only what lies below it is the app's.
std::optional<std::string> userFolderOf(const std::string& path)
{
    for (std::string root : { FileSystem::documentsDirectory(), FileSystem::libraryDirectory() }) {
        root = withoutTrailingSlashes(std::move(root));
        if (!root.empty() && path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/')
            return root;
    }
    return std::nullopt;
}

// Whether a folder is at the path and no step of the path is a link, asked of the kernel in one
// call, which refuses a link anywhere on the way. False where the answer is no or the kernel lacks
// the call: then the callers look at each folder in turn, which a download's paths of a dozen
// folders made cost a dozen calls, each walking the path anew, several times a file.
bool isFolderWithoutLinks(const std::string& path)
{
    struct open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    int fd = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The first folder of the path below its user folder that is a link; the last component is not
// looked at.
std::optional<std::string> linkedFolderIn(const std::string& path)
{
    auto root = userFolderOf(path);
    if (!root)
        return std::nullopt;
    // The folders looked at below are those ending at a "/"; when none of the path's folders is a
    // link (nor one above the user folder, which may be), one call says so.
    if (size_t last = path.rfind('/'); last > root->size() && isFolderWithoutLinks(path.substr(0, last)))
        return std::nullopt;
    size_t at = root->size();
    while (true) {
        size_t next = path.find('/', at + 1);
        if (next == std::string::npos)
            return std::nullopt;
        if (next > at + 1) {
            std::string folder = path.substr(0, next);
            if (isLink(folder))
                return folder;
        }
        at = next;
    }
}

bool refuseLinkedFolder(const std::string& path, const char* what, std::string* error)
{
    auto linked = linkedFolderIn(path);
    if (!linked)
        return false;
    std::string message = std::string("Refused to ") + what + " " + path + ": " + *linked + " is a symbolic link";
    Log::warning(message);
    errno = ELOOP;
    fail(error, message);
    return true;
}

} // namespace

std::string FileSystem::documentsDirectory()
{
    std::lock_guard lock(s_directoriesMutex);
    return s_documentsDirectory.empty() ? dataHome() + "/Documents" : s_documentsDirectory;
}

void FileSystem::setDocumentsDirectory(std::string path)
{
    std::lock_guard lock(s_directoriesMutex);
    s_documentsDirectory = std::move(path);
}

std::string FileSystem::libraryDirectory()
{
    std::lock_guard lock(s_directoriesMutex);
    return s_libraryDirectory.empty() ? dataHome() + "/Library" : s_libraryDirectory;
}

void FileSystem::setLibraryDirectory(std::string path)
{
    std::lock_guard lock(s_directoriesMutex);
    s_libraryDirectory = std::move(path);
}

std::string FileSystem::cachesDirectory()
{
    return join(libraryDirectory(), "Caches");
}

std::string FileSystem::temporaryDirectory()
{
    std::error_code code;
    fs::path path = fs::temp_directory_path(code);
    return code ? std::string("/tmp") : path.string();
}

std::string FileSystem::join(std::string_view directory, std::string_view name)
{
    while (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    std::string result(directory);
    if (result.empty())
        return std::string(name);
    if (result.back() != '/' && !name.empty())
        result += '/';
    result += name;
    return result;
}

std::string FileSystem::lastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || path.size() == 1)
        return std::string(path);
    return std::string(path.substr(slash + 1));
}

std::string FileSystem::deletingLastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

std::string FileSystem::pathExtension(std::string_view path)
{
    std::string name = lastPathComponent(path);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

bool FileSystem::writeAtomically(const std::string& path, std::string_view bytes, std::string* error, Flush flush)
{
    if (path.empty())
        return fail(error, "cannot write to an empty path");
    if (refuseLinkedFolder(path, "write", error))
        return false;
    std::string directory = path.find('/') == std::string::npos ? std::string(".") : deletingLastPathComponent(path);
    std::string name = lastPathComponent(path);
    removeUnfinishedWrites(directory, name);
    std::string temporary = join(directory, "." + name + ".XXXXXX");
    int fd = makeLockedTemporaryFile(temporary);
    if (fd < 0)
        return failErrno(error, "cannot create a temporary file for", path, errno);

    // The app's files hold the user's data (sessions, remembered users, caches): a new file is its
    // owner's alone, and a file it replaces keeps only its owner's part of the mode.
    // A link at the path is replaced by the file, never written through: rename() replaces the link
    // itself.
    mode_t mode = 0600;
    struct stat existing;
    if (::lstat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return fail(error, "cannot write " + path + ": it is a folder");
        }
        if (S_ISLNK(existing.st_mode))
            Log::warning("Replacing the symbolic link " + path + " with a file");
        else
            mode = existing.st_mode & 0700;
    }

    bool written = writeAll(fd, bytes) && fchmod(fd, mode) == 0 && (flush == Flush::Later || fsync(fd) == 0);
    int code = errno;
    // The lock lasts until the file has its name: a copy of the descriptor holds it past the close,
    // which reports what the writes could not.
    int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (::close(fd) != 0 && written) {
        written = false;
        code = errno;
    }
    bool renamed = written && (flush == Flush::Later ? ::rename(temporary.c_str(), path.c_str()) == 0 : renameDurably(temporary, path));
    if (written && !renamed)
        code = errno;
    if (!renamed)
        ::unlink(temporary.c_str());
    if (lock >= 0)
        ::close(lock);
    if (!written)
        return failErrno(error, "cannot write", path, code);
    if (!renamed)
        return failErrno(error, "cannot replace", path, code);
    return true;
}

bool FileSystem::renameDurably(const std::string& from, const std::string& to, std::string* error)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        int code = errno;
        failErrno(error, "cannot move " + from + " to", to, code);
        errno = code;
        return false;
    }
    // The rename itself reaches the disk only when the folder is flushed too.
    flushFolder(to.find('/') == std::string::npos ? std::string(".") : deletingLastPathComponent(to));
    return true;
}

bool FileSystem::flushFolder(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool flushed = fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

bool FileSystem::flushFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool flushed = fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

bool FileSystem::flushFileSystemOf(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool flushed = ::syncfs(fd) == 0;
    ::close(fd);
    return flushed;
}

std::optional<std::string> FileSystem::read(const std::string& path, std::string* error, std::optional<uint64_t> maximumBytes)
{
    bool inUserFolder = userFolderOf(path).has_value();
    if (inUserFolder && refuseLinkedFolder(path, "read", error))
        return std::nullopt;
    // A file of the app's own is opened without waiting: a FIFO in its place would hold the opening
    // thread until a writer came.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (inUserFolder ? O_NOFOLLOW | O_NONBLOCK : 0));
    if (fd < 0) {
        int code = errno;
        if (code == ELOOP)
            Log::warning("Refused to read " + path + ": it is a symbolic link");
        failErrno(error, "cannot open", path, code);
        return std::nullopt;
    }
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        fail(error, "cannot read " + path + ": it is a folder");
        return std::nullopt;
    }
    if (inUserFolder) {
        if (!S_ISREG(info.st_mode)) {
            ::close(fd);
            Log::warning("Refused to read " + path + ": it is not a regular file");
            fail(error, "cannot read " + path + ": it is not a regular file");
            return std::nullopt;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    if (maximumBytes && info.st_size > 0 && static_cast<uint64_t>(info.st_size) > *maximumBytes) {
        ::close(fd);
        fail(error, "cannot read " + path + ": it holds " + std::to_string(info.st_size) + " bytes, more than the " + std::to_string(*maximumBytes) + " such a file may have");
        return std::nullopt;
    }
    std::string result;
    if (info.st_size > 0)
        result.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            int code = errno;
            ::close(fd);
            failErrno(error, "cannot read", path, code);
            return std::nullopt;
        }
        if (count == 0)
            break;
        result.append(buffer, static_cast<size_t>(count));
        // A file that grows while it is read is held to the same bound.
        if (maximumBytes && result.size() > *maximumBytes) {
            ::close(fd);
            fail(error, "cannot read " + path + ": it holds more than the " + std::to_string(*maximumBytes) + " bytes such a file may have");
            return std::nullopt;
        }
    }
    ::close(fd);
    return result;
}

bool FileSystem::exists(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool FileSystem::isDirectory(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileSystem::createDirectories(const std::string& path, std::string* error)
{
    if (path.empty())
        return fail(error, "cannot create a folder at an empty path");
    // Each missing folder is made its owner's alone; folders that exist keep their mode. Each folder
    // on the way is looked at once (a download makes its folders every time it starts): a real
    // folder is passed, a link below Documents and Library is replaced by a real folder, so that
    // nothing the app keeps there lands where the link points, and a link elsewhere is followed.
    // The usual case, every folder there and none a link, is one call.
    if (isFolderWithoutLinks(path))
        return true;
    auto root = userFolderOf(path);
    std::string whole = withoutTrailingSlashes(path);
    int code = 0;
    bool isFolder = false;
    for (size_t end = 0; end != std::string::npos && !code;) {
        end = whole.find('/', end + 1);
        std::string partial = whole.substr(0, end);
        // The root and the empty parts of doubled slashes are no folders to make.
        if (partial.empty() || partial.back() == '/')
            continue;
        struct stat info;
        bool there = ::lstat(partial.c_str(), &info) == 0;
        if (there && S_ISLNK(info.st_mode)) {
            if (root && partial.size() > root->size() + 1 && partial.compare(0, root->size(), *root) == 0) {
                Log::warning("Replacing the symbolic link " + partial + " with a folder");
                if (::unlink(partial.c_str()) != 0)
                    code = errno;
                there = false;
            } else
                there = ::stat(partial.c_str(), &info) == 0;
        }
        isFolder = there && S_ISDIR(info.st_mode);
        if (isFolder || code)
            continue;
        if (::mkdir(partial.c_str(), 0700) == 0)
            isFolder = true;
        else if (errno != EEXIST)
            code = errno;
    }
    if (isFolder || isDirectory(path))
        return true;
    return fail(error, "cannot create folder " + path + ": " + (code ? std::strerror(code) : "a file is in the way"));
}

bool FileSystem::move(const std::string& from, const std::string& to, std::string* error)
{
    if (!exists(from))
        return fail(error, "cannot move " + from + ": it does not exist");
    if (exists(to))
        return fail(error, "cannot move " + from + " to " + to + ": the destination exists");
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    if (errno != EXDEV)
        return failErrno(error, "cannot move " + from + " to", to, errno);
    if (!copy(from, to, error))
        return false;
    return remove(from, error);
}

bool FileSystem::copy(const std::string& from, const std::string& to, std::string* error)
{
    if (!exists(from))
        return fail(error, "cannot copy " + from + ": it does not exist");
    if (exists(to))
        return fail(error, "cannot copy " + from + " to " + to + ": the destination exists");
    std::error_code code;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
    if (code) {
        std::error_code ignored;
        fs::remove_all(to, ignored);
        return fail(error, "cannot copy " + from + " to " + to + ": " + code.message());
    }
    return true;
}

bool FileSystem::remove(const std::string& path, std::string* error)
{
    std::error_code code;
    if (path.empty() || !fs::exists(fs::symlink_status(path, code)))
        return fail(error, "cannot remove " + path + ": it does not exist");
    fs::remove_all(path, code);
    // An entry that another thread removes while this walk is under way (a cancelled download
    // deleting its partial file) stops the walk with "no such file", the rest left in place; what is
    // left is walked again.
    for (int again = 0; code == std::errc::no_such_file_or_directory && again < 100; ++again) {
        code.clear();
        fs::remove_all(path, code);
    }
    if (code)
        return fail(error, "cannot remove " + path + ": " + code.message());
    return true;
}

bool FileSystem::emptyDirectory(const std::string& path, std::string* error)
{
    if (!isDirectory(path))
        return fail(error, "cannot empty " + path + ": it is not a folder");
    std::string firstError;
    for (const std::string& name : contentsOfDirectory(path)) {
        std::string itemError;
        if (!remove(join(path, name), &itemError) && firstError.empty())
            firstError = itemError;
    }
    if (!firstError.empty())
        return fail(error, firstError);
    return true;
}

std::optional<uint64_t> FileSystem::fileSize(const std::string& path)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

uint64_t FileSystem::directorySize(const std::string& path)
{
    uint64_t total = 0;
    std::error_code code;
    fs::recursive_directory_iterator iterator(path, fs::directory_options::skip_permission_denied, code);
    if (code)
        return 0;
    for (auto end = fs::recursive_directory_iterator(); iterator != end; iterator.increment(code)) {
        if (code)
            break;
        std::error_code entryCode;
        if (iterator->is_regular_file(entryCode) && !iterator->is_symlink(entryCode)) {
            uint64_t size = iterator->file_size(entryCode);
            if (!entryCode)
                total += size;
        }
    }
    return total;
}

bool FileSystem::hasLinkedFolder(const std::string& path)
{
    return linkedFolderIn(path).has_value();
}

int FileSystem::openForWriting(const std::string& path, bool append, std::string* error)
{
    bool inUserFolder = userFolderOf(path).has_value();
    if (inUserFolder) {
        if (refuseLinkedFolder(path, "write", error))
            return -1;
        if (isLink(path)) {
            Log::warning("Replacing the symbolic link " + path + " with a file");
            if (::unlink(path.c_str()) != 0) {
                failErrno(error, "cannot remove the link", path, errno);
                return -1;
            }
        }
    }
    // Only a regular file is written, and the opening never waits: a FIFO in the file's place would
    // hold the thread until a reader came (opened without waiting and with no reader, it fails with
    // ENXIO), and a device would take the bytes elsewhere.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (inUserFolder ? O_NOFOLLOW | O_NONBLOCK : 0) | (append ? O_APPEND : O_TRUNC), 0600);
    int code = errno;
    struct stat info;
    if (fd >= 0 && inUserFolder && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        fd = -1;
        code = ENXIO;
    }
    if (fd < 0) {
        if (inUserFolder && code == ENXIO) {
            Log::warning("Refused to write " + path + ": it is not a regular file");
            fail(error, "cannot write " + path + ": it is not a regular file");
        } else
            failErrno(error, "cannot write", path, code);
        errno = code;
        return -1;
    }
    if (inUserFolder)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::optional<std::string> FileSystem::setAside(const std::string& path, std::string_view reason)
{
    struct stat info;
    if (path.empty() || ::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    time_t now = ::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = path + ".damaged-" + stamp;
    std::string target = base;
    for (int attempt = 2; ::lstat(target.c_str(), &info) == 0 && attempt < 1000; ++attempt)
        target = base + "-" + std::to_string(attempt);
    if (::rename(path.c_str(), target.c_str()) != 0) {
        Log::error("Cannot set aside " + path + " (" + std::string(reason) + "): " + strerror(errno));
        return std::nullopt;
    }
    Log::warning("Set aside " + path + " as " + target + ": " + std::string(reason));
    return target;
}

std::optional<uint64_t> FileSystem::regularFileSize(const std::string& path)
{
    struct stat info;
    if (path.empty() || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

std::optional<double> FileSystem::modificationDate(const std::string& path)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

std::vector<std::string> FileSystem::contentsOfDirectory(const std::string& path, std::string* error)
{
    std::vector<std::string> names;
    std::error_code code;
    fs::directory_iterator iterator(path, code);
    if (code) {
        fail(error, "cannot list " + path + ": " + code.message());
        return names;
    }
    for (auto end = fs::directory_iterator(); iterator != end; iterator.increment(code)) {
        if (code)
            break;
        names.push_back(iterator->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<FileSystem::Space> FileSystem::space(const std::string& path)
{
    struct statvfs info;
    if (path.empty() || statvfs(path.c_str(), &info) != 0)
        return std::nullopt;
    Space result;
    result.total = static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
    result.free = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    return result;
}

} // namespace qx
