#include "attachments/QXDownloadQueueStore.h"

#include "attachments/QXAttachmentFileNames.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXFilesManager.h"
#include "foundation/QXSessionFolders.h"
#include "platform/base/Date.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/base/PropertyList.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using qx::Value;

namespace {

std::string text(const Value& value)
{
    return QXFileModel::text(value);
}

// A folder of its own, not a link to one elsewhere: the queue reads and deletes files only there.
bool isRealFolder(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void removeQuietly(const std::string& path)
{
    if (!path.empty() && qx::FileSystem::exists(path))
        qx::FileSystem::remove(path);
}

// The partial file's path of a sidecar's.
std::string tempPathOf(const std::string& sidecar)
{
    return sidecar.substr(0, sidecar.size() - std::string_view(QXDownloadQueueStore::sidecarExtension).size() - 1);
}

// The reason a finished list could not be written, logged: the files it would name keep their
// sidecars, so that the next start finds them finished.
std::string finishedListNotWritten(const std::string& error)
{
    std::string reason = "the list of finished files could not be written: " + (error.empty() ? std::string("it could not be made") : error);
    qx::Log::error("The download queue: " + reason);
    return reason;
}

// A record's dictionary as a property list carries it: a server's text with a control character (a
// name holding an escape sequence) is kept with each such character as U+FFFD, so that one name
// never keeps its sidecar, or the whole finished list, from being written.
Value carriableDictionary(const QXFileModel& record)
{
    Value carried = Value::dictionary();
    Value dictionary = record.dictionary();
    for (auto& [key, value] : dictionary.entries())
        carried.set(key, value.isString() ? Value(qx::PropertyList::carriableText(value.asString())) : value);
    return carried;
}

// The finished list as written to disk: every record of every group, newest group first.
Value finishedListValue(const std::vector<QXDownloadQueueStore::Group>& groups)
{
    Value list = Value::array();
    for (auto& group : groups) {
        for (auto& record : group) {
            if (record)
                list.append(carriableDictionary(*record));
        }
    }
    return list;
}

} // namespace

class QXDownloadQueueStore::DiskWorker {
public:
    DiskWorker()
        : m_thread([this] { run(); })
    {
    }
    ~DiskWorker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void post(std::function<void()> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_all();
    }
    // Waits until every task posted so far has run.
    void drain()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_tasks.empty() && !m_busy; });
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty())
                return;
            auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            m_busy = true;
            lock.unlock();
            task();
            lock.lock();
            m_busy = false;
            m_wake.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_busy { false };
    bool m_stopping { false };
    std::thread m_thread;
};

QXDownloadQueueStore::QXDownloadQueueStore()
    : m_diskWorker(std::make_unique<DiskWorker>())
{
}

QXDownloadQueueStore::~QXDownloadQueueStore()
{
    close();
}

void QXDownloadQueueStore::close()
{
    if (!m_diskWorker)
        return;
    flush();
    m_diskWorker = nullptr;
}

void QXDownloadQueueStore::onWorker(std::function<void()> task)
{
    if (m_diskWorker)
        m_diskWorker->post(std::move(task));
    else
        task();
}

std::string QXDownloadQueueStore::pathComponent(const Value& value)
{
    std::string part = value.isString() ? value.asString() : value.isNumber() ? value.stringValue() : std::string();
    if (part.empty())
        return "(null)";
    return QXFilesManager::safePathComponent(part);
}

std::string QXDownloadQueueStore::attachmentSubpath(const Value& formId, const Value& instanceId, const Value& localFileName)
{
    return pathComponent(formId) + "/" + pathComponent(instanceId) + "/" + pathComponent(localFileName);
}

std::string QXDownloadQueueStore::sidecarPath(const std::string& tempPath)
{
    return tempPath + "." + sidecarExtension;
}

void QXDownloadQueueStore::flush()
{
    onWorker([this] { moveReceivedFiles(); });
    flushSidecars();
    if (m_diskWorker)
        m_diskWorker->drain();
    removeListedSidecars();
}

std::vector<std::string> QXDownloadQueueStore::sidecarPaths() const
{
    std::vector<std::string> sidecars;
    auto temp = QXSessionFolders::positionSubfolder(tempFolderName);
    if (!temp)
        return sidecars;
    for (auto& form : qx::FileSystem::contentsOfDirectory(*temp)) {
        std::string formFolder = qx::FileSystem::join(*temp, form);
        if (!isRealFolder(formFolder)) {
            if (qx::FileSystem::isDirectory(formFolder))
                qx::Log::warning("The download queue does not read the linked folder " + formFolder);
            continue;
        }
        for (auto& instance : qx::FileSystem::contentsOfDirectory(formFolder)) {
            std::string instanceFolder = qx::FileSystem::join(formFolder, instance);
            if (!isRealFolder(instanceFolder)) {
                if (qx::FileSystem::isDirectory(instanceFolder))
                    qx::Log::warning("The download queue does not read the linked folder " + instanceFolder);
                continue;
            }
            for (auto& name : qx::FileSystem::contentsOfDirectory(instanceFolder)) {
                std::string path = qx::FileSystem::join(instanceFolder, name);
                if (qx::FileSystem::pathExtension(name) == sidecarExtension && !qx::FileSystem::isDirectory(path))
                    sidecars.push_back(std::move(path));
            }
        }
    }
    return sidecars;
}

QXDownloadQueueStore::Record QXDownloadQueueStore::readSidecar(const std::string& path) const
{
    // What lies behind a linked folder is not the queue's to read, set aside or delete.
    if (qx::FileSystem::hasLinkedFolder(path)) {
        qx::Log::warning("The download sidecar " + path + " lies in a linked folder and is not read");
        return nullptr;
    }
    auto record = std::make_shared<QXFileModel>();
    std::string error;
    Value dictionary = qx::PropertyList::readFile(path, &error, maximumSidecarBytes);
    // The paths are where the sidecar lies, not what it says: the file may come from an earlier
    // Documents folder, or be damaged, and the queue writes and deletes files at these paths.
    std::string tempPath = tempPathOf(path);
    if (dictionary.isDictionary())
        record->initWithDicData(dictionary);
    else if (error.empty())
        error = "it is not a dictionary";
    // A record without an address could never run again; it would block its file for good.
    if (error.empty() && text(record->fileURL()).empty())
        error = "it names no address";
    if (!error.empty()) {
        qx::FileSystem::setAside(path, "the download sidecar cannot be used: " + error);
        removeQuietly(tempPath);
        return nullptr;
    }
    // The file's name on disk is where the sidecar lies. It is the attachment's own unless another
    // attachment holds it (an earlier version kept two files of one name at one place): then this
    // download would end in the other's file, and starts afresh under a name of its own.
    std::string name = qx::FileSystem::lastPathComponent(tempPath);
    std::string instanceFolder = qx::FileSystem::deletingLastPathComponent(tempPath);
    Value instance(qx::FileSystem::lastPathComponent(instanceFolder));
    Value form(qx::FileSystem::lastPathComponent(qx::FileSystem::deletingLastPathComponent(instanceFolder)));
    if (!QXAttachmentFileNames::keepNames(form, instance, { { record->remoteFileName(), name } }).front()) {
        qx::FileSystem::setAside(path, "the download sidecar names a file of another attachment");
        removeQuietly(tempPath);
        return nullptr;
    }
    record->setLocalFileName(Value(name));
    record->setDownloadState(DownloadState::Paused);
    record->setError(false);
    record->setTempPath(Value(tempPath));
    // A sidecar outside the current position's Temp folder (read while no one is logged on) gives
    // its file no place at all.
    record->setTargetPath(Value());
    if (auto temp = QXSessionFolders::positionSubfolder(tempFolderName); temp && tempPath.rfind(*temp + "/", 0) == 0) {
        if (auto attachments = QXSessionFolders::positionSubfolder(attachmentsFolderName))
            record->setTargetPath(Value(qx::FileSystem::join(*attachments, tempPath.substr(temp->size() + 1))));
    }
    if (!QXCommonUtil::checkNotNull(record->fileName()))
        record->setFileName(Value(qx::FileSystem::lastPathComponent(tempPath)));
    record->setFileReceivedSize(Value(std::to_string(qx::FileSystem::fileSize(tempPath).value_or(0))));
    return record;
}

void QXDownloadQueueStore::writeSidecar(const Record& record)
{
    std::string tempPath = text(record->tempPath());
    if (tempPath.empty())
        return;
    std::string path = sidecarPath(tempPath);
    // The file is queued again: the sidecar written now is its own, not the finished one's. Taken
    // out under the lock, so that the worker either removed the old sidecar before this write or
    // leaves the new one.
    std::erase(m_sidecarsToRemove, path);
    {
        std::lock_guard lock(m_removalLock);
        m_removalsHandedOver.erase(path);
    }
    // What a sidecar is read back for is the address, the length, the name and the ids (the state,
    // the flags and the received size are set afresh on reading). A sidecar this store wrote with
    // the same address and length and that is still there is not written again: every write waits
    // for the disk.
    auto written = m_writtenSidecars.find(record.get());
    if (written != m_writtenSidecars.end() && written->second.record.lock() == record && written->second.fileURL == record->fileURL()
        && written->second.fileLength == record->fileLength() && written->second.path == path && qx::FileSystem::regularFileSize(path))
        return;
    if (m_writtenSidecars.size() > m_writtenSidecarsPruneAt) {
        std::erase_if(m_writtenSidecars, [](const auto& entry) { return entry.second.record.expired(); });
        m_writtenSidecarsPruneAt = 2 * m_writtenSidecars.size() + 64;
    }
    // Written without waiting for the disk; the sidecars a task writes reach it together, in one
    // flush after the task.
    auto xml = qx::PropertyList::toXML(carriableDictionary(*record));
    if (xml && qx::FileSystem::writeAtomically(path, *xml, nullptr, qx::FileSystem::Flush::Later)) {
        m_writtenSidecars[record.get()] = { record, record->fileURL(), record->fileLength(), path };
        flushSidecarsSoon(qx::FileSystem::deletingLastPathComponent(path));
    } else
        m_writtenSidecars.erase(record.get());
}

void QXDownloadQueueStore::flushSidecarsSoon(const std::string& folder)
{
    if (std::exchange(m_sidecarFlushFolder, folder).empty())
        qx::RunLoop::main().post(qx::weakLambda(this, [](QXDownloadQueueStore& self) { self.flushSidecars(); }));
}

void QXDownloadQueueStore::flushSidecars()
{
    // The main thread goes on with the next file while the worker waits for the disk.
    if (auto folder = std::exchange(m_sidecarFlushFolder, {}); !folder.empty())
        onWorker([folder] { qx::FileSystem::flushFileSystemOf(folder); });
}

QXDownloadQueueStore::FinishedList QXDownloadQueueStore::readFinishedList() const
{
    FinishedList result;
    auto folder = QXSessionFolders::positionFolder();
    if (!folder)
        return result;
    std::string path = qx::FileSystem::join(*folder, finishedListFileName);
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return result;
    std::string error;
    Value list = qx::PropertyList::readFile(path, &error, maximumFinishedListBytes);
    if (!list.isArray()) {
        // The files are still on disk: the list is made again from them and kept.
        qx::FileSystem::setAside(path, "the finished list cannot be read: " + (error.empty() ? std::string("it is not a list") : error));
        result.groups = finishedListFromDisk();
        result.mustWrite = true;
        return result;
    }
    auto attachments = QXSessionFolders::positionSubfolder(attachmentsFolderName);
    auto temp = QXSessionFolders::positionSubfolder(tempFolderName);
    std::vector<Record> records;
    bool entriesLeftOut = false;
    for (auto& item : list.items()) {
        if (!item.isDictionary()) {
            entriesLeftOut = true;
            continue;
        }
        auto record = std::make_shared<QXFileModel>();
        record->initWithDicData(item);
        // A record that an earlier version wrote has its file under its name as one path component.
        record->setLocalFileName(Value(pathComponent(record->nameOnDisk())));
        records.push_back(std::move(record));
    }
    // Each file's name is its attachment's: kept for it where no other attachment holds the name. A
    // record whose file is another attachment's (an earlier version listed two files of one name at
    // one place, which holds one of them) is left out, so that deleting it never deletes the other's.
    std::vector<bool> kept(records.size(), true);
    for (size_t start = 0; start < records.size();) {
        size_t end = start;
        std::vector<QXAttachmentFileNames::KnownName> known;
        while (end < records.size() && records[end]->formId() == records[start]->formId() && records[end]->instanceId() == records[start]->instanceId()) {
            known.push_back({ records[end]->remoteFileName(), text(records[end]->localFileName()) });
            ++end;
        }
        auto keeps = QXAttachmentFileNames::keepNames(Value(pathComponent(records[start]->formId())), Value(pathComponent(records[start]->instanceId())), known);
        std::copy(keeps.begin(), keeps.end(), kept.begin() + static_cast<std::ptrdiff_t>(start));
        start = end;
    }
    Record previous;
    for (size_t index = 0; index < records.size(); ++index) {
        auto& record = records[index];
        if (!kept[index]) {
            qx::Log::warning("The finished list names " + text(record->localFileName()) + " for two attachments; the file is the first's");
            result.mustWrite = true;
            continue;
        }
        // Both paths are where its ids and name put it in this position folder, whatever paths the
        // list names: deleting the record deletes that file and no other.
        std::string subpath = attachmentSubpath(record->formId(), record->instanceId(), record->localFileName());
        record->setTargetPath(attachments ? Value(qx::FileSystem::join(*attachments, subpath)) : Value());
        record->setTempPath(temp ? Value(qx::FileSystem::join(*temp, subpath)) : Value());
        bool joins = previous && record->instanceId().isString() && previous->instanceId().isString()
            && record->instanceId().asString() == previous->instanceId().asString() && !record->instanceId().asString().empty();
        if (joins)
            result.groups.back().push_back(record);
        else
            result.groups.push_back({ record });
        previous = record;
    }
    if (entriesLeftOut) {
        // The records that read stay; the list is written again without the others, so that the
        // next start reads it whole.
        qx::FileSystem::setAside(path, "entries of the finished list are not records; they are left out");
        result.mustWrite = true;
    }
    return result;
}

std::vector<QXDownloadQueueStore::Group> QXDownloadQueueStore::finishedListFromDisk() const
{
    std::vector<Group> groups;
    auto attachments = QXSessionFolders::positionSubfolder(attachmentsFolderName);
    auto temp = QXSessionFolders::positionSubfolder(tempFolderName);
    if (!attachments)
        return groups;
    struct Found {
        Record record;
        double modified;
    };
    std::vector<Found> found;
    for (auto& form : qx::FileSystem::contentsOfDirectory(*attachments)) {
        std::string formFolder = qx::FileSystem::join(*attachments, form);
        if (!isRealFolder(formFolder))
            continue;
        for (auto& instance : qx::FileSystem::contentsOfDirectory(formFolder)) {
            std::string instanceFolder = qx::FileSystem::join(formFolder, instance);
            if (!isRealFolder(instanceFolder))
                continue;
            for (auto& name : qx::FileSystem::contentsOfDirectory(instanceFolder)) {
                std::string file = qx::FileSystem::join(instanceFolder, name);
                // Scaled copies of pictures ("@<w>w<name>") and files being written are no downloads.
                if (name.starts_with("@") || name.starts_with(".") || name.ends_with(".moving"))
                    continue;
                auto size = qx::FileSystem::regularFileSize(file);
                if (!size)
                    continue;
                auto record = std::make_shared<QXFileModel>();
                record->setFormId(Value(form));
                record->setInstanceId(Value(instance));
                // The attachment the file was named for, where its name was kept.
                if (auto fileId = QXAttachmentFileNames::fileIdOf(Value(form), Value(instance), name))
                    record->setRemoteFileName(Value(*fileId));
                record->setFileName(Value(name));
                record->setLocalFileName(Value(name));
                record->setFileLength(Value(std::to_string(*size)));
                record->setFileReceivedSize(Value(std::to_string(*size)));
                double modified = qx::FileSystem::modificationDate(file).value_or(0);
                record->setTime(Value(qx::Date(modified).format(timeFormat, qx::Date::deviceTimeZone())));
                record->setTargetPath(Value(file));
                if (temp)
                    record->setTempPath(Value(qx::FileSystem::join(*temp, form + "/" + instance + "/" + name)));
                found.push_back({ record, modified });
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.modified > b.modified; });
    for (auto& entry : found) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& group) { return group.front()->instanceId() == entry.record->instanceId(); });
        if (group != groups.end())
            group->push_back(entry.record);
        else
            groups.push_back({ entry.record });
    }
    return groups;
}

void QXDownloadQueueStore::moveIntoPlace(const Record& record, MovedBlock moved)
{
    ReceivedFile file { text(record->tempPath()), text(record->targetPath()), 0, 0, 0, std::move(moved) };
    struct stat info;
    if (file.from.empty() || file.to.empty() || ::lstat(file.from.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::string error = "its downloaded file " + file.from + " is not there";
        qx::RunLoop::main().post([moved = std::move(file.moved), error] { moved(error); });
        return;
    }
    file.size = static_cast<uint64_t>(info.st_size);
    file.device = static_cast<uint64_t>(info.st_dev);
    file.inode = static_cast<uint64_t>(info.st_ino);
    bool handOver = false;
    {
        std::lock_guard lock(m_receivedLock);
        m_received.push_back(std::move(file));
        handOver = std::exchange(m_receivedTaken, false);
    }
    // Handed to the worker after this task, so that the files this task finishes go together; the
    // worker takes with them those that came while it flushed the batch before.
    if (handOver) {
        qx::RunLoop::main().post(qx::weakLambda(this, [](QXDownloadQueueStore& self) { self.onWorker([&self] { self.moveReceivedFiles(); }); }));
    }
}

void QXDownloadQueueStore::moveReceivedFiles()
{
    std::vector<ReceivedFile> batch;
    {
        std::lock_guard lock(m_receivedLock);
        batch = std::exchange(m_received, {});
        m_receivedTaken = true;
    }
    if (batch.empty())
        return;
    // A finished file never lies in its place without its bytes on disk. A flush of each file waits
    // for the disk once a file (its bytes, its entry, its folder and the disk's cache); one flush
    // of the file system carries a batch's bytes there at once, but also every other program's,
    // which a single file need not wait for.
    std::string folder = qx::FileSystem::deletingLastPathComponent(batch.front().from);
    if (!diskStep(DiskStep::FlushFiles, folder))
        return;
    std::vector<bool> flushed(batch.size(), true);
    if (batch.size() == 1 || !qx::FileSystem::flushFileSystemOf(folder)) {
        for (size_t i = 0; i < batch.size(); ++i)
            flushed[i] = qx::FileSystem::flushFile(batch[i].from);
    }
    std::vector<std::optional<std::string>> errors;
    for (size_t i = 0; i < batch.size(); ++i) {
        auto& file = batch[i];
        struct stat info;
        std::optional<std::string> error;
        if (!flushed[i])
            error = "its bytes could not be flushed to the disk";
        else if (::lstat(file.from.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) != file.size
            || static_cast<uint64_t>(info.st_dev) != file.device || static_cast<uint64_t>(info.st_ino) != file.inode)
            error = "its downloaded file " + file.from + " changed before it was moved into place";
        else {
            std::string problem;
            if (!qx::FileSystem::createDirectories(qx::FileSystem::deletingLastPathComponent(file.to), &problem))
                error = problem;
            else if (!diskStep(DiskStep::MoveFile, file.to))
                return;
            else if (::rename(file.from.c_str(), file.to.c_str()) != 0)
                error = "it could not be moved to " + file.to + ": " + std::strerror(errno);
        }
        errors.push_back(std::move(error));
    }
    qx::RunLoop::main().post([batch = std::move(batch), errors = std::move(errors)] {
        for (size_t i = 0; i < batch.size(); ++i)
            batch[i].moved(errors[i]);
    });
}

void QXDownloadQueueStore::fileFinished(const Record& record)
{
    if (std::string target = text(record->targetPath()); !target.empty())
        m_foldersToFlush.insert(qx::FileSystem::deletingLastPathComponent(target));
    if (std::string tempPath = text(record->tempPath()); !tempPath.empty())
        m_sidecarsToRemove.push_back(sidecarPath(tempPath));
}

std::vector<std::string> QXDownloadQueueStore::sidecarsToRemoveNow(const std::vector<Record>& queued)
{
    // A file asked for again since it finished has a sidecar of its own download at that path.
    std::unordered_set<std::string> kept;
    for (auto& record : queued)
        kept.insert(sidecarPath(text(record->tempPath())));
    std::vector<std::string> sidecars;
    for (auto& sidecar : std::exchange(m_sidecarsToRemove, {})) {
        if (!kept.contains(sidecar))
            sidecars.push_back(std::move(sidecar));
    }
    return sidecars;
}

std::optional<QXDownloadQueueStore::ListWrite> QXDownloadQueueStore::listWrite(const std::vector<Group>& groups, const std::vector<Record>& queued)
{
    auto folder = QXSessionFolders::positionFolder();
    if (!folder)
        return std::nullopt;
    ListWrite write { qx::FileSystem::join(*folder, finishedListFileName), finishedListValue(groups),
        { m_foldersToFlush.begin(), m_foldersToFlush.end() }, sidecarsToRemoveNow(queued) };
    m_foldersToFlush.clear();
    std::lock_guard lock(m_removalLock);
    m_removalsHandedOver.insert(write.sidecars.begin(), write.sidecars.end());
    return write;
}

void QXDownloadQueueStore::writeListAfterItsFiles(const ListWrite& write, SidecarRemoval removal)
{
    // The list never names a file whose move into place a loss of power could still undo. A folder
    // whose flush failed is flushed again before the next list, which waits for it; a folder gone
    // since holds no file to name.
    m_foldersNotFlushed.insert(write.folders.begin(), write.folders.end());
    for (auto folder = m_foldersNotFlushed.begin(); folder != m_foldersNotFlushed.end();) {
        if (!diskStep(DiskStep::FlushFolder, *folder))
            return;
        if (qx::FileSystem::flushFolder(*folder) || !qx::FileSystem::isDirectory(*folder))
            folder = m_foldersNotFlushed.erase(folder);
        else {
            qx::Log::warning("The finished list waits: the folder " + *folder + " could not be flushed");
            ++folder;
        }
    }
    auto failed = [this](const std::string& reason) {
        std::lock_guard lock(m_listWriteErrorLock);
        m_listWriteError = finishedListNotWritten(reason);
    };
    // Until the list is on disk a loss of power can leave the old list (or an empty one, which is
    // rebuilt from the files), and the sidecars of the files it names are still there, so that those
    // files are found finished on the next start.
    if (!m_foldersNotFlushed.empty()) {
        failed("the folder " + *m_foldersNotFlushed.begin() + " could not be flushed");
        return;
    }
    std::string error;
    if (!diskStep(DiskStep::WriteList, write.path))
        return;
    if (!qx::PropertyList::writeFile(write.path, write.list, &error)) {
        failed(error);
        return;
    }
    {
        std::lock_guard lock(m_listWriteErrorLock);
        m_listWriteError.reset();
    }
    m_listedSidecars.insert(m_listedSidecars.end(), write.sidecars.begin(), write.sidecars.end());
    if (removal == SidecarRemoval::Now)
        removeListedSidecars();
}

void QXDownloadQueueStore::removeListedSidecars()
{
    // A sidecar left by a failed removal names a file found finished on the next start; one written
    // again since it was handed over is the file's new download and stays.
    std::lock_guard lock(m_removalLock);
    for (auto& sidecar : std::exchange(m_listedSidecars, {})) {
        if (!m_removalsHandedOver.erase(sidecar))
            continue;
        if (!diskStep(DiskStep::RemoveSidecar, sidecar))
            return;
        ::unlink(sidecar.c_str());
    }
}

void QXDownloadQueueStore::writeFinishedList(const std::vector<Group>& groups, const std::vector<Record>& queued)
{
    // Written and flushed before it returns, after every flush and removal handed to the worker.
    if (m_diskWorker)
        m_diskWorker->drain();
    if (auto write = listWrite(groups, queued))
        writeListAfterItsFiles(*write, SidecarRemoval::Now);
}

void QXDownloadQueueStore::writeFinishedListFlushingLater(const std::vector<Group>& groups, const std::vector<Record>& queued)
{
    // The main thread goes on with the next file while the worker waits for the disk.
    if (auto write = listWrite(groups, queued))
        onWorker([this, write = std::move(*write)] { writeListAfterItsFiles(write, SidecarRemoval::Later); });
}

void QXDownloadQueueStore::removeFinishedList()
{
    // A list the worker still holds would bring the removed one back.
    if (m_diskWorker)
        m_diskWorker->drain();
    removeListedSidecars();
    if (auto folder = QXSessionFolders::positionFolder())
        removeQuietly(qx::FileSystem::join(*folder, finishedListFileName));
}

std::optional<std::string> QXDownloadQueueStore::finishedListWriteError() const
{
    std::lock_guard lock(m_listWriteErrorLock);
    return m_listWriteError;
}
