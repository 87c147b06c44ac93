#pragma once

#include "tests/app/AppSandbox.h"
#include "tests/platform/ui/UITestSupport.h"

#include "app/QXBPMAppDelegate.h"
#include "attachments/QXFilesDownloadManage.h"
#include "platform/base/UserDefaults.h"
#include "platform/media/AudioSession.h"
#include "platform/media/ProximitySensor.h"
#include "platform/media/Vibration.h"
#include "platform/net/HTTPClient.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/services/Analytics.h"
#include "platform/services/ApplicationState.h"
#include "platform/services/PushRegistration.h"
#include "platform/services/StatusBar.h"

#include <filesystem>
#include <string>

// A delegate that plays a chosen application version.
class VersionedDelegate : public QXBPMAppDelegate {
public:
    explicit VersionedDelegate(std::string version)
        : m_version(std::move(version))
    {
    }

protected:
    std::string applicationVersion() const override { return m_version; }

private:
    std::string m_version;
};

// Every test gets fresh Documents and Library folders, a virtual clock and the platform services
// of a new process; launch() then starts the application as the entry point does.
class AppTest : public UITest {
protected:
    void SetUp() override
    {
        UITest::SetUp();
        m_sandbox = enterFreshAppSandbox("qx-app-" + std::to_string(::getpid()) + "-" + std::to_string(s_counter++));
        resetServices();
    }

    void TearDown() override
    {
        m_delegate.reset();
        QXSessionState::install(nullptr);
        resetServices();
        qx::UserDefaults::resetStandardUserDefaults();
        // Screens hand work such as text pictures to background queues, which write into the
        // sandbox; it goes only once they are done.
        qx::DispatchQueue::waitForWorkers();
        qx::RunLoop::main().runUntilIdle();
        qx::DispatchQueue::waitForWorkers();
        // The network thread writes the cookie file back when it finds it gone (the upgrade reset
        // empties Documents). Waiting for it keeps that write from racing the removal below; one
        // that a late transfer still starts may leave a file behind in the temporary folder, which
        // is no failure of the test.
        qx::HTTPClient::shared().flushCookies();
        std::error_code ignored;
        std::filesystem::remove_all(m_sandbox, ignored);
        UITest::TearDown();
    }

    static void resetServices()
    {
        qx::PushRegistration::shared().reset();
        qx::ApplicationState::shared().reset();
        qx::Analytics::shared().reset();
        qx::StatusBar::shared().setStyle(qx::StatusBarStyle::Default);
        qx::AudioSession::sharedInstance().reset();
        qx::ProximitySensor::shared().reset();
        qx::Vibration::shared().reset();
        qx::Reachability::setDeviceStatus(qx::NetworkStatus::ReachableViaWiFi);
        qx::RunLoop::main().runUntilIdle();
    }

    std::shared_ptr<QXBPMAppDelegate> launch(std::string version = "1.0.0", qx::Value options = qx::Value())
    {
        m_delegate.reset();
        m_delegate = QXBPMAppDelegate::launch(std::make_shared<VersionedDelegate>(std::move(version)), options);
        runUntilIdle();
        return m_delegate;
    }

    std::string documentsPath(const std::string& name) const { return (m_sandbox / "Documents" / name).string(); }

    // Whether a view in sight in any window shows a text containing the given one.
    static bool screenShows(const std::string& text)
    {
        std::function<bool(const qx::View&)> search = [&](const qx::View& view) {
            if (view.isHidden() || view.alpha() < 0.01)
                return false;
            if (view.visibleText().find(text) != std::string::npos)
                return true;
            for (auto& subview : view.subviews()) {
                if (search(*subview))
                    return true;
            }
            return false;
        };
        for (auto* window : qx::Window::windows()) {
            if (search(*window))
                return true;
        }
        return false;
    }

    std::filesystem::path m_sandbox;
    std::shared_ptr<QXBPMAppDelegate> m_delegate;
    static inline int s_counter = 0;
};
