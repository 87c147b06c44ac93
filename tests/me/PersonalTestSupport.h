#pragma once

// The personal pages on a logged-on demonstration user: the session user filled as the log-on
// screen fills it, a navigation stack in the window for the pages to be pushed on, and the alerts
// the pages show found by their titles.

#include "tests/attachments/DownloadScreenTestSupport.h"

#include "foundation/QXDevicePermissions.h"
#include "foundation/QXFilesManager.h"
#include "foundation/QXNavigationController.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"

#include <string>
#include <vector>

class PersonalPageTest : public DownloadScreenTest {
protected:
    void SetUp() override
    {
        DownloadScreenTest::SetUp();
        QXDevicePermissions::shared().reset();
    }
    void TearDown() override
    {
        QXDevicePermissions::shared().reset();
        DownloadScreenTest::TearDown();
    }

    // Logs on and fills what the personal pages read of the session user.
    void logOnUser(const std::string& user = devserver::DevServer::demoUser, const std::string& password = devserver::DevServer::demoPassword)
    {
        logOn(user, password);
        qx::Value answer;
        bool done = false;
        // The log-on answer again, for the names, gender and positions.
        QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::logonEndpoint(server.baseUrl()),
            qx::Value::dictionary({ { "action", "logOn" }, { "tenantName", devserver::DevServer::demoTenant }, { "userName", user }, { "password", password } }),
            [&](const QXEnvelopeAnswer& reply, const QXOutcome& outcome) {
                if (outcome.success())
                    answer = reply.envelope->data();
                done = outcome.success();
            });
        ASSERT_TRUE(waitFor([&] { return done; }));
        auto& me = *session->currentUser();
        me.setUserRealName(answer["user"]["Name"]);
        me.setGender(answer["user"]["Gender"]);
        me.setPositionsArray(answer["positionInfo"]["UserPositions"]);
        session->setExtendInfo(answer["ExtendInfo"]);
        server.clearRequests();
    }

    // The application's navigation stack in the window with the screen at its root.
    template<typename Screen> std::shared_ptr<Screen> showInStack(std::shared_ptr<Screen> screen)
    {
        m_navigation = QXNavigationController::create(screen);
        present(m_navigation);
        return screen;
    }

    static std::shared_ptr<qx::AlertView> alertTitled(const std::string& title)
    {
        auto alerts = qx::AlertView::visibleAlerts();
        for (auto it = alerts.rbegin(); it != alerts.rend(); ++it) {
            if ((*it)->title() == title)
                return *it;
        }
        return nullptr;
    }
    // Taps the button of the alert with that title.
    static bool answerAlertTitled(const std::string& title, long button)
    {
        auto alert = alertTitled(title);
        if (!alert || !alert->buttonAtIndex(button))
            return false;
        alert->buttonAtIndex(button)->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
        qx::RunLoop::main().runUntilIdle();
        return true;
    }

    std::vector<std::string> actionsSent() const
    {
        std::vector<std::string> actions;
        for (auto& request : server.requests())
            actions.push_back(request.action);
        return actions;
    }

    std::shared_ptr<qx::NavigationController> m_navigation;
};
