#pragma once

// A window holding a tab's navigation controller, a session with a user, a virtual clock and a
// sandboxed Documents folder: what the home screens need to be shown and tapped.

#include "foundation/QXDevicePermissions.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/FileSystem.h"
#include "platform/net/HTTPClient.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

class HomeScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::Clock::setCurrent(std::make_shared<qx::VirtualClock>());
        qx::RunLoop::main().reset();
        qx::RunLoop::main().adoptCurrentThread();
        m_root = std::filesystem::temp_directory_path()
            / ("qx-home-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "Documents");
        m_previousDocuments = qx::FileSystem::documentsDirectory();
        qx::FileSystem::setDocumentsDirectory((m_root / "Documents").string());
        QXDevicePermissions::shared().reset();
        QXDevicePermissions::shared().cameraStatus = [] { return QXDevicePermissions::AuthorizationStatus::Authorized; };
        QXDevicePermissions::shared().locationStatus = [] { return QXDevicePermissions::AuthorizationStatus::Authorized; };
        if (!session) {
            session = std::make_shared<QXSessionState>();
            session->setCurrentUser(std::make_shared<QXUserModel>());
        }
        QXSessionState::install(session);
        window = std::make_shared<qx::Window>(qx::Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // Screens the test body opened may still be loading, and an answer that arrives later must not
        // show its alert in the next test: running requests go without a word, shown alerts are closed.
        for (auto& request : qx::HTTPClient::shared().operations())
            request->clearCallbacksAndCancel();
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        window->setRootViewController(nullptr);
        window.reset();
        qx::RunLoop::main().reset();
        QXSessionState::install(nullptr);
        QXDevicePermissions::shared().reset();
        qx::FileSystem::setDocumentsDirectory(m_previousDocuments);
        qx::Clock::reset();
        std::filesystem::remove_all(m_root);
    }

    // Shows the screen as the root of a navigation controller in the window.
    std::shared_ptr<qx::NavigationController> showInNavigation(std::shared_ptr<qx::ViewController> root)
    {
        navigation = qx::NavigationController::create(std::move(root));
        window->setRootViewController(navigation);
        settle();
        return navigation;
    }

    // Lets pushes, presentations and queued work finish.
    void settle(double seconds = 1)
    {
        qx::RunLoop::main().runUntilIdle();
        qx::RunLoop::main().advance(seconds);
        qx::RunLoop::main().runUntilIdle();
    }

    std::filesystem::path documents() const { return m_root / "Documents"; }

    std::shared_ptr<QXSessionState> session;
    std::shared_ptr<qx::Window> window;
    std::shared_ptr<qx::NavigationController> navigation;

private:
    std::filesystem::path m_root;
    std::string m_previousDocuments;
};
