#pragma once

#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/runtime/HookRegistry.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>

// Every test runs on a virtual clock with a fresh window of the default 320 × 568 screen.
class UITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_clock = std::make_shared<qx::VirtualClock>(1000);
        qx::Clock::setCurrent(m_clock);
        qx::RunLoop::main().reset();
        qx::RunLoop::main().adoptCurrentThread();
        qx::Animator::shared().reset();
        qx::Screen::mainScreen().reset();
        qx::Keyboard::shared().reset();
        m_window = std::make_shared<qx::Window>();
        m_window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        m_window.reset();
        // A test that leaves a landscape screen in front leaves the screen turned.
        qx::Screen::mainScreen().reset();
        qx::Keyboard::shared().reset();
        qx::HookRegistry::shared().removeAll();
        qx::Animator::shared().reset();
        qx::RunLoop::main().reset();
        qx::Clock::reset();
    }

    void advance(double seconds) { qx::RunLoop::main().advance(seconds); }
    void runUntilIdle() { qx::RunLoop::main().runUntilIdle(); }

    std::shared_ptr<qx::VirtualClock> m_clock;
    std::shared_ptr<qx::Window> m_window;
};
