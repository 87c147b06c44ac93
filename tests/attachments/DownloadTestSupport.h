#pragma once

// The development server, a logged-on demonstration user with a position folder, and the download
// queue made afresh for each test.

#include "tests/net/ServerTestFixture.h"

#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXFilesDownloadManage.h"
#include "foundation/QXSessionFolders.h"
#include "form/model/QXFormFieldCellModel.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PropertyList.h"
#include "platform/net/HTTPClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/StatusBarNotice.h"
#include "platform/ui/Window.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace downloads {

inline constexpr const char* customerFormId = "89f0df2d-6801-5366-ab14-6163cfdb9a17";
inline constexpr const char* customerInstanceId = "9b6ae238-5b67-5b6b-bdab-7e7bdfbd2607";
inline constexpr const char* sitePhotoId = "10001069-5a21-5c0a-81e5-4112832de813";
inline constexpr const char* meetingNotesId = "3b3087f5-3029-5480-9a05-65963efd5212";
inline constexpr const char* voiceId = "e830e586-50ed-5f87-847d-fb67f1b24495";

// A server that takes connections and never answers: a download to it stays running.
class SilentServer {
public:
    SilentServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 64);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(m_socket); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    int m_socket { -1 };
    int m_port { 0 };
};

} // namespace downloads

class DownloadTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // The questions and notices are views in the window, as a user meets them.
        m_window = std::make_shared<qx::Window>();
        m_window->makeKeyAndVisible();
        qx::StatusBarNotice::dismiss();
        qx::StatusBarNotice::resetHistory();
        QXFilesDownloadManage::resetShared();
    }

    void TearDown() override
    {
        QXFilesDownloadManage::resetShared();
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(-1, false);
        qx::StatusBarNotice::dismiss();
        m_window = nullptr;
        ServerTest::TearDown();
        QXSessionFolders::clear();
    }

    std::shared_ptr<qx::Window> m_window;

    // The per-user settings share their dictionary, so a copy changes them.
    void setting(std::string_view key, qx::Value value)
    {
        qx::Value configuration = session->userConfigurationDic();
        configuration.set(key, std::move(value));
    }

    // Logs on and makes the queue, as the log-on does.
    std::shared_ptr<QXFilesDownloadManage> loggedOnQueue(int64_t maxCount = 1)
    {
        logOn();
        setting("maxDownloadingCount", qx::Value(maxCount));
        auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
        EXPECT_EQ(queue->maxCount(), maxCount);
        return queue;
    }

    static std::shared_ptr<QXAttachmentsModel> attachment(const std::string& id, const std::string& fileName,
        const std::string& formId = downloads::customerFormId, const std::string& instanceId = downloads::customerInstanceId)
    {
        auto record = QXBaseModel::modelWithDicData<QXAttachmentsModel>(
            qx::Value::dictionary({ { "Id", qx::Value(id) }, { "FileName", qx::Value(fileName) }, { "FormId", qx::Value(formId) }, { "InstanceId", qx::Value(instanceId) } }));
        // Linked as an attachment field links its files, which gives it the download parameters.
        auto field = std::make_shared<QXFormFieldCellModel>();
        field->setControlTypes(qx::Value(QXControlTypeAttachments));
        record->setAttachmentsFieldModel(field);
        return record;
    }

    std::string positionPath(const std::string& relative) const { return qx::FileSystem::join(session->positionFolder(), relative); }
    // Where the attachment's files lie, under the name on disk that is its own.
    std::string attachmentsPath(const QXAttachmentsModel& file) const
    {
        return positionPath(std::string("Attachments/") + QXFilesDownloadManage::attachmentSubpath(file));
    }
    std::string tempPath(const QXAttachmentsModel& file) const
    {
        return positionPath(std::string("Temp/") + QXFilesDownloadManage::attachmentSubpath(file));
    }

    static std::string dataFile(const std::string& name)
    {
        return qx::FileSystem::read(devserver::DevServer::defaultDataDirectory() + "/files/" + name).value_or(std::string());
    }

    // The alert on screen with that message, answered with the button.
    static bool answerAlert(const std::string& message, long button)
    {
        // The topmost one: an alert answered before may still be fading out.
        auto alerts = qx::AlertView::visibleAlerts();
        for (auto it = alerts.rbegin(); it != alerts.rend(); ++it) {
            auto& alert = *it;
            if (alert->message() == message) {
                auto view = alert->buttonAtIndex(button);
                if (!view)
                    return false;
                view->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
                qx::RunLoop::main().runUntilIdle();
                return true;
            }
        }
        return false;
    }
    static bool alertShown(const std::string& message)
    {
        for (auto& alert : qx::AlertView::visibleAlerts()) {
            if (alert->message() == message)
                return true;
        }
        return false;
    }

    bool waitForFinished(const QXFilesDownloadManage& queue, size_t count, double seconds = 120)
    {
        return waitFor([&] {
            size_t finished = 0;
            for (auto& group : queue.finishedList())
                finished += group.size();
            return finished >= count;
        }, seconds);
    }

    size_t fileFetches() const
    {
        size_t count = 0;
        for (auto& request : server.requests())
            count += request.path.rfind("/BPMService/Files/", 0) == 0;
        return count;
    }
};
