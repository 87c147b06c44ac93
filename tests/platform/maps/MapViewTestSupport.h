/*
 * Gives map view tests a visible key window and clears the shared animation, keyboard and call-log
 * objects on both sides of each test, so that none sees what another left.
 */
#pragma once

#include "MapsTestSupport.h"

#include "platform/maps/MapKitCallLog.h"
#include "platform/runtime/HookRegistry.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

// Map view tests add a fresh key window of the default screen and an empty kit call log.
class MapViewTest : public MapsTest {
protected:
    void SetUp() override
    {
        MapsTest::SetUp();
        qx::Animator::shared().reset();
        qx::Screen::mainScreen().reset();
        qx::Keyboard::shared().reset();
        qx::MapKitCallLog::shared().clear();
        m_window = std::make_shared<qx::Window>();
        m_window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // The window is let go before the shared objects are cleared, so whatever its release sets
        // off is cleared with them.
        m_window.reset();
        qx::Keyboard::shared().reset();
        qx::HookRegistry::shared().removeAll();
        qx::Animator::shared().reset();
        qx::MapKitCallLog::shared().clear();
        MapsTest::TearDown();
    }

    std::shared_ptr<qx::Window> m_window;
};
