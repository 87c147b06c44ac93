#pragma once

#include "attachments/QXFileModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// What the download queue keeps on disk in the session user's position folder: beside each partial
// file under "Temp" a sidecar property list (".download") describing its download, from which it is
// resumed after a restart, and in "FinishPlist" the list of finished files.
//
// Sidecars, and the finished list while files still download, are written without waiting for the
// disk; a worker thread flushes them off the main thread, in the order given. A finished list names
// a file only once the file's move into place is on disk (its folder flushed, once for every file
// that finished there since the list before), and a finished file's sidecar is removed only once a
// finished list naming the file is on disk, so that a loss of power at any point finds each finished
// file either listed in its place or by its sidecar on the next start. A sidecar written again after
// its file finished (the file queued again) is never removed for that earlier finish.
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
    // Ends the worker when `close` did not.
    ~QXDownloadQueueStore();
    QXDownloadQueueStore(const QXDownloadQueueStore&) = delete;
    QXDownloadQueueStore& operator=(const QXDownloadQueueStore&) = delete;

    // The path of a file relative to "Attachments" and "Temp": form id, instance id and the file's name
    // on disk (QXAttachmentFileNames), each one path component; a missing part reads "(null)". The ids
    // come from the server; each stays one path component, so no file of the queue lies outside the
    // position folder.
    static std::string attachmentSubpath(const qx::Value& formId, const qx::Value& instanceId, const qx::Value& localFileName);
    // One level of a file's path from a server text: a missing or empty text reads "(null)", and any
    // other text stays one folder or file name ("/" and a lone "." or ".." are escaped).
    static std::string pathComponent(const qx::Value&);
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
    // The record's download holds every byte at its partial path, not yet flushed (its request left
    // it there). The worker flushes and moves the files handed over a batch at a time: those handed
    // over in one task of the main thread, and those that come while it flushes the batch before,
    // go together. A batch of more than one file is flushed with one flush of the file system in
    // place of one a file; then each file is moved into place, its folder not yet flushed (see
    // fileFinished). On the main thread `moved` is then called with none, or with why the file
    // could not be moved; then its partial file stays, whole, for a resume that asks for no byte. A
    // file found changed at its partial path since it was handed over is not moved: another
    // download has it.
    using MovedBlock = std::function<void(std::optional<std::string> error)>;
    void moveIntoPlace(const Record&, MovedBlock moved);
    // The record's file is in its place, moved there without its folder being flushed: the folder is
    // flushed before a finished list naming the file is written (once for all the files that finished
    // in it since the list before), and the sidecar goes once a finished list written after this is on
    // disk.
    void fileFinished(const Record&);
    // Flushes the folders of the files finished since the last list, then writes the finished list
    // and flushes it, before returning and after all the worker was given; then removes the sidecars
    // waiting for it, except those of the queued records.
    void writeFinishedList(const std::vector<Group>&, const std::vector<Record>& queued);
    // The same on the worker, without waiting, while files still download: it flushes the folders
    // and writes and flushes the list; the sidecars of the files it names (less those of the queued
    // records and those written again since) are removed by the next list written at once, or by
    // `flush` or `removeFinishedList`. A file system that does not reuse the places of files removed
    // in the last half minute (ext4 without a journal) looks at each of them whenever it makes a
    // file, so that removing sidecars while downloads make files cost each new file a look at every
    // sidecar removed before it.
    void writeFinishedListFlushingLater(const std::vector<Group>&, const std::vector<Record>& queued);
    // Removes the list, and the sidecars of the files an earlier list named.
    void removeFinishedList();
    // Why the last finished list handed over could not be written (a full disk, a folder that could
    // not be flushed), none when it was: known once the worker has done it (after `flush`). The
    // sidecars of the files it would have named stay, so that the next start finds them finished.
    std::optional<std::string> finishedListWriteError() const;

    // Hands the sidecars written so far to the worker, waits until it has done all it was given, and
    // removes the sidecars of the files the lists written so far name.
    void flush();
    // Flushes and ends the worker thread; what the store is given afterwards it does at once.
    void close();

    // What writing a finished list does on disk, in this order: the finished files' folders are
    // flushed, the list is written and flushed, and the sidecars of the files it names are removed.
    // Before that, the files whose bytes came are flushed and moved into place, a batch at a time.
    enum class DiskStep { FlushFiles, MoveFile, FlushFolder, WriteList, RemoveSidecar };
    // Called before each step with the folder, list or sidecar it touches; false ends the write
    // there, as a process that died at that point would leave it. Set before the store is used.
    using DiskStepObserver = std::function<bool(DiskStep, const std::string& path)>;
    void setDiskStepObserver(DiskStepObserver observer) { m_diskStepObserver = std::move(observer); }

private:
    struct ListWrite {
        std::string path;
        // Made for this write alone, so that the worker may turn it into text.
        qx::Value list;
        std::vector<std::string> folders;
        std::vector<std::string> sidecars;
    };
    // Runs the task on the worker, or at once once the store is closed.
    void onWorker(std::function<void()>);
    // A file handed to moveIntoPlace, as it was at its partial path then.
    struct ReceivedFile {
        std::string from;
        std::string to;
        uint64_t size { 0 };
        uint64_t device { 0 };
        uint64_t inode { 0 };
        MovedBlock moved;
    };
    // Runs on the worker: flushes and moves the files handed over since the last batch.
    void moveReceivedFiles();
    void flushSidecarsSoon(const std::string& folder);
    void flushSidecars();
    // The sidecars waiting for a finished list, less those of the queued records.
    std::vector<std::string> sidecarsToRemoveNow(const std::vector<Record>& queued);
    // The list's text and what must come before and after it; none without a position folder.
    std::optional<ListWrite> listWrite(const std::vector<Group>&, const std::vector<Record>& queued);
    // Runs on the worker, or on the main thread while the worker is idle. The sidecars of the files
    // the list names are removed at once, or left for `removeListedSidecars`.
    enum class SidecarRemoval { Now, Later };
    void writeListAfterItsFiles(const ListWrite&, SidecarRemoval);
    // Removes the sidecars of files named by lists on disk, unless written again since; on the worker
    // or while it is idle.
    void removeListedSidecars();
    bool diskStep(DiskStep step, const std::string& path) const { return !m_diskStepObserver || m_diskStepObserver(step, path); }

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
    // The folders of the files finished since the last list was handed over.
    std::set<std::string> m_foldersToFlush;
    // The worker's own: folders handed over whose flush failed, flushed again before the next list.
    std::set<std::string> m_foldersNotFlushed;
    DiskStepObserver m_diskStepObserver;
    // The sidecars handed to the worker for removal. The worker removes one only while it is still
    // here, under the lock; writing a sidecar takes it out first.
    std::mutex m_removalLock;
    std::unordered_set<std::string> m_removalsHandedOver;
    // Written by the worker, read on the main thread.
    mutable std::mutex m_listWriteErrorLock;
    std::optional<std::string> m_listWriteError;
    // The files handed to moveIntoPlace and not yet taken by the worker, and whether a task of the
    // main thread or of the worker will take them.
    std::mutex m_receivedLock;
    std::vector<ReceivedFile> m_received;
    bool m_receivedTaken { true };
    // The worker's own: sidecars of files that a list on disk names, left to be removed later.
    std::vector<std::string> m_listedSidecars;
    class DiskWorker;
    std::unique_ptr<DiskWorker> m_diskWorker;
};
