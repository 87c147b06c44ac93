#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// Files and folders of the app's sandbox. Paths are UTF-8 texts.
//
// The Documents folder holds what the user's work produces (downloads, remembered users); the
// Library folder holds user defaults and caches. The app sets both at start-up (Documents from
// --documents); tests point them at a temporary folder. Every operation that can fail returns
// false or nothing and, when asked, says why; none throws.
class FileSystem {
public:
    static std::string documentsDirectory();
    static void setDocumentsDirectory(std::string);
    static std::string libraryDirectory();
    static void setLibraryDirectory(std::string);
    // Library/Caches.
    static std::string cachesDirectory();
    static std::string temporaryDirectory();

    // The two parts joined by one slash.
    static std::string join(std::string_view directory, std::string_view name);
    static std::string documentsPath(std::string_view name) { return join(documentsDirectory(), name); }
    static std::string lastPathComponent(std::string_view path);
    static std::string deletingLastPathComponent(std::string_view path);
    // The extension without its dot, or the empty text.
    static std::string pathExtension(std::string_view path);

    // Writes through a temporary file in the same folder that is flushed to disk and then renamed
    // over the path, so a reader sees the old bytes or the new ones and never a part. A failure
    // leaves the old file whole. The folder must exist. Written with FlushLater, the file and the
    // rename are left to the system's own write-back (or to flushFileSystemOf, which reaches the disk
    // with many such files at once): a reader still sees the old bytes or the new ones, and only a
    // loss of power before the flush can leave the old file, or an empty one, in its place.
    // The first write of a path in a process removes the temporary files that earlier writes of the
    // path left when their process was killed part-way (".NAME.XXXXXX"); one that a write under way
    // holds stays.
    enum class Flush { Now, Later };
    static bool writeAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr, Flush = Flush::Now);
    // Renames a file over the path and flushes the folder the path lies in, so that the rename
    // outlives a loss of power (as writeAtomically's rename does); the file's own bytes are to be
    // flushed before. Both paths lie on one file system. A failure leaves the file where it was,
    // with errno saying why.
    static bool renameDurably(const std::string& from, const std::string& to, std::string* error = nullptr);
    // Flushes the folder's entries to disk: the files renamed or made in it since stay there after a
    // loss of power. False when it is no folder or the disk failed.
    static bool flushFolder(const std::string& path);
    // Flushes the file's bytes to disk; a link at the path is not followed.
    static bool flushFile(const std::string& path);
    // Flushes every file written on the file system that holds the path to disk.
    static bool flushFileSystemOf(const std::string& path);
    // A file larger than maximumBytes (when given) is refused without being read.
    static std::optional<std::string> read(const std::string& path, std::string* error = nullptr, std::optional<uint64_t> maximumBytes = std::nullopt);

    // Symbolic links under Documents and Library are never followed: a link there could send the
    // app's writes, and reads it trusts, to any file of the user's. Reading, writing and resuming
    // refuse a path whose folders below Documents or Library include a link, and never follow a
    // link in the last component (writing replaces that link instead); creating folders replaces
    // a link found in the way with a real folder. Each refusal or replacement is logged.
    // Nothing there but a regular file is read or written, and opening it never waits: a FIFO or a
    // device at a file's place fails at once as "not a regular file" (errno ENXIO for writing).
    // Whether some folder of the path below Documents or Library is a link (none is for other paths).
    static bool hasLinkedFolder(const std::string& path);
    // Opens a file for writing, made 0600 when new, appending or emptying it. A link at the path is
    // removed first and a file made in its place; a linked folder fails with ELOOP. Gives the open
    // descriptor, or -1 with errno set.
    static int openForWriting(const std::string& path, bool append, std::string* error = nullptr);
    // Moves an unreadable file out of the way beside itself, as "<name>.damaged-<yyyyMMdd-HHmmss>"
    // (a number follows when that name is taken), so that it can be rebuilt while the damaged bytes
    // stay for a look. Logs why; gives the new path, or none when the file could not be moved.
    static std::optional<std::string> setAside(const std::string& path, std::string_view reason);
    // The size of the file at the path, without following a link there (a link has none).
    static std::optional<uint64_t> regularFileSize(const std::string& path);

    static bool exists(const std::string& path);
    static bool isDirectory(const std::string& path);
    // Creates the folder and its missing parents; an existing folder is success.
    static bool createDirectories(const std::string& path, std::string* error = nullptr);
    // Renames, or copies and removes when the two paths lie on different file systems. The
    // destination must not exist.
    static bool move(const std::string& from, const std::string& to, std::string* error = nullptr);
    // Copies a file or a folder with its contents. The destination must not exist.
    static bool copy(const std::string& from, const std::string& to, std::string* error = nullptr);
    // Removes a file, or a folder with everything in it. A path that does not exist is an error.
    static bool remove(const std::string& path, std::string* error = nullptr);
    // Removes everything inside the folder and keeps the folder.
    static bool emptyDirectory(const std::string& path, std::string* error = nullptr);

    static std::optional<uint64_t> fileSize(const std::string& path);
    // The sum of the sizes of the files in the folder and its subfolders; links are not followed.
    static uint64_t directorySize(const std::string& path);
    // The modification time in seconds since 1970.
    static std::optional<double> modificationDate(const std::string& path);
    // The names in the folder, sorted, without "." and "..".
    static std::vector<std::string> contentsOfDirectory(const std::string& path, std::string* error = nullptr);

    struct Space {
        uint64_t total { 0 };
        // What an unprivileged process may still use.
        uint64_t free { 0 };
    };
    static std::optional<Space> space(const std::string& path);
};

} // namespace qx
