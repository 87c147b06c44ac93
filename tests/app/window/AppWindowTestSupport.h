#pragma once

// The application in the desktop window (GtkHost) against a development server of the test's own,
// walked as a user walks it: the walks' script steps run through the window (WindowScriptHost), so
// a tap is a mouse click that lands on whatever stands in front, and a snapshot is what the display
// shows. A test then looks at the window's picture and clicks in it. Each test launches the
// application afresh in a sandbox of its own.

#include "tests/app/AppSandbox.h"
#include "tests/app/ScriptedWalk.h"

#include "app/QXBPMAppDelegate.h"
#include "devserver/DevServer.h"
#include "logon/QXLogonViewController.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "platform/host/GtkHost.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/ScriptRunner.h"
#include "platform/host/WindowScriptHost.h"
#include "platform/host/WindowStack.h"
#include "platform/net/HTTPClient.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/RunLoop.h"
#include "platform/services/ApplicationState.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

// The last view, in drawing order, of the visible windows' trees that WANTED accepts, leaving out
// hidden views and what they hold: what the window shows in front.
inline std::shared_ptr<qx::View> lastViewShown(const std::function<bool(qx::View&)>& wanted)
{
    std::shared_ptr<qx::View> found;
    std::function<void(qx::View&)> look = [&](qx::View& view) {
        if (view.isHidden() || view.alpha() <= 0)
            return;
        if (wanted(view))
            found = view.shared_from_this();
        for (auto& subview : view.subviews())
            look(*subview);
    };
    for (auto* window : qx::WindowStack::visibleWindows())
        look(*window);
    return found;
}

class AppWindowTest : public ::testing::Test {
protected:
    AppWindowTest() = default;
    // The server serves the data set of that folder instead of the demonstration's own.
    explicit AppWindowTest(std::string dataFolder)
        : server(std::move(dataFolder))
    {
    }

    void SetUp() override
    {
        if (!std::getenv("QX_SOURCE_DIR"))
            GTEST_SKIP() << "run through ctest, which names the source folder";
        if (!qx::GtkHost::initialize())
            GTEST_SKIP() << "no display: run this test under xvfb-run or with DISPLAY set";
        m_sandbox = enterFreshAppSandbox("qx-app-window-" + std::to_string(::getpid()));
        std::string error;
        ASSERT_TRUE(server.start(0, &error)) << error;
        QXLogonViewController::setBuiltInDefaultServerAddress(server.baseUrl());
        m_host.emplace(hostOptions);
        m_delegate = QXBPMAppDelegate::launch(std::make_shared<QXBPMAppDelegate>(), qx::Value());
        m_host->show();
        m_script.emplace(*m_host);
        m_script->runUntilIdle();
    }

    void TearDown() override
    {
        if (m_host) {
            qx::ApplicationState::shared().terminate();
            m_script->runUntilIdle();
            for (auto& request : qx::HTTPClient::shared().operations())
                request->clearCallbacksAndCancel();
            qx::DispatchQueue::waitForWorkers();
            m_script.reset();
            m_delegate.reset();
            m_host.reset();
        }
        server.stop();
        std::error_code ignored;
        if (!m_sandbox.empty())
            std::filesystem::remove_all(m_sandbox, ignored);
    }

    // Walks the steps of the files (relative to the source tree's tests/, as the walks name them)
    // in the window, their waits lengthened for the real clock as the walks' are. Snapshots go into
    // the build folder's walks/NAME.
    ::testing::AssertionResult walk(const std::string& name, const std::vector<std::string>& parts, const std::map<std::string, std::string>& placeholders = {})
    {
        std::filesystem::path folder = walktest::freshFolder(name);
        if (auto written = walktest::writeScript(folder, parts, "walk.txt", placeholders); !written)
            return written;
        walktest::lengthenRealClockWaits(folder / "walk.txt");
        qx::ScriptRunner runner(*m_script);
        runner.setBaseDirectory(folder);
        auto result = runner.runFile(folder / "walk.txt");
        if (!result.succeeded)
            return ::testing::AssertionFailure() << result.error << "\n" << qx::HeadlessHost::dump();
        return ::testing::AssertionSuccess();
    }

    // Runs script steps given as text, as walk() runs a walk's files.
    ::testing::AssertionResult steps(const std::string& text)
    {
        qx::ScriptRunner runner(*m_script);
        auto result = runner.run(text);
        if (!result.succeeded)
            return ::testing::AssertionFailure() << result.error << "\n" << qx::HeadlessHost::dump();
        return ::testing::AssertionSuccess();
    }

    // Lets the window run until nothing moves on it and a frame has been drawn since.
    void settle()
    {
        m_host->runUntil([&] {
            m_script->wait(0.2);
            return !qx::Animator::shared().hasRunningAnimations();
        }, 60);
        m_script->snapshot();
    }

    // What the window shows now, and what the view tree draws, both at the window's pixels: where
    // the window shows what the views draw, the two agree.
    qx::Image windowPicture() { return m_script->snapshot(); }
    qx::Image treePicture()
    {
        qx::BitmapContext bitmap(qx::Screen::mainScreen().size(), m_host->pixelsPerPoint(), true);
        qx::WindowStack::render(bitmap.context());
        return std::move(bitmap).takeImage();
    }

    // The share of the pixels of a part of the screen (in points) in which the two pictures differ
    // by more than a quarter in some channel.
    double differingShare(const qx::Image& first, const qx::Image& second, const qx::Rect& part)
    {
        double pixels = m_host->pixelsPerPoint();
        int counted = 0;
        int differing = 0;
        for (int y = static_cast<int>(part.y() * pixels); y < static_cast<int>(part.maxY() * pixels); ++y) {
            for (int x = static_cast<int>(part.x() * pixels); x < static_cast<int>(part.maxX() * pixels); ++x) {
                if (x >= first.pixelWidth() || y >= first.pixelHeight() || x >= second.pixelWidth() || y >= second.pixelHeight())
                    continue;
                auto a = first.pixelColor(x, y);
                auto b = second.pixelColor(x, y);
                ++counted;
                differing += std::abs(a.red - b.red) > 0.25 || std::abs(a.green - b.green) > 0.25 || std::abs(a.blue - b.blue) > 0.25;
            }
        }
        return counted ? static_cast<double>(differing) / counted : 1;
    }

    // Whether the window shows, in the part, what the view tree draws there.
    ::testing::AssertionResult showsTheTreesDrawing(const qx::Rect& part, double tolerance = 0.05)
    {
        double share = 1;
        bool shown = m_host->runUntil([&] {
            share = differingShare(windowPicture(), treePicture(), part);
            return share <= tolerance;
        }, 30);
        if (shown)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << share << " of the pixels of " << part.x() << " " << part.y() << " " << part.width() << " " << part.height()
                                             << " differ from the views' drawing";
    }

    // Where a text the screen shows can be touched, as a person finds it.
    std::optional<qx::Point> pointOfText(const std::string& text)
    {
        auto target = qx::HeadlessHost::findText(text);
        return target ? std::optional<qx::Point>(target->point) : std::nullopt;
    }

    // The window's screen and zoom, which a test may set before SetUp.
    qx::GtkHost::Options hostOptions;
    devserver::DevServer server;
    std::optional<qx::GtkHost> m_host;
    std::optional<qx::WindowScriptHost> m_script;

private:
    std::filesystem::path m_sandbox;
    std::shared_ptr<QXBPMAppDelegate> m_delegate;
};
