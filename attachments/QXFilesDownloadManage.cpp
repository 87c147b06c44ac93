#include "attachments/QXFilesDownloadManage.h"

#include "foundation/QXSessionFolders.h"
#include "net/QXSessionState.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PropertyList.h"

#include <algorithm>

using qx::Value;

namespace {

bool hasError(const Value& record)
{
    return record.get("error").boolValue();
}

bool isLoading(const Value& record)
{
    Value state = record.get("downloadState");
    return state.isNumber() && state.integerValue() == 0;
}

} // namespace

QXFilesDownloadManage::QXFilesDownloadManage() = default;

std::shared_ptr<QXFilesDownloadManage> QXFilesDownloadManage::sharedFilesDownloadManage()
{
    static std::mutex creationLock;
    static std::shared_ptr<QXFilesDownloadManage> shared;
    std::lock_guard lock(creationLock);
    if (!shared) {
        shared = std::make_shared<QXFilesDownloadManage>();
        shared->loadFinishedFiles();
        shared->loadTempFiles();
    }
    return shared;
}

size_t QXFilesDownloadManage::maxDownloadingCount() const
{
    Value count = QXSessionState::shared().userConfigurationDic().get("maxDownloadingCount");
    if (count.isNumber() && count.integerValue() > 0)
        return static_cast<size_t>(count.integerValue());
    return defaultMaxDownloadingCount;
}

void QXFilesDownloadManage::loadFinishedFiles()
{
    m_finished = Value::array();
    QXSessionState::shared().currentUserNamesChanged();
    auto folder = QXSessionFolders::positionFolder();
    if (!folder)
        return;
    std::string path = qx::FileSystem::join(*folder, finishedListFileName);
    if (!qx::FileSystem::exists(path))
        return;
    Value records = qx::PropertyList::readFile(path);
    if (!records.isArray())
        return;
    Value group;
    Value groupInstance;
    for (auto& record : records.items()) {
        Value instance = record.get("instanceId");
        if (group.isArray() && instance == groupInstance) {
            group.append(record);
            continue;
        }
        group = Value::array({ record });
        groupInstance = instance;
        m_finished.append(group);
    }
}

void QXFilesDownloadManage::loadTempFiles()
{
    m_waiting.clear();
    m_downloading.clear();
    QXSessionState::shared().currentUserNamesChanged();
    auto folder = QXSessionFolders::positionSubfolder(tempFolderName);
    if (!folder)
        return;
    std::vector<Value> records;
    for (auto& name : qx::FileSystem::contentsOfDirectory(*folder)) {
        if (qx::FileSystem::pathExtension(name) != partialFileExtension)
            continue;
        Value record = qx::PropertyList::readFile(qx::FileSystem::join(*folder, name));
        if (record.isDictionary())
            records.push_back(record);
    }
    std::stable_sort(records.begin(), records.end(), [](const Value& a, const Value& b) {
        return a.get("time").doubleValue() < b.get("time").doubleValue();
    });
    m_waiting = std::move(records);
    resumeAllDownloadingRquests();
}

bool QXFilesDownloadManage::isExitDownloadingTask() const
{
    for (auto& download : m_downloading) {
        if (download.executing)
            return true;
    }
    auto underWay = [](const Value& record) { return !hasError(record) && isLoading(record); };
    return std::any_of(m_downloading.begin(), m_downloading.end(), [&](const Download& download) { return underWay(download.fileRecord); })
        || std::any_of(m_waiting.begin(), m_waiting.end(), underWay);
}

void QXFilesDownloadManage::stopAllDownloadingRequest()
{
    for (auto& download : m_downloading)
        download.executing = false;
}

void QXFilesDownloadManage::resumeAllDownloadingRquests()
{
    std::vector<Value> queue;
    for (auto& download : m_downloading)
        queue.push_back(download.fileRecord);
    queue.insert(queue.end(), m_waiting.begin(), m_waiting.end());

    std::vector<Download> running;
    std::vector<Value> waiting;
    size_t limit = maxDownloadingCount();
    for (auto& record : queue) {
        if (!hasError(record) && running.size() < limit) {
            record.set("downloadState", Value(0));
            running.push_back({ record, true });
        } else
            waiting.push_back(record);
    }
    m_downloading = std::move(running);
    m_waiting = std::move(waiting);
}

void QXFilesDownloadManage::addDownload(Value fileRecord)
{
    if (!fileRecord.isDictionary())
        return;
    m_waiting.push_back(std::move(fileRecord));
    resumeAllDownloadingRquests();
}
