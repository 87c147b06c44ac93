#pragma once

#include "attachments/QXFileModel.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// What the download queue keeps on disk in the session user's position folder: beside each partial
// file under "Temp" a sidecar property list (".download") describing its download, from which it is
// resumed after a restart, and in "FinishPlist" the list of finished files.
//
// Sidecars, and the finished list while files still download, are written without waiting for the
// disk; a worker thread flushes them off the main thread, in the order given. A finished file's
// sidecar is removed only once a finished list naming the file is on disk, so that a loss of power
// in between finds the file finished on the next start. A sidecar written again after its file
// finished (the file queued again) is never removed for that earlier finish.
//
// Used on the main thread; the worker touches only the files handed to it.
class QXDownloadQueueStore : public std::enable_shared_from_this<QXDownloadQueueStore> {
public:
    using Record = std::shared_ptr<QXFileModel>;
    // A group of the finished list: the records of one instance, newest first. A null entry (the
    // download manager's marker) is passed over.
    using Group = std::vector<Record>;

    static constexpr const char* finishedListFileName = "FinishPlist";
    static constexpr const char* attachmentsFolderName = "Attachments";
    static constexpr const char* tempFolderName = "Temp";
    static constexpr const char* sidecarExtension = "download";
    static constexpr const char* timeFormat = "yyyy-MM-dd HH:mm:ss";
    // The largest sidecar and finished list read back; a larger one is damaged and set aside.
    static constexpr uint64_t maximumSidecarBytes = 64 * 1024;
    static constexpr uint64_t maximumFinishedListBytes = 8u << 20;

    QXDownloadQueueStore();
    // Flushes the sidecars not yet flushed and waits for the worker.
    ~QXDownloadQueueStore();
    QXDownloadQueueStore(const QXDownloadQueueStore&) = delete;
    QXDownloadQueueStore& operator=(const QXDownloadQueueStore&) = delete;

    // The path of a file relative to "Attachments" and "Temp": form id, instance id and file name, each
    // one path component; a missing part reads "(null)". The ids and names come from the server; each
    // stays one path component, so no file of the queue lies outside the position folder.
    static std::string attachmentSubpath(const qx::Value& formId, const qx::Value& instanceId, const qx::Value& fileName);
    static std::string sidecarPath(const std::string& tempPath);

    // The sidecars in Temp/<form>/<instance>/ of the position folder. Linked folders are not read.
    std::vector<std::string> sidecarPaths() const;
    // The paused record a sidecar describes, its partial and finished paths where the sidecar lies
    // (not what it says), its received size the partial file's. None when it lies in a linked folder,
    // or cannot be used (damaged, too large, not a dictionary, no address): then it is set aside and
    // its partial file removed.
    Record readSidecar(const std::string& path) const;
    // Writes the record's sidecar beside its partial file, unless this store wrote it with the same
    // address and length and it is still there. The sidecars written in one task of the main thread
    // reach the disk together, flushed by the worker after that task; one lost to a power cut only
    // leaves its file to be asked for again. A removal of this sidecar waiting for a finished list
    // (its file finished before) is called off.
    void writeSidecar(const Record&);

    // The finished list from disk, grouped by runs of one instance, each record's paths where its ids
    // and name put it. An unreadable list is set aside and rebuilt from the files; one with entries
    // that are not records is set aside and keeps the others. Either way it should be written again.
    struct FinishedList {
        std::vector<Group> groups;
        bool mustWrite { false };
    };
    FinishedList readFinishedList() const;
    // The finished list as the files in Attachments make it, newest first by modification time
    // (pictures' scaled copies and files being moved left out).
    std::vector<Group> finishedListFromDisk() const;
    // The record's file finished: its sidecar goes once a finished list written after this is on disk.
    void removeSidecarWhenListed(const Record&);
    // Writes the finished list and flushes it before returning, after all the worker was given; then
    // removes the sidecars waiting for it, except those of the queued records.
    void writeFinishedList(const std::vector<Group>&, const std::vector<Record>& queued);
    // Writes the finished list without waiting for the disk; the worker flushes it and then removes
    // the sidecars waiting for it, except those of the queued records and those written again since.
    void writeFinishedListFlushingLater(const std::vector<Group>&, const std::vector<Record>& queued);
    void removeFinishedList();

    // Hands the sidecars written so far to the worker, and waits until it has done all it was given.
    void flush();

private:
    void flushSidecarsSoon(const std::string& folder);
    void flushSidecars();
    // The sidecars waiting for a finished list, less those of the queued records.
    std::vector<std::string> sidecarsToRemoveNow(const std::vector<Record>& queued);

    // What each record's sidecar was last written with.
    struct WrittenSidecar {
        std::weak_ptr<QXFileModel> record;
        qx::Value fileURL;
        qx::Value fileLength;
        std::string path;
    };
    std::unordered_map<const QXFileModel*, WrittenSidecar> m_writtenSidecars;
    size_t m_writtenSidecarsPruneAt { 64 };
    // The folder of sidecars written without waiting for the disk, flushed after the current task.
    std::string m_sidecarFlushFolder;
    // Sidecars of finished files, removed once a finished list written after their finish is on disk.
    std::vector<std::string> m_sidecarsToRemove;
    // The sidecars handed to the worker for removal. The worker removes one only while it is still
    // here, under the lock; writing a sidecar takes it out first.
    std::mutex m_removalLock;
    std::unordered_set<std::string> m_removalsHandedOver;
    class DiskWorker;
    std::unique_ptr<DiskWorker> m_diskWorker;
};
