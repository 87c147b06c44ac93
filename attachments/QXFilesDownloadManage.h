#pragma once

#include "attachments/QXDownloadQueueStore.h"
#include "attachments/QXFileModel.h"
#include "attachments/QXFilesDownloadDelegate.h"
#include "net/QXOutcome.h"
#include "platform/base/Value.h"
#include "platform/net/HTTPRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QXAttachmentsModel;

// The one download queue of the process. It keeps the unfinished downloads as records in a queue
// (newest first), gives each record one resumable file request, lets at most maxCount of them run,
// moves each finished file into a list grouped by form instance, and tells its delegate (the
// download manager screen) of every change.
//
// Files lie in the session user's position folder: the finished file under
// "Attachments/<formId>/<instanceId>/<name>", the partial file at the same place under "Temp", where
// the name is the attachment's own on disk (QXAttachmentFileNames): two attachments of one name are
// two files, and a name too long for the file system is shortened.
// The sidecars beside the partial files and the finished list are kept by the queue's
// QXDownloadQueueStore.
//
// Everything runs on the main thread; only the creation of the shared queue takes a lock.
class QXFilesDownloadManage : public std::enable_shared_from_this<QXFilesDownloadManage> {
public:
    using Request = qx::HTTPRequest::Pointer;
    using Record = std::shared_ptr<QXFileModel>;
    // A group of the finished list: the records of one instance, newest first. The download manager
    // may put a null marker entry into a group; every operation here passes over it.
    using Group = std::vector<Record>;
    using FinishedBlock = std::function<void()>;

    static constexpr const char* finishedListFileName = QXDownloadQueueStore::finishedListFileName;
    static constexpr const char* attachmentsFolderName = QXDownloadQueueStore::attachmentsFolderName;
    static constexpr const char* tempFolderName = QXDownloadQueueStore::tempFolderName;
    static constexpr const char* sidecarExtension = QXDownloadQueueStore::sidecarExtension;
    static constexpr const char* fileKey = "File";
    static constexpr const char* timeFormat = QXDownloadQueueStore::timeFormat;
    static constexpr double requestTimeOutSeconds = 30;
    static constexpr int requestRetriesOnTimeout = 2;
    static constexpr int64_t defaultMaxCount = 1;
    // How long a finished file may wait for the finished list to be written while others download.
    static constexpr double finishedListSaveInterval = 1.0;
    // While others download, a list of more than this many files for each file finished since it was
    // last written waits for more files to finish, so that writing the whole list costs a finished
    // file about this many entries however long the run takes (its sidecar finds it until then).
    static constexpr int64_t finishedListEntriesPerFile = 8;
    static constexpr uint64_t maximumSidecarBytes = QXDownloadQueueStore::maximumSidecarBytes;
    static constexpr uint64_t maximumFinishedListBytes = QXDownloadQueueStore::maximumFinishedListBytes;

    QXFilesDownloadManage();
    ~QXFilesDownloadManage();
    QXFilesDownloadManage(const QXFilesDownloadManage&) = delete;
    QXFilesDownloadManage& operator=(const QXFilesDownloadManage&) = delete;

    // Created on first use: the limit from the user's settings, then both lists from disk.
    static std::shared_ptr<QXFilesDownloadManage> sharedFilesDownloadManage();
    // Whether the shared queue has been created.
    static bool isExitDownloadManager();
    // Drops the shared queue after closing it (below): at log-out, in tests that change user, and
    // in every program before `main` returns, so that no work is left for the end of the process.
    // Gives why the finished list could not be written the last time, none when it was.
    static std::optional<std::string> resetShared();

    // The queue's last work: its requests are cancelled without a word, a finished list waiting to be
    // written is written, and the store's disk work is done and its thread ended.
    void close();
    // Why the finished list could not be written the last time it was (a full disk), none when it was.
    // The queue goes on: the sidecars of the files it would have named stay, so that the next start
    // finds them finished.
    std::optional<std::string> finishedListWriteError() const { return m_store->finishedListWriteError(); }

    // The path of a record's file relative to "Attachments" and "Temp": form id, instance id and the
    // file's name on disk, each one path component; a missing part reads "(null)".
    static std::string attachmentSubpath(const qx::Value& formId, const qx::Value& instanceId, const qx::Value& localFileName)
    {
        return QXDownloadQueueStore::attachmentSubpath(formId, instanceId, localFileName);
    }
    // The path of an attachment's file relative to "Attachments" and "Temp", under the name of its own
    // that QXAttachmentFileNames gives it.
    static std::string attachmentSubpath(const QXAttachmentsModel&);
    // The absolute paths in the current position folder; none without one. Folders are created.
    static std::optional<std::string> attachmentTargetPath(const QXAttachmentsModel&);
    static std::optional<std::string> attachmentTempPath(const QXAttachmentsModel&);
    // Downloaded: a file lies at the finished path. Queued: a sidecar lies beside the partial path.
    static bool isDownloaded(const QXAttachmentsModel&);
    static bool isQueued(const QXAttachmentsModel&);
    // How the question for an attachment's address ended when it named none and the file was
    // therefore never queued (the request failed or its answer could not be read); none once the
    // server was asked for it and answered.
    std::optional<QXOutcome> addressFailure(const QXAttachmentsModel&) const;

    // Scheduling and requests.
    bool isExitDownloadingTask() const;
    int64_t maxCount() const { return m_maxCount; }
    void setMaxCount(int64_t);
    void startLoad();
    void beginRequest(const Record&, bool isBeginDown);
    void resumeRequest(const Request&);
    void stopRequest(const Request&);
    void deleteRequest(const Request&);
    void downloadAllTempFiles();
    void stopAllTempFiles();
    void resumeAllDownloadingRquests();
    void stopAllDownloadingRequest();
    void clearAllRquests();

    // The queue and finished list on disk. A sidecar or finished list that cannot be read (damaged,
    // too large, too deep, a link) is set aside with a timestamp: the download a sidecar describes
    // starts afresh when the file is asked for again (a finished file found at its place joins the
    // finished list), and the finished list is rebuilt from the files in Attachments.
    void loadTempFiles();
    // The paused record of a sidecar; none when the sidecar was unreadable or names no address (it
    // is set aside and the partial file removed).
    Record getTempfile(const std::string& sidecarPath) const;
    static void sortByTime(std::vector<Record>&);
    void saveDownloadFile(const Record&) const;
    void loadFinishedFiles();
    void saveFinishedFile();
    // The finished list as the files in Attachments make it, newest first by modification time
    // (pictures' scaled copies left out).
    std::vector<Group> finishedListFromDisk() const;
    void deleteFinishFile(const Record&);
    void deleteFinishedFileWithAttachmentModel(const QXAttachmentsModel&);
    void deleteFileWhileAttachmentDeleted(const QXAttachmentsModel&);
    void clearAllFinished();

    // Adding files.
    void oneTaskWithModel(const std::shared_ptr<QXAttachmentsModel>&, FinishedBlock finishedBlock);
    void batchTaskWithArray(const std::vector<std::shared_ptr<QXAttachmentsModel>>&);
    std::vector<std::shared_ptr<QXAttachmentsModel>> getBatchWithArray(const std::vector<std::shared_ptr<QXAttachmentsModel>>&);
    void downloadFileWithAttachment(const std::shared_ptr<QXAttachmentsModel>&);
    void didReceiveRedirectResponseHeaders(const qx::HTTPHeaders&, const std::shared_ptr<QXAttachmentsModel>&);
    // The re-download question's answer: button 1 fetches the file of oneTaskWithModel again.
    void redownloadQuestionAnswered(int64_t buttonIndex);

    // The callbacks of the queue's requests.
    void requestDidReceiveResponseHeaders(const Request&, const qx::HTTPHeaders&);
    void requestDidReceiveBytes(const Request&, uint64_t count);
    void requestFinished(const Request&);
    void requestFailed(const Request&);
    // The store has moved the finished file into place, or could not (the error).
    void fileMovedIntoPlace(const Record&, const Request&, const std::optional<std::string>& error);

    // The record a request carries.
    static Record recordOf(const Request&);

    const std::shared_ptr<QXFilesDownloadDelegate>& downloadDelegate() const { return m_downloadDelegate; }
    void setDownloadDelegate(std::shared_ptr<QXFilesDownloadDelegate> delegate) { m_downloadDelegate = std::move(delegate); }
    const std::vector<Record>& fileList() const { return m_fileList; }
    const std::vector<Request>& downingList() const { return m_downingList; }
    std::vector<Group>& finishedList() { return m_finishedList; }
    const std::vector<Group>& finishedList() const { return m_finishedList; }
    const std::shared_ptr<QXAttachmentsModel>& attachmentsModel() const { return m_attachmentsModel; }
    bool isBatchDownload() const { return m_isBatchDownload; }
    int64_t batchCount() const { return m_batchCount; }
    int64_t addedCount() const { return m_addedCount; }

private:
    struct Batch;
    struct PendingSingle;

    void askForAddress(const std::shared_ptr<QXAttachmentsModel>&, std::shared_ptr<Batch>);
    // Asks the current server for the address of a record read back from disk, then runs it.
    void askForCurrentAddress(const Record&);
    void currentAddressArrived(const Record&, const qx::HTTPHeaders*, const QXOutcome&);
    void failRecord(const Record&, const Request&, bool missing, std::string reason);
    void addressArrived(const qx::HTTPHeaders*, const QXOutcome&, const std::shared_ptr<QXAttachmentsModel>&, const std::shared_ptr<Batch>&);
    void batchAnswerCounted(const std::shared_ptr<Batch>&);
    void askMobileData(std::function<void()> onContinue);
    void showRedownloadQuestion(const char* message);
    bool stillDownloadIn3G();
    std::optional<std::string> acceptedAddress(const std::string& location) const;
    Record recordWithRemoteFileName(const qx::Value&) const;
    void removeFromFileList(const Record&);
    // Adds the finished file at the path to the finished list unless a record there already names it.
    bool adoptFinishedFile(const std::string& targetPath);
    void cancelByQueue(const Request&);
    void tellUpdate(const Request&);
    void tellFinished();
    bool isInDowningList(const Request&) const;
    static bool isUnstarted(const Request&);
    void saveFinishedFileSoon();
    // Writes the finished list without waiting for the disk; the store's worker flushes it and then
    // removes the sidecars of the files it names.
    void saveFinishedFileFlushingLater();
    // Puts the record at the head of its instance's group, or of a new group at the list's head.
    void addToFinishedList(const Record&);
    // Takes the request out of downingList and out of the index below.
    void forgetRequest(const Request&);

    std::shared_ptr<QXAttachmentsModel> m_attachmentsModel;
    int64_t m_batchCount { 0 };
    int64_t m_addedCount { 0 };
    std::vector<Record> m_fileList;
    bool m_isBatchDownload { false };
    FinishedBlock m_finishedBlock;
    // The file whose download the finished block waits for.
    qx::Value m_finishedBlockFileId;
    std::shared_ptr<QXFilesDownloadDelegate> m_downloadDelegate;
    std::vector<Group> m_finishedList;
    std::vector<Request> m_downingList;
    // Each record's request in downingList, so that a pass over the queue finds it without a search.
    std::unordered_map<const QXFileModel*, Request> m_requestOf;
    // The records whose files the store is flushing and moving into place.
    std::unordered_set<const QXFileModel*> m_movingIntoPlace;
    // The records whose address is being asked for again.
    std::vector<std::weak_ptr<QXFileModel>> m_askingAddress;
    // How the last question for the address of each attachment never queued ended, by the
    // attachment's remote file name.
    std::unordered_map<std::string, QXOutcome> m_addressFailures;
    int64_t m_maxCount { defaultMaxCount };
    bool m_finishedListSaveScheduled { false };
    int64_t m_finishedSinceListWritten { 0 };
    // The sidecars and the finished list on disk.
    std::shared_ptr<QXDownloadQueueStore> m_store;
};
