#pragma once

// The development server with a logged-on user, and a window whose navigation controller shows the
// screen under test: what the personal pages need to load, be tapped and go back.

#include "tests/net/ServerTestFixture.h"

#include "foundation/QXScreenRegistry.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/runtime/RunLoop.h"
#include "platform/services/URLOpener.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <functional>
#include <string>

class MeScreenTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        qx::URLOpener::shared().reset();
        m_window = std::make_shared<qx::Window>();
        m_window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(-1, false);
        m_window->setRootViewController(nullptr);
        m_window = nullptr;
        m_navigation = nullptr;
        QXScreenRegistry::unregisterAll();
        qx::URLOpener::shared().reset();
        ServerTest::TearDown();
    }

    // A root screen in a navigation controller, with the screen pushed onto it.
    template <typename Screen>
    std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen)
    {
        m_rootScreen = std::make_shared<qx::ViewController>();
        m_navigation = qx::NavigationController::create(m_rootScreen);
        m_window->setRootViewController(m_navigation);
        qx::RunLoop::main().runUntilIdle();
        m_navigation->pushViewController(screen, false);
        settleScreens();
        return screen;
    }

    // Lets answers arrive, animations end and the window lay itself out.
    void settleScreens(double seconds = 1)
    {
        settle();
        qx::RunLoop::main().advance(seconds);
        m_window->layoutNow();
        qx::RunLoop::main().runUntilIdle();
    }

    // The topmost alert with that title, or none.
    static std::shared_ptr<qx::AlertView> alertTitled(const std::string& title)
    {
        auto alerts = qx::AlertView::visibleAlerts();
        for (auto it = alerts.rbegin(); it != alerts.rend(); ++it) {
            if ((*it)->title() == title)
                return *it;
        }
        return nullptr;
    }
    // Taps a button of the alert as a user would.
    void tapAlertButton(const std::shared_ptr<qx::AlertView>& alert, long index)
    {
        ASSERT_TRUE(alert);
        auto button = alert->buttonAtIndex(index);
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
        settleScreens();
    }

    // A load that fails as `fail` makes it. A refusal is the screen's to tell, in its own alert with
    // the server's message (`refusal`); anything else the sender tells (`senderAlert`) and the screen
    // shows no alert of its own.
    struct FailedLoad {
        const char* name;
        std::function<void(devserver::DevServer&)> fail;
        std::string refusal;
        std::string senderAlert;
    };
    // Checks that the failed load was told as it should be, the screen's own alert titled `title`.
    void expectFailedLoadTold(const FailedLoad& load, const std::string& title)
    {
        auto alert = alertTitled(title);
        if (load.refusal.empty()) {
            EXPECT_FALSE(alert) << "the screen told what the sender tells";
            EXPECT_NE(std::find(shown.alerts.begin(), shown.alerts.end(), load.senderAlert), shown.alerts.end());
        } else {
            EXPECT_TRUE(alert) << "the refusal was not shown";
            if (alert) {
                EXPECT_EQ(alert->message(), load.refusal);
            }
        }
    }
    // Dismisses the alerts and lifts the server's faults and canned answers, for the next case.
    void endFailedLoad()
    {
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(-1, false);
        server.clearFaults();
        server.clearCannedAnswers();
    }

    std::shared_ptr<qx::Window> m_window;
    std::shared_ptr<qx::NavigationController> m_navigation;
    std::shared_ptr<qx::ViewController> m_rootScreen;
};
