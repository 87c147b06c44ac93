#include "attachments/QXAttachmentFileNames.h"

#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXDownloadQueueStore.h"
#include "attachments/QXFileModel.h"
#include "foundation/QXFilesManager.h"
#include "foundation/QXSessionFolders.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/base/PropertyList.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using qx::Value;

namespace {

// An extension longer than this is no extension but part of a long name.
constexpr size_t longestKeptExtension = 32;
constexpr std::string_view shortenedMark = "…";

// A server's text or number as text; anything else is none.
std::string textOf(const Value& value)
{
    return value.isString() ? value.asString() : value.isNumber() ? value.stringValue() : std::string();
}

// A file id as the names file keys it: what a property list cannot carry (a control character) is
// kept as U+FFFD there, so it is here too.
std::string idText(const Value& value)
{
    return qx::PropertyList::carriableText(textOf(value));
}

// The name split before its extension's dot; the extension is empty when the name has none that
// is kept.
std::pair<std::string, std::string> stemAndExtension(const std::string& name)
{
    std::string extension = qx::FileSystem::pathExtension(name);
    if (extension.empty() || extension.size() > longestKeptExtension)
        return { name, {} };
    return { name.substr(0, name.size() - extension.size() - 1), "." + extension };
}

// At most `bytes` bytes of the text, never ending inside a character.
std::string utf8Prefix(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The stem cut, marked as shortened, so that the stem, the insert and the extension fit together.
std::string fitted(const std::string& stem, const std::string& insert, const std::string& extension)
{
    size_t room = QXAttachmentFileNames::maximumNameBytes - insert.size() - extension.size();
    if (stem.size() <= room)
        return stem + insert + extension;
    return utf8Prefix(stem, room - shortenedMark.size()) + std::string(shortenedMark) + insert + extension;
}

// FNV-1a over the id's bytes: a short mark that is the same for an id at every run.
std::string markOf(const std::string& fileId)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : fileId) {
        hash ^= c;
        hash *= 16777619u;
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

struct FileStamp {
    dev_t device { 0 };
    ino_t inode { 0 };
    int64_t modifiedSeconds { 0 };
    int64_t modifiedNanoseconds { 0 };
    int64_t size { -1 };
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp { info.st_dev, info.st_ino, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_size };
}

// The names given in one instance: file id to name, and name to file id.
struct InstanceNames {
    std::map<std::string, std::string> nameOf;
    std::map<std::string, std::string> idOf;

    void give(const std::string& fileId, const std::string& name)
    {
        if (auto old = nameOf.find(fileId); old != nameOf.end())
            idOf.erase(old->second);
        nameOf[fileId] = name;
        idOf[name] = fileId;
    }
};

// The names files read last, by path, so that asking for a name reads the disk only when another
// process (or another session's files) changed them.
struct ReadNames {
    FileStamp stamp;
    std::shared_ptr<const InstanceNames> names;
};

std::mutex s_readLock;

std::map<std::string, ReadNames>& readNamesByPath()
{
    static std::map<std::string, ReadNames> cache;
    return cache;
}

InstanceNames parsedNames(const std::string& path)
{
    InstanceNames names;
    std::string error;
    Value list = qx::PropertyList::readFile(path, &error, QXAttachmentFileNames::maximumNamesFileBytes);
    if (!list.isDictionary()) {
        // The files stay where they are; the names are given again, an earlier version's files
        // taken back only where that is safe.
        qx::FileSystem::setAside(path, "the attachment names cannot be read: " + (error.empty() ? std::string("it is not a dictionary") : error));
        return names;
    }
    for (auto& [fileId, name] : list.entries()) {
        if (name.isString() && !name.asString().empty() && name.asString() == QXFilesManager::safePathComponent(name.asString()))
            names.give(fileId, name.asString());
    }
    return names;
}

std::shared_ptr<const InstanceNames> namesAt(const std::string& path)
{
    static const auto none = std::make_shared<const InstanceNames>();
    auto stamp = stampOf(path);
    if (!stamp)
        return none;
    std::lock_guard lock(s_readLock);
    auto& cache = readNamesByPath();
    if (auto known = cache.find(path); known != cache.end() && known->second.stamp == *stamp)
        return known->second.names;
    auto names = std::make_shared<const InstanceNames>(parsedNames(path));
    if (auto after = stampOf(path))
        cache[path] = { *after, names };
    return names;
}

bool writeNames(const std::string& path, const InstanceNames& names)
{
    Value list = Value::dictionary();
    for (auto& [fileId, name] : names.nameOf)
        list.set(fileId, Value(name));
    auto xml = qx::PropertyList::toXML(list);
    std::string error;
    // Not flushed at once: names lost to a power cut are given again the same way, the mark made
    // from the id and an earlier file taken back by its size.
    if (!xml || !qx::FileSystem::writeAtomically(path, *xml, &error, qx::FileSystem::Flush::Later)) {
        qx::Log::error("The attachment names could not be kept in " + path + ": " + error);
        return false;
    }
    std::lock_guard lock(s_readLock);
    if (auto stamp = stampOf(path))
        readNamesByPath()[path] = { *stamp, std::make_shared<const InstanceNames>(names) };
    return true;
}

// The names file of an instance; none without a position folder or where a folder on the way is a
// link (what lies there is not the queue's to read or write).
struct NamesFile {
    std::string formFolder;
    std::string path;
};

std::optional<NamesFile> namesFile(const Value& formId, const Value& instanceId)
{
    auto folder = QXSessionFolders::positionSubfolder(QXAttachmentFileNames::namesFolderName);
    if (!folder)
        return std::nullopt;
    NamesFile file;
    file.formFolder = qx::FileSystem::join(*folder, QXDownloadQueueStore::pathComponent(formId));
    file.path = qx::FileSystem::join(file.formFolder, QXDownloadQueueStore::pathComponent(instanceId));
    if (qx::FileSystem::hasLinkedFolder(file.path)) {
        qx::Log::warning("The attachment names in the linked folder " + file.formFolder + " are not used");
        return std::nullopt;
    }
    return file;
}

// Holds the form folder's lock while names are read and given, so that two processes never give
// one name to two attachments.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW))
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

// Whether a file that an earlier version stored at the plain name, which no attachment holds, is
// another attachment's: its size says so when the attachment's length is known and differs.
bool earlierFileIsAnother(const Value& formId, const Value& instanceId, const std::string& name, std::optional<uint64_t> length)
{
    if (!length)
        return false;
    auto attachments = QXSessionFolders::positionSubfolder(QXDownloadQueueStore::attachmentsFolderName);
    if (!attachments)
        return false;
    auto size = qx::FileSystem::regularFileSize(qx::FileSystem::join(*attachments, QXDownloadQueueStore::attachmentSubpath(formId, instanceId, name)));
    return size && *size != *length;
}

// The name for an attachment that has none yet: its fitted name, unless another holds it (or an
// earlier version's file of another lies there), else the name marked with its id.
std::string newName(const Value& formId, const Value& instanceId, const QXAttachmentFileNames::Attachment& attachment, const std::string& fileId,
    const InstanceNames& names)
{
    std::string plain = QXAttachmentFileNames::fittedName(attachment.fileName);
    auto holder = names.idOf.find(plain);
    if (holder == names.idOf.end() ? !earlierFileIsAnother(formId, instanceId, plain, attachment.length) : holder->second == fileId)
        return plain;
    for (int attempt = 0;; ++attempt) {
        std::string marked = QXAttachmentFileNames::markedName(plain, fileId, attempt);
        auto other = names.idOf.find(marked);
        if (other == names.idOf.end() || other->second == fileId)
            return marked;
    }
}

} // namespace

std::string QXAttachmentFileNames::fittedName(const Value& fileName)
{
    std::string name = textOf(fileName);
    if (name.empty())
        return "(null)";
    // A control character in a file's name (an escape sequence, a line break) is written "%XX", as
    // in a folder's name: it would drive a terminal that lists the folder, and the names file could
    // not carry it.
    name = qx::PropertyList::carriableText(QXFilesManager::safePathComponent(name));
    // The queue's own files beside the attachments' are never an attachment's: "@<width>w" starts a
    // scaled picture, and a sidecar or a file being moved into place ends so.
    if (name.front() == '@')
        name.replace(0, 1, "%40");
    std::string extension = qx::FileSystem::pathExtension(name);
    if (extension == QXDownloadQueueStore::sidecarExtension || extension == "moving")
        name.replace(name.size() - extension.size() - 1, 1, "%2E");
    if (name.size() <= maximumNameBytes)
        return name;
    auto [stem, kept] = stemAndExtension(name);
    return fitted(stem, {}, kept);
}

std::string QXAttachmentFileNames::markedName(const std::string& fittedName, const std::string& fileId, int attempt)
{
    // Appended piece by piece: a text put before a temporary string ("-" + number) inserts at its
    // front, where g++ 12 at -O3 reports an overlapping copy that its inlining makes up (-Wrestrict).
    std::string insert = " (";
    insert += markOf(fileId);
    if (attempt > 0)
        insert.append("-").append(std::to_string(attempt + 1));
    insert += ")";
    auto [stem, extension] = stemAndExtension(fittedName);
    return fitted(stem, insert, extension);
}

namespace {

// The mark (" (1a2b3c4d)" or " (1a2b3c4d-2)") at the end of a stem, or none.
std::optional<std::string> markEnding(const std::string& stem)
{
    size_t open = stem.rfind(" (");
    if (open == std::string::npos || !stem.ends_with(')'))
        return std::nullopt;
    std::string inside = stem.substr(open + 2, stem.size() - open - 3);
    size_t dash = inside.find('-');
    std::string hex = inside.substr(0, dash);
    if (hex.size() != 8 || hex.find_first_not_of("0123456789abcdef") != std::string::npos)
        return std::nullopt;
    if (dash != std::string::npos && (dash + 1 == inside.size() || inside.find_first_not_of("0123456789", dash + 1) != std::string::npos))
        return std::nullopt;
    return stem.substr(open);
}

} // namespace

std::string QXAttachmentFileNames::shownName(const Value& fileName, const std::string& nameOnDisk)
{
    std::string name = textOf(fileName);
    if (nameOnDisk.empty() || nameOnDisk == fittedName(fileName))
        return name;
    auto mark = markEnding(stemAndExtension(nameOnDisk).first);
    if (!mark)
        return name;
    auto [stem, extension] = stemAndExtension(name);
    return stem + *mark + extension;
}

std::string QXAttachmentFileNames::shownName(const QXAttachmentsModel& attachment)
{
    return shownName(attachment.fileName(), name(attachment));
}

std::vector<std::string> QXAttachmentFileNames::names(const Value& formId, const Value& instanceId, const std::vector<Attachment>& attachments)
{
    auto file = namesFile(formId, instanceId);
    // The names given already are read without the lock: once given, a name never changes.
    auto given = file ? namesAt(file->path) : std::make_shared<const InstanceNames>();
    std::vector<std::string> result;
    result.reserve(attachments.size());
    bool allNamed = true;
    for (auto& attachment : attachments) {
        std::string fileId = idText(attachment.fileId);
        if (fileId.empty()) {
            result.push_back(fittedName(attachment.fileName));
            continue;
        }
        auto known = given->nameOf.find(fileId);
        if (known == given->nameOf.end()) {
            allNamed = false;
            break;
        }
        result.push_back(known->second);
    }
    if (allNamed)
        return result;

    std::optional<FolderLock> lock;
    if (file && qx::FileSystem::createDirectories(file->formFolder)) {
        lock.emplace(file->formFolder);
        given = namesAt(file->path);
    }
    // Without a file of names they are still given apart within the call.
    InstanceNames names = *given;
    bool changed = false;
    result.clear();
    for (auto& attachment : attachments) {
        std::string fileId = idText(attachment.fileId);
        if (fileId.empty()) {
            result.push_back(fittedName(attachment.fileName));
            continue;
        }
        if (auto known = names.nameOf.find(fileId); known != names.nameOf.end()) {
            result.push_back(known->second);
            continue;
        }
        std::string name = newName(formId, instanceId, attachment, fileId, names);
        names.give(fileId, name);
        changed = true;
        result.push_back(std::move(name));
    }
    if (changed && lock)
        writeNames(file->path, names);
    return result;
}

std::string QXAttachmentFileNames::name(const Value& formId, const Value& instanceId, const Attachment& attachment)
{
    return names(formId, instanceId, { attachment }).front();
}

namespace {

QXAttachmentFileNames::Attachment attachmentOf(const QXAttachmentsModel& attachment)
{
    int64_t length = QXFileModel::count(attachment.fileLength());
    return { attachment.remoteFileName(), attachment.fileName(), length > 0 ? std::optional<uint64_t>(length) : std::nullopt };
}

} // namespace

std::string QXAttachmentFileNames::name(const QXAttachmentsModel& attachment)
{
    return name(attachment.formId(), attachment.instanceId(), attachmentOf(attachment));
}

void QXAttachmentFileNames::nameAll(const std::vector<std::shared_ptr<QXAttachmentsModel>>& attachments)
{
    // Grouped by instance in the order each instance first comes, each group in the list's order.
    std::vector<std::pair<const QXAttachmentsModel*, std::vector<Attachment>>> instances;
    for (auto& attachment : attachments) {
        if (!attachment)
            continue;
        auto group = std::find_if(instances.begin(), instances.end(), [&](const auto& entry) {
            return entry.first->formId() == attachment->formId() && entry.first->instanceId() == attachment->instanceId();
        });
        if (group == instances.end())
            group = instances.insert(instances.end(), { attachment.get(), {} });
        group->second.push_back(attachmentOf(*attachment));
    }
    for (auto& [first, group] : instances)
        names(first->formId(), first->instanceId(), group);
}

std::vector<bool> QXAttachmentFileNames::keepNames(const Value& formId, const Value& instanceId, const std::vector<KnownName>& known)
{
    auto file = namesFile(formId, instanceId);
    std::optional<FolderLock> lock;
    auto given = std::make_shared<const InstanceNames>();
    if (file && qx::FileSystem::createDirectories(file->formFolder)) {
        lock.emplace(file->formFolder);
        given = namesAt(file->path);
    }
    InstanceNames names = *given;
    std::vector<bool> kept;
    kept.reserve(known.size());
    bool changed = false;
    for (auto& entry : known) {
        std::string fileId = idText(entry.fileId);
        if (fileId.empty()) {
            kept.push_back(true);
            continue;
        }
        auto holder = names.idOf.find(entry.name);
        if (holder != names.idOf.end()) {
            kept.push_back(holder->second == fileId);
            continue;
        }
        names.give(fileId, entry.name);
        changed = true;
        kept.push_back(true);
    }
    if (changed && lock)
        writeNames(file->path, names);
    return kept;
}

std::optional<std::string> QXAttachmentFileNames::fileIdOf(const Value& formId, const Value& instanceId, const std::string& name)
{
    auto file = namesFile(formId, instanceId);
    if (!file)
        return std::nullopt;
    auto names = namesAt(file->path);
    auto holder = names->idOf.find(name);
    if (holder == names->idOf.end())
        return std::nullopt;
    return holder->second;
}
