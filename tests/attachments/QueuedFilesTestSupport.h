#pragma once

// Queued records whose files lie on a server that never answers (the session's server), so that every started request
// stays running while a test looks at the queue or at the screens that show it.

#include "DownloadTestSupport.h"

#include <cstdio>

class QueuedFilesTest : public DownloadTest {
protected:
    // Sidecars for the names, the first the newest, so that the queue holds them in this order.
    std::shared_ptr<QXFilesDownloadManage> queueOf(const std::vector<std::string>& names, int64_t maxCount)
    {
        logOn();
        // The silent server is the session's server from here on, so the queue takes the sidecars'
        // addresses on it as current ones and does not ask for them again.
        session->setBaseUrl(qx::Value(m_silent.baseUrl()));
        setting("maxDownloadingCount", qx::Value(maxCount));
        int minute = 59;
        for (auto& name : names) {
            std::string temp = positionPath("Temp/F/I/" + name);
            qx::FileSystem::createDirectories(qx::FileSystem::deletingLastPathComponent(temp));
            char time[32];
            std::snprintf(time, sizeof time, "2026-12-01 10:%02d:00", minute--);
            EXPECT_TRUE(qx::PropertyList::writeFile(temp + ".download",
                qx::Value::dictionary({ { "fileName", qx::Value(name) }, { "remoteFileName", qx::Value(name) },
                    { "fileURL", qx::Value(m_silent.baseUrl() + "/files/" + name) }, { "time", qx::Value(time) }, { "formId", "F" }, { "instanceId", "I" } })));
        }
        return QXFilesDownloadManage::sharedFilesDownloadManage();
    }

    static QXFilesDownloadManage::Request requestFor(const QXFilesDownloadManage& queue, const std::string& name)
    {
        for (auto& request : queue.downingList()) {
            if (QXFilesDownloadManage::recordOf(request)->fileName().stringValue() == name)
                return request;
        }
        return nullptr;
    }

    downloads::SilentServer m_silent;
};
