/*
 * Brings the process-wide platform objects back to a known state around each test, so that one
 * test's leftovers do not reach the next. SetUp clears them before it builds the host, and
 * TearDown destroys the host before it clears them again. A derived fixture must run this SetUp
 * before it uses the host or window.
 */
#pragma once

#include "platform/host/HeadlessHost.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/HookRegistry.h"
#include "platform/runtime/RunLoop.h"
#include "platform/services/ApplicationState.h"
#include "platform/services/PushRegistration.h"
#include "platform/services/StatusBar.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

// Each test gets a headless host on a virtual clock over a clean run loop, and a folder of its own
// for files it writes.
class HeadlessHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::RunLoop::main().reset();
        qx::Animator::shared().reset();
        qx::Keyboard::shared().reset();
        qx::Screen::mainScreen().reset();
        qx::StatusBar::shared().reset();
        qx::ApplicationState::shared().reset();
        qx::PushRegistration::shared().reset();
        // Called here and not in a constructor, so a derived fixture's override of options() takes
        // effect.
        m_host.emplace(options());
        m_folder = std::filesystem::temp_directory_path() / ("qx_host_tests_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A killed run may have left files under a reused process id.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }

    void TearDown() override
    {
        m_host.reset();
        qx::ApplicationState::shared().reset();
        qx::PushRegistration::shared().reset();
        qx::Keyboard::shared().reset();
        // SetUp does not clear hooks, so those a test adds must go here.
        qx::HookRegistry::shared().removeAll();
        qx::Animator::shared().reset();
        qx::RunLoop::main().reset();
        qx::Screen::mainScreen().reset();
        std::filesystem::remove_all(m_folder);
    }

    virtual qx::HeadlessHost::Options options() { return {}; }

    // Valid only between SetUp and TearDown; outside them the optional is empty.
    qx::HeadlessHost& host() { return *m_host; }
    qx::Window& window() { return m_host->window(); }
    double now() const { return qx::Clock::current().now(); }

    // Optional, so that the host is built after the resets, not with the fixture.
    std::optional<qx::HeadlessHost> m_host;
    std::filesystem::path m_folder;
};
