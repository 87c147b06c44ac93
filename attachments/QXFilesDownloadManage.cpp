#include "attachments/QXFilesDownloadManage.h"

#include "attachments/QXAttachmentFileNames.h"
#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXDownloadQueueNotices.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXFilesManager.h"
#include "foundation/QXSessionFolders.h"
#include "net/QXInternetConnecter.h"
#include "net/QXOutcome.h"
#include "net/QXSessionState.h"
#include "platform/base/Date.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/net/HTTPClient.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

using qx::Value;

namespace {

constexpr const char* cancelledByQueueKey = "cancelledByQueue";
// The record's length before the answer's headers could raise it: a failed answer's claim is
// dropped, so that it never becomes the length a later attempt holds the file to.
constexpr const char* lengthBeforeAnswerKey = "lengthBeforeAnswer";
constexpr const char* noticeTitle = "温馨提示";
constexpr const char* alreadyDownloadedMessage = "该文件已下载，是否重新下载？";
constexpr const char* alreadyQueuedMessage = "该文件已经在下载列表中了，是否重新下载？";
constexpr const char* allDownloadedNotice = "已经全部下载";
constexpr const char* allQueuedNotice = "已经全部在下载列表中";
constexpr const char* mobileDataMessage = "您当前没有连接 WIFI 网络，继续下载将消耗大量流量，您确定要继续下载吗？";

std::mutex s_creationLock;
std::shared_ptr<QXFilesDownloadManage> s_shared;

std::string text(const Value& value)
{
    return QXFileModel::text(value);
}

std::optional<std::string> positionSubfolder(const char* name)
{
    auto folder = QXSessionFolders::positionSubfolder(name);
    if (!folder)
        return std::nullopt;
    qx::FileSystem::createDirectories(*folder);
    return folder;
}

// The full path of a subpath in a folder of the position folder, with its parent folders made (the
// folder of the position folder among them).
std::optional<std::string> pathIn(const char* folderName, const std::string& subpath)
{
    auto folder = QXSessionFolders::positionSubfolder(folderName);
    if (!folder)
        return std::nullopt;
    std::string path = qx::FileSystem::join(*folder, subpath);
    qx::FileSystem::createDirectories(qx::FileSystem::deletingLastPathComponent(path));
    return path;
}

// The path without making folders: asking whether a file is there touches the disk once.
std::optional<std::string> plannedPathIn(const char* folderName, const std::string& subpath)
{
    auto folder = QXSessionFolders::positionSubfolder(folderName);
    if (!folder)
        return std::nullopt;
    return qx::FileSystem::join(*folder, subpath);
}

void removeQuietly(const std::string& path)
{
    if (!path.empty() && qx::FileSystem::exists(path))
        qx::FileSystem::remove(path);
}

std::string nowText()
{
    return qx::Date::now().format(QXFilesDownloadManage::timeFormat, qx::Date::deviceTimeZone());
}

std::string lower(std::string value)
{
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value;
}

// "scheme://authority" and the rest of an absolute http or https address; none for anything else.
struct AddressParts {
    std::string scheme;
    std::string authority;
    std::string rest;
};

std::optional<AddressParts> splitAddress(const std::string& address)
{
    auto separator = address.find("://");
    if (separator == std::string::npos)
        return std::nullopt;
    AddressParts parts;
    parts.scheme = lower(address.substr(0, separator));
    if (parts.scheme != "http" && parts.scheme != "https")
        return std::nullopt;
    auto authorityEnd = address.find_first_of("/?#", separator + 3);
    parts.authority = lower(address.substr(separator + 3, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - separator - 3));
    parts.rest = authorityEnd == std::string::npos ? std::string() : address.substr(authorityEnd);
    if (parts.authority.empty() || parts.authority.find('@') != std::string::npos)
        return std::nullopt;
    return parts;
}

std::string hostOf(const std::string& authority)
{
    if (!authority.empty() && authority.front() == '[')
        return authority.substr(0, authority.find(']') + 1);
    return authority.substr(0, authority.find(':'));
}

// Why a file has no address, for the one who reports the run: the server's own message when it
// refused (an ended session's "请登录"), else how the request for it ended (its status, the
// connection dropped, an answer that is no JSON).
std::string noAddressReason(const QXOutcome& outcome)
{
    if (outcome.wasRefused() && !outcome.message().isNoneOrNull() && !outcome.message().stringValue().empty())
        return "the server named no address for the file: " + outcome.message().stringValue();
    if (outcome.success() || outcome.wasRefused())
        return "the server named no address for the file";
    return "the request for the file's address failed: " + outcome.failureText();
}

} // namespace

// The attachments of one entry into the queue, one file or a batch: how many answers it waits for,
// how many have come, and the records that are its own (new ones and those already queued), so
// that overlapping batches never share counters and "继续" starts only this batch's records.
struct QXFilesDownloadManage::Batch {
    bool isBatch { false };
    int64_t expected { 0 };
    int64_t answered { 0 };
    std::vector<std::weak_ptr<QXFileModel>> records;
};

QXFilesDownloadManage::QXFilesDownloadManage()
    : m_store(std::make_shared<QXDownloadQueueStore>())
{
}

// Nothing is written here: a queue still alive when the program's static objects are destroyed
// would read the session's folders after they are gone. `close` does the queue's last work.
QXFilesDownloadManage::~QXFilesDownloadManage() = default;

void QXFilesDownloadManage::close()
{
    for (auto& request : m_downingList)
        request->clearCallbacksAndCancel();
    m_downingList.clear();
    m_requestOf.clear();
    if (m_finishedListSaveScheduled || m_finishedSinceListWritten > 0)
        saveFinishedFile();
    m_store->close();
}

std::shared_ptr<QXFilesDownloadManage> QXFilesDownloadManage::sharedFilesDownloadManage()
{
    std::lock_guard lock(s_creationLock);
    if (!s_shared) {
        auto queue = std::make_shared<QXFilesDownloadManage>();
        s_shared = queue;
        auto& session = QXSessionState::shared();
        Value configuration = session.userConfigurationDic();
        if (!configuration.isDictionary()) {
            configuration = Value::dictionary();
            session.setUserConfigurationDic(configuration);
        }
        Value count = configuration.get("maxDownloadingCount");
        if (count.isNumber() && count.integerValue() > 0)
            queue->m_maxCount = count.integerValue();
        else {
            configuration.set("maxDownloadingCount", Value(defaultMaxCount));
            session.writeUserConfiguration();
        }
        queue->loadFinishedFiles();
        queue->loadTempFiles();
    }
    return s_shared;
}

bool QXFilesDownloadManage::isExitDownloadManager()
{
    std::lock_guard lock(s_creationLock);
    return s_shared != nullptr;
}

std::optional<std::string> QXFilesDownloadManage::resetShared()
{
    std::shared_ptr<QXFilesDownloadManage> old;
    {
        std::lock_guard lock(s_creationLock);
        old = std::move(s_shared);
    }
    if (!old)
        return std::nullopt;
    old->close();
    return old->finishedListWriteError();
}

std::string QXFilesDownloadManage::attachmentSubpath(const QXAttachmentsModel& attachment)
{
    return attachmentSubpath(attachment.formId(), attachment.instanceId(), Value(QXAttachmentFileNames::name(attachment)));
}

std::optional<std::string> QXFilesDownloadManage::attachmentTargetPath(const QXAttachmentsModel& attachment)
{
    return pathIn(attachmentsFolderName, attachmentSubpath(attachment));
}

std::optional<std::string> QXFilesDownloadManage::attachmentTempPath(const QXAttachmentsModel& attachment)
{
    return pathIn(tempFolderName, attachmentSubpath(attachment));
}

// A file behind a linked folder is not the queue's: it is neither downloaded nor queued.
bool QXFilesDownloadManage::isDownloaded(const QXAttachmentsModel& attachment)
{
    auto path = plannedPathIn(attachmentsFolderName, attachmentSubpath(attachment));
    return path && qx::FileSystem::regularFileSize(*path).has_value() && !qx::FileSystem::hasLinkedFolder(*path);
}

bool QXFilesDownloadManage::isQueued(const QXAttachmentsModel& attachment)
{
    auto path = plannedPathIn(tempFolderName, attachmentSubpath(attachment));
    return path && qx::FileSystem::regularFileSize(QXDownloadQueueStore::sidecarPath(*path)).has_value() && !qx::FileSystem::hasLinkedFolder(*path);
}

std::optional<QXOutcome> QXFilesDownloadManage::addressFailure(const QXAttachmentsModel& attachment) const
{
    auto found = m_addressFailures.find(text(attachment.remoteFileName()));
    return found == m_addressFailures.end() ? std::nullopt : std::optional(found->second);
}

QXFilesDownloadManage::Record QXFilesDownloadManage::recordOf(const Request& request)
{
    if (!request)
        return nullptr;
    auto record = request->userInfoValue<Record>(fileKey);
    return record ? *record : nullptr;
}

void QXFilesDownloadManage::forgetRequest(const Request& request)
{
    std::erase(m_downingList, request);
    auto record = recordOf(request);
    auto it = record ? m_requestOf.find(record.get()) : m_requestOf.end();
    if (it != m_requestOf.end() && it->second == request)
        m_requestOf.erase(it);
}

bool QXFilesDownloadManage::isUnstarted(const Request& request)
{
    return request && !request->isExecuting() && !request->isFinished() && !request->isCancelled();
}

bool QXFilesDownloadManage::isInDowningList(const Request& request) const
{
    auto record = recordOf(request);
    auto it = record ? m_requestOf.find(record.get()) : m_requestOf.end();
    return it != m_requestOf.end() && it->second == request;
}

void QXFilesDownloadManage::tellUpdate(const Request& request)
{
    if (auto delegate = m_downloadDelegate)
        delegate->updateCellProgress(request);
}

void QXFilesDownloadManage::tellFinished()
{
    if (auto delegate = m_downloadDelegate)
        delegate->finishedDownload();
}

void QXFilesDownloadManage::cancelByQueue(const Request& request)
{
    // Marked first, so that the failure report that follows is known as the queue's own doing.
    request->setUserInfoValue(cancelledByQueueKey, true);
    request->cancel();
}

bool QXFilesDownloadManage::isExitDownloadingTask() const
{
    if (!m_movingIntoPlace.empty())
        return true;
    for (auto& request : m_downingList) {
        if (request->isExecuting())
            return true;
    }
    return std::any_of(m_fileList.begin(), m_fileList.end(), [](const Record& record) { return record->downloadState() == DownloadState::Running; });
}

void QXFilesDownloadManage::setMaxCount(int64_t count)
{
    m_maxCount = count;
    startLoad();
}

void QXFilesDownloadManage::startLoad()
{
    int64_t running = 0;
    for (auto& record : m_fileList) {
        if (record->error() || record->downloadState() != DownloadState::Running || m_movingIntoPlace.contains(record.get()))
            continue;
        if (running >= m_maxCount)
            record->setDownloadState(DownloadState::Waiting);
        else
            ++running;
    }
    if (running < m_maxCount) {
        for (auto& record : m_fileList) {
            if (running >= m_maxCount)
                break;
            if (!record->error() && record->downloadState() == DownloadState::Waiting) {
                record->setDownloadState(DownloadState::Running);
                ++running;
            }
        }
    }
    // A record that waits and already holds its unstarted request is left as it is (beginRequest
    // would leave it too); a long queue of them costs a pass a look each. A request may end a
    // record's life in the queue while the walk goes on; the walk keeps its own list.
    std::vector<Record> records;
    for (auto& record : m_fileList) {
        if (record->error() || m_movingIntoPlace.contains(record.get()))
            continue;
        if (record->downloadState() != DownloadState::Running) {
            auto known = m_requestOf.find(record.get());
            if (known != m_requestOf.end() && isUnstarted(known->second))
                continue;
        }
        records.push_back(record);
    }
    for (auto& record : records)
        beginRequest(record, record->downloadState() == DownloadState::Running);
}

void QXFilesDownloadManage::beginRequest(const Record& record, bool isBeginDown)
{
    auto known = m_requestOf.find(record.get());
    Request current = known != m_requestOf.end() ? known->second : nullptr;
    if (current && current->isExecuting()) {
        if (isBeginDown)
            return;
        cancelByQueue(current);
        // A paused record keeps its cancelled request and reads "暂停". A record made to wait for
        // another (one the user resumed, a lower limit) holds an unstarted request as every waiting
        // record does: it reads "等待", and a later pass starts it from its partial file.
        if (record->downloadState() != DownloadState::Waiting) {
            tellUpdate(current);
            return;
        }
    }

    // A record that waits already holds a request that never started, made by an earlier pass with
    // its sidecar written then: that request and sidecar stand as they are. Making them again on
    // every pass cost each pass a file write per queued record.
    if (!isBeginDown && isUnstarted(current))
        return;
    saveDownloadFile(record);
    record->setIsFirstReceived(true);
    auto request = qx::HTTPRequest::create(text(record->fileURL()));
    request->setDownloadDestinationPath(text(record->targetPath()));
    request->setTemporaryFileDownloadPath(text(record->tempPath()));
    request->setAllowResumeForFileDownloads(true);
    // Whole only at the attachment record's length where it gives one; a page in place of a file that
    // is no page is an error page.
    request->setExpectedFileSize(record->knownLength());
    std::string extension = lower(qx::FileSystem::pathExtension(text(record->fileName())));
    request->setRefusesPageAnswers(extension != "html" && extension != "htm");
    // The store flushes and moves the finished files a batch at a time, and flushes their folders
    // once before a finished list names them, instead of the download doing both for each file.
    request->setLeavesFileAtTemporaryPath(true);
    request->setNumberOfTimesToRetryOnTimeout(requestRetriesOnTimeout);
    request->setTimeOutSeconds(requestTimeOutSeconds);
    request->setShouldContinueWhenAppEntersBackground(QXSessionState::shared().userConfigurationDic().get("downloadInBackground").boolValue());
    request->setUserInfoValue(fileKey, record);
    request->setUserInfoValue(lengthBeforeAnswerKey, record->fileLength());
    request->setHeadersReceivedBlock(qx::weakLambda(this, [](QXFilesDownloadManage& self, const Request& request, const qx::HTTPHeaders& headers) {
        self.requestDidReceiveResponseHeaders(request, headers);
    }));
    request->setBytesReceivedBlock(qx::weakLambda(this, [](QXFilesDownloadManage& self, const Request& request, uint64_t count) {
        self.requestDidReceiveBytes(request, count);
    }));
    request->setCompletionBlock(qx::weakLambda(this, [](QXFilesDownloadManage& self, const Request& request) {
        self.requestFinished(request);
    }));
    request->setFailedBlock(qx::weakLambda(this, [](QXFilesDownloadManage& self, const Request& request) {
        self.requestFailed(request);
    }));
    if (isBeginDown) {
        if (record->hasCurrentAddress())
            request->startAsynchronous();
        else
            askForCurrentAddress(record);
    }
    auto found = current ? std::find(m_downingList.begin(), m_downingList.end(), current) : m_downingList.end();
    if (found != m_downingList.end())
        *found = request;
    else
        m_downingList.push_back(request);
    m_requestOf[record.get()] = request;
    tellUpdate(request);
}

void QXFilesDownloadManage::resumeRequest(const Request& request)
{
    auto record = recordOf(request);
    if (!record)
        return;
    int64_t running = 0;
    Record last;
    for (auto& candidate : m_fileList) {
        if (candidate->downloadState() != DownloadState::Running)
            continue;
        if (++running == m_maxCount)
            last = candidate;
    }
    if (running == m_maxCount && last)
        last->setDownloadState(DownloadState::Waiting);
    record->setDownloadState(DownloadState::Running);
    record->setError(false);
    startLoad();
}

void QXFilesDownloadManage::stopRequest(const Request& request)
{
    auto record = recordOf(request);
    if (!record)
        return;
    record->setDownloadState(DownloadState::Paused);
    int64_t running = std::count_if(m_fileList.begin(), m_fileList.end(), [](const Record& r) { return r->downloadState() == DownloadState::Running; });
    if (running < m_maxCount) {
        for (auto& candidate : m_fileList) {
            if (candidate->downloadState() == DownloadState::Waiting) {
                candidate->setDownloadState(DownloadState::Running);
                break;
            }
        }
    }
    startLoad();
}

void QXFilesDownloadManage::deleteRequest(const Request& request)
{
    if (!request)
        return;
    bool wasRunning = request->isExecuting();
    if (wasRunning)
        cancelByQueue(request);
    if (auto record = recordOf(request)) {
        std::string tempPath = text(record->tempPath());
        removeQuietly(tempPath);
        if (!tempPath.empty())
            removeQuietly(QXDownloadQueueStore::sidecarPath(tempPath));
        if (auto match = recordWithRemoteFileName(record->remoteFileName()))
            removeFromFileList(match);
    }
    forgetRequest(request);
    if (wasRunning)
        startLoad();
}

void QXFilesDownloadManage::downloadAllTempFiles()
{
    for (auto& record : m_fileList) {
        record->setDownloadState(DownloadState::Running);
        record->setError(false);
    }
    startLoad();
}

void QXFilesDownloadManage::stopAllTempFiles()
{
    for (auto& record : m_fileList)
        record->setDownloadState(DownloadState::Paused);
    startLoad();
}

void QXFilesDownloadManage::resumeAllDownloadingRquests()
{
    startLoad();
}

void QXFilesDownloadManage::stopAllDownloadingRequest()
{
    auto requests = m_downingList;
    for (auto& request : requests) {
        if (request->isExecuting())
            cancelByQueue(request);
        else {
            request->setUserInfoValue(cancelledByQueueKey, true);
            request->cancel();
            tellUpdate(request);
        }
    }
}

void QXFilesDownloadManage::clearAllRquests()
{
    for (auto& request : m_downingList) {
        if (request->isExecuting())
            request->clearCallbacksAndCancel();
    }
    if (auto folder = positionSubfolder(tempFolderName))
        QXFilesManager::deleteAllForDocumentsDir(*folder);
    m_downingList.clear();
    m_requestOf.clear();
    m_fileList.clear();
}

QXFilesDownloadManage::Record QXFilesDownloadManage::recordWithRemoteFileName(const Value& remoteFileName) const
{
    for (auto& record : m_fileList) {
        if (record->remoteFileName() == remoteFileName)
            return record;
    }
    return nullptr;
}

void QXFilesDownloadManage::removeFromFileList(const Record& record)
{
    auto it = std::find(m_fileList.begin(), m_fileList.end(), record);
    if (it != m_fileList.end())
        m_fileList.erase(it);
}

void QXFilesDownloadManage::loadTempFiles()
{
    m_fileList.clear();
    m_downingList.clear();
    m_requestOf.clear();
    auto temp = positionSubfolder(tempFolderName);
    auto attachments = QXSessionFolders::positionSubfolder(attachmentsFolderName);
    if (!temp || !attachments)
        return;
    bool adoptedFinished = false;
    for (auto& path : m_store->sidecarPaths()) {
        std::string tempPath = path.substr(0, path.size() - std::string_view(sidecarExtension).size() - 1);
        std::string target = qx::FileSystem::join(*attachments, tempPath.substr(temp->size() + 1));
        // A file that finished while its sidecar waited for the finished list to be written
        // (the process ended in between) is finished: no partial file, the file in its place.
        auto finishedSize = qx::FileSystem::exists(tempPath) ? std::nullopt : qx::FileSystem::regularFileSize(target);
        if (finishedSize && !qx::FileSystem::hasLinkedFolder(path)) {
            if (auto record = getTempfile(path)) {
                record->setTargetPath(Value(target));
                record->setFileReceivedSize(Value(std::to_string(*finishedSize)));
                bool listed = std::any_of(m_finishedList.begin(), m_finishedList.end(), [&](const Group& group) {
                    return std::any_of(group.begin(), group.end(), [&](const Record& entry) { return entry && text(entry->targetPath()) == target; });
                });
                if (!listed)
                    addToFinishedList(record);
                // The move into place may not be on disk yet: the list names the file only after its
                // folder is flushed, and the sidecar goes once the list is written.
                m_store->fileFinished(record);
                adoptedFinished = true;
                continue;
            }
        }
        if (auto record = getTempfile(path)) {
            m_fileList.push_back(record);
            continue;
        }
        // The download could not be described any more; a file that finished before the
        // sidecar was lost is still the user's.
        if (qx::FileSystem::regularFileSize(target))
            adoptedFinished = adoptFinishedFile(target) || adoptedFinished;
    }
    if (adoptedFinished)
        saveFinishedFile();
    sortByTime(m_fileList);
    startLoad();
}

QXFilesDownloadManage::Record QXFilesDownloadManage::getTempfile(const std::string& path) const
{
    auto record = m_store->readSidecar(path);
    if (!record)
        return nullptr;
    // The stored address is a hint: used as it is only where it is an http or https address on the
    // current server (or its object storage); otherwise the server is asked again before a fetch.
    std::string stored = text(record->fileURL());
    auto accepted = acceptedAddress(stored);
    record->setHasCurrentAddress(accepted && *accepted == stored);
    return record;
}

void QXFilesDownloadManage::sortByTime(std::vector<Record>& records)
{
    auto timeOf = [](const Record& record) { return qx::Date::parse(text(record->time()), timeFormat, qx::Date::deviceTimeZone()); };
    std::stable_sort(records.begin(), records.end(), [&](const Record& a, const Record& b) {
        auto first = timeOf(a);
        auto second = timeOf(b);
        // A time that cannot be read compares equal to any other.
        return first && second && *first > *second;
    });
}

void QXFilesDownloadManage::saveDownloadFile(const Record& record) const
{
    m_store->writeSidecar(record);
}

void QXFilesDownloadManage::loadFinishedFiles()
{
    auto stored = m_store->readFinishedList();
    m_finishedList = std::move(stored.groups);
    if (stored.mustWrite)
        saveFinishedFile();
}

std::vector<QXFilesDownloadManage::Group> QXFilesDownloadManage::finishedListFromDisk() const
{
    return m_store->finishedListFromDisk();
}

bool QXFilesDownloadManage::adoptFinishedFile(const std::string& targetPath)
{
    for (auto& group : m_finishedList) {
        for (auto& record : group) {
            if (record && text(record->targetPath()) == targetPath)
                return false;
        }
    }
    for (auto& group : finishedListFromDisk()) {
        for (auto& record : group) {
            if (text(record->targetPath()) != targetPath)
                continue;
            addToFinishedList(record);
            return true;
        }
    }
    return false;
}

void QXFilesDownloadManage::addToFinishedList(const Record& record)
{
    auto group = std::find_if(m_finishedList.begin(), m_finishedList.end(), [&](const Group& group) {
        auto first = std::find_if(group.begin(), group.end(), [](const Record& entry) { return entry != nullptr; });
        return first != group.end() && (*first)->instanceId() == record->instanceId();
    });
    if (group != m_finishedList.end())
        group->insert(group->begin(), record);
    else
        m_finishedList.insert(m_finishedList.begin(), Group { record });
}

void QXFilesDownloadManage::saveFinishedFileSoon()
{
    // While files keep finishing, the list (which grows with each) is written at most once a second
    // rather than whole after every file, and flushed to disk on another thread so that the next
    // file does not wait for the disk; it is written and flushed at once when the queue has nothing
    // left.
    ++m_finishedSinceListWritten;
    if (m_fileList.empty()) {
        saveFinishedFile();
        return;
    }
    if (m_finishedListSaveScheduled)
        return;
    size_t listed = 0;
    for (auto& group : m_finishedList)
        listed += group.size();
    if (static_cast<size_t>(m_finishedSinceListWritten * finishedListEntriesPerFile) < listed)
        return;
    m_finishedListSaveScheduled = true;
    qx::RunLoop::main().postAfter(finishedListSaveInterval, qx::weakLambda(this, [](QXFilesDownloadManage& self) {
        if (self.m_finishedListSaveScheduled)
            self.saveFinishedFileFlushingLater();
    }));
}

void QXFilesDownloadManage::saveFinishedFile()
{
    m_finishedListSaveScheduled = false;
    m_finishedSinceListWritten = 0;
    m_store->writeFinishedList(m_finishedList, m_fileList);
}

void QXFilesDownloadManage::saveFinishedFileFlushingLater()
{
    m_finishedListSaveScheduled = false;
    m_finishedSinceListWritten = 0;
    m_store->writeFinishedListFlushingLater(m_finishedList, m_fileList);
}

void QXFilesDownloadManage::deleteFinishFile(const Record& record)
{
    if (!record)
        return;
    removeQuietly(text(record->targetPath()));
    for (auto group = m_finishedList.begin(); group != m_finishedList.end(); ++group) {
        auto it = std::find(group->begin(), group->end(), record);
        if (it == group->end())
            continue;
        if (group->size() == 1)
            m_finishedList.erase(group);
        else
            group->erase(it);
        break;
    }
    saveFinishedFile();
}

void QXFilesDownloadManage::deleteFinishedFileWithAttachmentModel(const QXAttachmentsModel& attachment)
{
    for (auto& group : m_finishedList) {
        for (auto& record : group) {
            if (record && record->remoteFileName() == attachment.remoteFileName()) {
                deleteFinishFile(Record(record));
                return;
            }
        }
    }
}

void QXFilesDownloadManage::deleteFileWhileAttachmentDeleted(const QXAttachmentsModel& attachment)
{
    for (auto& group : m_finishedList) {
        for (auto& record : group) {
            if (record && record->remoteFileName() == attachment.remoteFileName()) {
                deleteFinishFile(Record(record));
                return;
            }
        }
    }
    for (auto& request : m_downingList) {
        auto record = recordOf(request);
        if (record && record->remoteFileName() == attachment.remoteFileName()) {
            deleteRequest(Request(request));
            return;
        }
    }
}

void QXFilesDownloadManage::clearAllFinished()
{
    m_store->removeFinishedList();
    for (auto& group : m_finishedList) {
        for (auto& record : group) {
            if (record)
                removeQuietly(text(record->targetPath()));
        }
    }
    m_finishedList.clear();
}

void QXFilesDownloadManage::requestDidReceiveResponseHeaders(const Request& request, const qx::HTTPHeaders& headers)
{
    auto record = recordOf(request);
    if (!record || !isInDowningList(request))
        return;
    // A request that knew the file's length takes only answers of that length: there is nothing
    // to raise.
    if (request->expectedFileSize())
        return;
    std::string length = headers.get("Content-Length");
    int64_t announced = QXFileModel::count(Value(length));
    if (announced > QXFileModel::count(record->fileLength())) {
        record->setFileLength(Value(std::to_string(announced)));
        saveDownloadFile(record);
    }
}

void QXFilesDownloadManage::requestDidReceiveBytes(const Request& request, uint64_t count)
{
    auto record = recordOf(request);
    if (!record || !isInDowningList(request))
        return;
    if (record->isFirstReceived()) {
        record->setIsFirstReceived(false);
        record->setFileReceivedSize(Value(std::to_string(count)));
    } else
        record->setFileReceivedSize(Value(std::to_string(QXFileModel::count(record->fileReceivedSize()) + static_cast<int64_t>(count))));
    tellUpdate(request);
}

void QXFilesDownloadManage::requestFinished(const Request& request)
{
    auto record = recordOf(request);
    if (!record || !isInDowningList(request))
        return;
    // Every byte is at the partial path. The store flushes the file with others that finish
    // meanwhile and moves it into place; the next file is asked for at once. Until then the record
    // stays in the queue, neither running nor started again.
    m_movingIntoPlace.insert(record.get());
    m_store->moveIntoPlace(record, qx::weakLambda(this, [record, request](QXFilesDownloadManage& self, std::optional<std::string> error) {
        self.fileMovedIntoPlace(record, request, error);
    }));
    startLoad();
}

void QXFilesDownloadManage::fileMovedIntoPlace(const Record& record, const Request& request, const std::optional<std::string>& error)
{
    m_movingIntoPlace.erase(record.get());
    if (!isInDowningList(request)) {
        // Deleted or asked for again meanwhile: the file moved into place is no one's.
        if (!error)
            removeQuietly(text(record->targetPath()));
        return;
    }
    if (error) {
        qx::Log::warning("The download of " + record->shownName() + " could not be finished: " + *error);
        failRecord(record, request, false, "the finished file could not be kept: " + *error);
        return;
    }
    QXDownloadQueueNotices::showStatus("已完成下载 - " + record->shownName(), 2.0);
    addToFinishedList(record);
    // Its folder is flushed before a finished list names the file, and the sidecar goes once that
    // list is on disk. The next file was asked for when this one's bytes came.
    m_store->fileFinished(record);
    removeFromFileList(record);
    forgetRequest(request);
    saveFinishedFileSoon();
    tellFinished();
    // The block waits for its own file: another file finishing first leaves it waiting.
    if (m_finishedBlock && record->remoteFileName() == m_finishedBlockFileId) {
        auto block = std::exchange(m_finishedBlock, nullptr);
        m_finishedBlockFileId = Value();
        block();
    }
}

void QXFilesDownloadManage::requestFailed(const Request& request)
{
    auto record = recordOf(request);
    if (!record || !isInDowningList(request))
        return;
    const auto& error = request->error();
    if (request->isCancelled() || (error && error->code == qx::HTTPError::Code::Cancelled)) {
        tellUpdate(request);
        // Cancelled from outside the queue (a screen left, the request sender giving up after a
        // transport failure): a record meant to run starts again from its partial file at once
        // instead of waiting for an unrelated pass.
        bool byQueue = request->userInfoValue<bool>(cancelledByQueueKey) != nullptr;
        if (!byQueue && record->downloadState() == DownloadState::Running && !record->error()
            && qx::Reachability::deviceStatus() != qx::NetworkStatus::NotReachable) {
            qx::RunLoop::main().post(qx::weakLambda(this, [](QXFilesDownloadManage& self) {
                self.startLoad();
            }));
        }
        return;
    }
    if (request->isExecuting())
        cancelByQueue(request);
    if (error)
        qx::Log::warning("The download of " + text(record->fileName()) + " failed: " + error->message);
    if (auto before = request->userInfoValue<Value>(lengthBeforeAnswerKey); before && !(*before == record->fileLength())) {
        record->setFileLength(*before);
        saveDownloadFile(record);
    }
    bool missing = false;
    if (error && error->code == qx::HTTPError::Code::FileError)
        missing = error->systemCode == ENOENT || error->systemCode == ENOTDIR || error->systemCode == ENAMETOOLONG || error->systemCode == EINVAL;
    if (error && error->code == qx::HTTPError::Code::BadStatus)
        missing = request->responseStatusCode() == 404 || request->responseStatusCode() == 410;
    // A record without an address keeps why the server named none: the transfer could only say
    // that it had no address.
    if (!text(record->fileURL()).empty() || record->failureReason().empty())
        record->setFailureReason(error ? error->message : std::string("the download failed"));
    failRecord(record, request, missing, record->failureReason());
}

bool QXFilesDownloadManage::stillDownloadIn3G()
{
    auto& session = QXSessionState::shared();
    Value configuration = session.userConfigurationDic();
    if (!configuration.isDictionary()) {
        configuration = Value::dictionary();
        session.setUserConfigurationDic(configuration);
    }
    Value value = configuration.get("stillDownloadIn3G");
    if (value.isNoneOrNull()) {
        configuration.set("stillDownloadIn3G", Value(false));
        session.writeUserConfiguration();
        return false;
    }
    return value.boolValue();
}

std::optional<std::string> QXFilesDownloadManage::acceptedAddress(const std::string& location) const
{
    std::string address;
    for (char c : location) {
        if (c == ' ')
            address += "%20";
        else if (c == '+')
            address += "%2b";
        else
            address += c;
    }
    auto base = splitAddress(QXSessionState::shared().baseUrlText());
    // An address on the server itself may come without scheme and host.
    if (base && !address.empty() && address.front() == '/' && address.rfind("//", 0) != 0)
        address = base->scheme + "://" + base->authority + address;
    auto parts = splitAddress(address);
    if (!parts)
        return std::nullopt;
    // A file lies on the server or in its object storage; an address anywhere else, or one of the
    // server's own service pages, is no file's address.
    std::string host = hostOf(parts->authority);
    std::string storage = lower(QXInternetConnecter::objectStorageDomain());
    bool onServer = base && parts->authority == base->authority;
    bool inStorage = !storage.empty() && (host == storage || (host.size() > storage.size() && host.ends_with("." + storage)));
    if (!onServer && !inStorage)
        return std::nullopt;
    std::string path = lower(parts->rest.substr(0, parts->rest.find_first_of("?#")));
    if (path.ends_with(".ashx"))
        return std::nullopt;
    return address;
}

void QXFilesDownloadManage::oneTaskWithModel(const std::shared_ptr<QXAttachmentsModel>& attachment, FinishedBlock finishedBlock)
{
    m_finishedBlock = std::move(finishedBlock);
    m_finishedBlockFileId = m_finishedBlock && attachment ? attachment->remoteFileName() : Value();
    m_isBatchDownload = false;
    m_attachmentsModel = attachment;
    if (!attachment)
        return;
    if (isDownloaded(*attachment)) {
        showRedownloadQuestion(alreadyDownloadedMessage);
        return;
    }
    if (isQueued(*attachment)) {
        showRedownloadQuestion(alreadyQueuedMessage);
        return;
    }
    m_attachmentsModel = nullptr;
    downloadFileWithAttachment(attachment);
}

void QXFilesDownloadManage::showRedownloadQuestion(const char* message)
{
    QXDownloadQueueNotices::ask(noticeTitle, message, "取消", "确定", qx::weakLambda(this, [](QXFilesDownloadManage& self, int64_t index) {
        self.redownloadQuestionAnswered(index);
    }));
}

std::vector<std::shared_ptr<QXAttachmentsModel>> QXFilesDownloadManage::getBatchWithArray(const std::vector<std::shared_ptr<QXAttachmentsModel>>& attachments)
{
    std::vector<std::shared_ptr<QXAttachmentsModel>> batch;
    // The list's first attachment of a name keeps it, whichever answer comes first.
    QXAttachmentFileNames::nameAll(attachments);
    for (auto& attachment : attachments) {
        if (!attachment || isDownloaded(*attachment))
            continue;
        if (isQueued(*attachment)) {
            m_addedCount += std::count_if(m_fileList.begin(), m_fileList.end(), [&](const Record& record) { return record->remoteFileName() == attachment->remoteFileName(); });
            continue;
        }
        batch.push_back(attachment);
    }
    return batch;
}

void QXFilesDownloadManage::batchTaskWithArray(const std::vector<std::shared_ptr<QXAttachmentsModel>>& attachments)
{
    m_isBatchDownload = true;
    m_addedCount = 0;
    auto toFetch = getBatchWithArray(attachments);
    if (toFetch.empty()) {
        // Files that are only queued are not downloaded yet; the notice says which is the case.
        bool allDownloaded = std::all_of(attachments.begin(), attachments.end(), [](const auto& attachment) { return !attachment || isDownloaded(*attachment); });
        QXDownloadQueueNotices::showStatus(allDownloaded ? allDownloadedNotice : allQueuedNotice, 3.0);
        return;
    }
    m_batchCount = static_cast<int64_t>(toFetch.size()) + m_addedCount;
    auto batch = std::make_shared<Batch>();
    batch->isBatch = true;
    batch->expected = static_cast<int64_t>(toFetch.size());
    for (auto& attachment : attachments) {
        if (!attachment || isDownloaded(*attachment) || !isQueued(*attachment))
            continue;
        for (auto& record : m_fileList) {
            if (record->remoteFileName() == attachment->remoteFileName())
                batch->records.push_back(record);
        }
    }
    for (auto& attachment : toFetch)
        askForAddress(attachment, batch);
}

void QXFilesDownloadManage::downloadFileWithAttachment(const std::shared_ptr<QXAttachmentsModel>& attachment)
{
    askForAddress(attachment, nullptr);
}

void QXFilesDownloadManage::askForAddress(const std::shared_ptr<QXAttachmentsModel>& attachment, std::shared_ptr<Batch> batch)
{
    if (!attachment)
        return;
    QXDownloadQueueNotices::showStatus("正在查找 - " + text(attachment->fileName()), std::nullopt, true);
    Value params = attachment->requestParams().isDictionary() ? attachment->requestParams().copy() : Value::dictionary();
    std::weak_ptr<QXFilesDownloadManage> weakSelf = weak_from_this();
    // A retried request may report its headers again; the file is queued once, and a request that
    // ends without an answer counts for its batch all the same.
    auto answered = std::make_shared<bool>(false);
    QXInternetConnecter::redirectRequestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakLambda(weakSelf, [attachment, batch, answered](QXFilesDownloadManage& self, const qx::HTTPHeaders& headers, const QXOutcome& outcome) {
            // A refusal is an answer that named no address: the file is queued and fails with it.
            if (!std::exchange(*answered, true))
                self.addressArrived(outcome.success() || outcome.wasRefused() ? &headers : nullptr, outcome, attachment, batch);
        }));
}

void QXFilesDownloadManage::didReceiveRedirectResponseHeaders(const qx::HTTPHeaders& headers, const std::shared_ptr<QXAttachmentsModel>& attachment)
{
    addressArrived(&headers, QXOutcome::succeeded(), attachment, nullptr);
}

void QXFilesDownloadManage::addressArrived(const qx::HTTPHeaders* headers, const QXOutcome& outcome, const std::shared_ptr<QXAttachmentsModel>& attachment,
    const std::shared_ptr<Batch>& batch)
{
    if (!headers) {
        // The server could not be asked: the file is not queued, and how the question ended is kept
        // for whoever reports the run. The finding notice goes, and a batch counts the file as done
        // so that its question and pass still come.
        m_addressFailures.insert_or_assign(text(attachment->remoteFileName()), outcome);
        if (QXDownloadQueueNotices::statusText() == "正在查找 - " + text(attachment->fileName()))
            QXDownloadQueueNotices::dismissStatus();
        if (batch)
            batchAnswerCounted(batch);
        return;
    }
    m_addressFailures.erase(text(attachment->remoteFileName()));
    bool mobileAllowed = stillDownloadIn3G();
    auto record = std::make_shared<QXFileModel>();
    record->initWithDicData(attachment->dictionary());
    std::string location = headers->get("Location");
    // The current server was asked just now: what it named (or failed to name) is the address.
    record->setHasCurrentAddress(true);
    if (auto address = acceptedAddress(location))
        record->setFileURL(Value(*address));
    else {
        if (!location.empty())
            qx::Log::error("The server named no file address for " + text(attachment->fileName()) + ": " + location);
        record->setFailureReason(noAddressReason(outcome));
    }
    record->setTime(Value(nowText()));
    record->setLocalFileName(Value(QXAttachmentFileNames::name(*attachment)));
    if (auto target = attachmentTargetPath(*attachment))
        record->setTargetPath(Value(*target));
    if (auto temp = attachmentTempPath(*attachment))
        record->setTempPath(Value(*temp));
    bool onMobileData = qx::Reachability::isInternetReachableViaWWAN();
    record->setDownloadState(mobileAllowed || !onMobileData ? DownloadState::Running : DownloadState::Paused);
    m_fileList.insert(m_fileList.begin(), record);
    QXDownloadQueueNotices::showStatus("已添加任务 - " + record->shownName(), 2.0);

    if (batch) {
        ++m_addedCount;
        batch->records.push_back(record);
        batchAnswerCounted(batch);
        return;
    }
    if (!mobileAllowed && onMobileData) {
        std::weak_ptr<QXFileModel> weakRecord = record;
        askMobileData(qx::weakLambda(weakRecord, [this](QXFileModel& record) {
            if (std::none_of(m_fileList.begin(), m_fileList.end(), [&](const auto& listed) { return listed.get() == &record; }))
                return;
            record.setDownloadState(DownloadState::Running);
            startLoad();
        }));
    }
    startLoad();
}

void QXFilesDownloadManage::askForCurrentAddress(const Record& record)
{
    std::erase_if(m_askingAddress, [](const std::weak_ptr<QXFileModel>& weak) { return weak.expired(); });
    for (auto& asking : m_askingAddress) {
        if (asking.lock() == record)
            return;
    }
    m_askingAddress.push_back(record);
    Value params = QXCommonUtil::checkNotNull(record->formId())
        ? Value::dictionary({ { "action", "downloadFileAttachments" }, { "formTplId", record->formId() }, { "fileId", record->remoteFileName() } })
        : Value::dictionary({ { "action", "getAttachmentOfArticleById" }, { "fileId", record->remoteFileName() } });
    std::weak_ptr<QXFilesDownloadManage> weakSelf = weak_from_this();
    std::weak_ptr<QXFileModel> weakRecord = record;
    auto answered = std::make_shared<bool>(false);
    QXInternetConnecter::redirectRequestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakOrNull(weakSelf, weakRecord,
            [answered](const std::shared_ptr<QXFilesDownloadManage>& self, const Record& record, const qx::HTTPHeaders& headers, const QXOutcome& outcome) {
                if (self && record && !std::exchange(*answered, true))
                    self->currentAddressArrived(record, outcome.success() ? &headers : nullptr, outcome);
            }));
}

void QXFilesDownloadManage::currentAddressArrived(const Record& record, const qx::HTTPHeaders* headers, const QXOutcome& outcome)
{
    std::erase_if(m_askingAddress, [&](const std::weak_ptr<QXFileModel>& weak) { return weak.expired() || weak.lock() == record; });
    if (std::find(m_fileList.begin(), m_fileList.end(), record) == m_fileList.end())
        return;
    auto address = headers ? acceptedAddress(headers->get("Location")) : std::nullopt;
    if (!address) {
        qx::Log::error("The server named no address for " + text(record->fileName()) + (headers ? ": " + headers->get("Location") : std::string()));
        auto known = m_requestOf.find(record.get());
        failRecord(record, known != m_requestOf.end() ? known->second : nullptr, false, noAddressReason(outcome));
        return;
    }
    record->setFileURL(Value(*address));
    record->setHasCurrentAddress(true);
    startLoad();
}

void QXFilesDownloadManage::failRecord(const Record& record, const Request& request, bool missing, std::string reason)
{
    record->setDownloadState(DownloadState::Paused);
    record->setError(true);
    record->setFailureReason(std::move(reason));
    startLoad();
    if (request)
        tellUpdate(request);
    std::string name = record->shownName();
    QXDownloadQueueNotices::showStatus(missing ? "不存在文件 [" + name + "]" : "未知原因导致文件 [" + name + "] 下载失败", 2.0);
}

void QXFilesDownloadManage::batchAnswerCounted(const std::shared_ptr<Batch>& batch)
{
    if (++batch->answered < batch->expected)
        return;
    bool onMobileData = qx::Reachability::isInternetReachableViaWWAN();
    if (onMobileData && !stillDownloadIn3G()) {
        std::vector<std::weak_ptr<QXFileModel>> records = batch->records;
        askMobileData([this, records] {
            for (auto& weakRecord : records) {
                auto record = weakRecord.lock();
                if (record && std::find(m_fileList.begin(), m_fileList.end(), record) != m_fileList.end())
                    record->setDownloadState(DownloadState::Running);
            }
            startLoad();
        });
    }
    startLoad();
}

void QXFilesDownloadManage::askMobileData(std::function<void()> onContinue)
{
    QXDownloadQueueNotices::ask(noticeTitle, mobileDataMessage, "取消", "继续", qx::weakLambda(this, [onContinue = std::move(onContinue)](QXFilesDownloadManage& self, int64_t index) {
        if (index == 1)
            onContinue();
    }));
}

void QXFilesDownloadManage::redownloadQuestionAnswered(int64_t buttonIndex)
{
    auto attachment = std::exchange(m_attachmentsModel, nullptr);
    if (!attachment || buttonIndex != 1)
        return;
    if (isDownloaded(*attachment)) {
        if (auto target = attachmentTargetPath(*attachment))
            removeQuietly(*target);
        for (auto group = m_finishedList.begin(); group != m_finishedList.end(); ++group) {
            auto it = std::find_if(group->begin(), group->end(), [&](const Record& record) { return record && record->remoteFileName() == attachment->remoteFileName(); });
            if (it == group->end())
                continue;
            group->erase(it);
            if (std::none_of(group->begin(), group->end(), [](const Record& record) { return record != nullptr; }))
                m_finishedList.erase(group);
            saveFinishedFile();
            downloadFileWithAttachment(attachment);
            return;
        }
    }
    for (auto& request : m_downingList) {
        auto record = recordOf(request);
        if (!record || record->remoteFileName() != attachment->remoteFileName())
            continue;
        Request found = request;
        if (found->isExecuting())
            cancelByQueue(found);
        forgetRequest(found);
        removeFromFileList(record);
        break;
    }
    if (auto temp = attachmentTempPath(*attachment)) {
        removeQuietly(QXDownloadQueueStore::sidecarPath(*temp));
        removeQuietly(*temp);
    }
    downloadFileWithAttachment(attachment);
}
