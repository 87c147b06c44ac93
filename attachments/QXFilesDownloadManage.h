#pragma once

#include "platform/base/Value.h"

#include <memory>
#include <mutex>
#include <vector>

// The one download queue of the process: files waiting, files loading and files finished, for the
// session user's current position. A file record is a dictionary; its "downloadState" is 0 while
// the file is loading, and "error" is true for a file that failed. Each running record has a
// request, which is executing until it is stopped.
//
// Everything but the creation of the shared queue runs on the main thread.
class QXFilesDownloadManage {
public:
    static constexpr const char* finishedListFileName = "FinishPlist";
    static constexpr const char* tempFolderName = "Temp";
    static constexpr const char* partialFileExtension = "download";
    // Used when the per-user settings name no number of downloads at once.
    static constexpr size_t defaultMaxDownloadingCount = 3;

    struct Download {
        qx::Value fileRecord;
        bool executing { false };
    };

    QXFilesDownloadManage();

    // Created on first use, reading the lists of the session user's position folder.
    static std::shared_ptr<QXFilesDownloadManage> sharedFilesDownloadManage();

    // The finished list from "FinishPlist", consecutive records of one instance grouped together.
    void loadFinishedFiles();
    // The waiting and running lists from the partial downloads in the "Temp" folder, by time, then
    // loading starts.
    void loadTempFiles();
    bool isExitDownloadingTask() const;
    // Cancels the running requests; the records keep their states, so a resume starts them again
    // from what was received.
    void stopAllDownloadingRequest();
    // At most maxDownloadingCount records without error run, the others wait; running requests start.
    void resumeAllDownloadingRquests();

    // Queues a file record and reschedules.
    void addDownload(qx::Value fileRecord);

    size_t maxDownloadingCount() const;
    const std::vector<Download>& downloadingList() const { return m_downloading; }
    const std::vector<qx::Value>& waitingList() const { return m_waiting; }
    // Each element is a list of the finished records of one instance.
    const qx::Value& finishedList() const { return m_finished; }

private:
    std::vector<Download> m_downloading;
    std::vector<qx::Value> m_waiting;
    qx::Value m_finished { qx::Value::array() };
};
