#pragma once

// A development server on loopback, a session pointed at it, a virtual clock and a recorder of
// everything the server layer shows the user.

#include "devserver/DevServer.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXRootTabBarOwner.h"
#include "net/QXServerNotices.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/FileSystem.h"
#include "platform/net/HTTPClient.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/AlertView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

struct ShownNotices {
    std::vector<std::string> alerts;
    std::vector<std::string> checkmarks;
    std::vector<std::string> questions;
    int hudDismissals { 0 };
    // The button the next questions are answered with; none leaves them open.
    std::vector<std::function<void(int64_t)>> openQuestions;
};

class TestSession : public QXSessionState {
public:
    void dismissRootTabBar(std::function<void()> completion) override
    {
        ++tabBarDismissals;
        QXSessionState::dismissRootTabBar(std::move(completion));
    }
    void presentWebPage(const std::string& title, const qx::Value& url) override { presentedPages.push_back(title + " " + url.stringValue()); }
    std::shared_ptr<QXRootTabBarOwner> rootTabBarOwner() const override { return logon.lock(); }

    int tabBarDismissals { 0 };
    // The log-on screen that ends the session, when a test has one.
    std::weak_ptr<QXRootTabBarOwner> logon;
    std::vector<std::string> presentedPages;
};

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::Clock::setCurrent(std::make_shared<qx::VirtualClock>());
        qx::RunLoop::main().reset();
        qx::RunLoop::main().adoptCurrentThread();
        m_root = std::filesystem::temp_directory_path()
            / ("qx-sender-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "Documents");
        m_previousDocuments = qx::FileSystem::documentsDirectory();
        qx::FileSystem::setDocumentsDirectory((m_root / "Documents").string());
        qx::HTTPClient::shared().setCookieJarPath((m_root / "Documents" / "Cookies").string());
        qx::Reachability::setDeviceStatus(qx::NetworkStatus::ReachableViaWiFi);
        QXInternetConnecter::resetState();

        QXServerNotices::Presenter presenter;
        presenter.alert = [this](const std::string& title, const std::string& details) {
            shown.alerts.push_back(details.empty() ? title : title + "|" + details);
        };
        presenter.hudComplete = [this](const std::string& title) { shown.checkmarks.push_back(title); };
        presenter.hudDismiss = [this] { ++shown.hudDismissals; };
        presenter.ask = [this](const std::string& title, const std::string&, const std::string&, const std::string&,
                            std::function<void(int64_t)> clicked) {
            shown.questions.push_back(title);
            shown.openQuestions.push_back(std::move(clicked));
        };
        QXServerNotices::setPresenter(presenter);

        session = std::make_shared<TestSession>();
        QXSessionState::install(session);
        std::string error;
        ASSERT_TRUE(server.start(0, &error)) << error;
        session->setBaseUrl(server.baseUrl());
    }

    void TearDown() override
    {
        // Whatever is still running belongs to a test body that has ended: it goes without a word.
        for (auto& request : qx::HTTPClient::shared().operations())
            request->clearCallbacksAndCancel();
        // A download whose file was already being moved into place cannot be cancelled: its end is
        // on its way to the main queue, which is emptied below. It arrives first, or the request
        // would stay among the client's operations into the next test.
        EXPECT_TRUE(waitFor([] { return qx::HTTPClient::shared().operationCount() == 0; }, settleDeadline))
            << "requests still running after the test:" << requestsInFlight();
        // The network thread writes the cookie jar (a temporary file, then the jar) after those
        // requests: it lets go of this test's folder before the folder is removed.
        qx::HTTPClient::shared().setCookieJarPath({});
        qx::HTTPClient::shared().flushCookies();
        qx::RunLoop::main().reset();
        QXServerNotices::setPresenter({});
        QXSessionState::install(nullptr);
        QXInternetConnecter::resetState();
        qx::Reachability::setDeviceStatus(qx::NetworkStatus::ReachableViaWiFi);
        server.stop();
        qx::FileSystem::setDocumentsDirectory(m_previousDocuments);
        qx::Clock::reset();
        std::filesystem::remove_all(m_root);
    }

    // The deadline bounds a failing test only; it is generous for a machine several times slower.
    bool waitFor(const std::function<bool()>& predicate, double seconds = 120)
    {
        return qx::RunLoop::main().runUntil(predicate, seconds);
    }

    // The alerts that screens show on the screen, as "title|message", oldest first; the sender's own
    // notices are in shown instead.
    static std::vector<std::string> screenAlertTexts()
    {
        std::vector<std::string> texts;
        for (auto& alert : qx::AlertView::visibleAlerts())
            texts.push_back(alert->title() + "|" + alert->message());
        return texts;
    }

    // Runs the main loop until the server has logged at least that many requests.
    bool waitForServer(size_t count)
    {
        return waitFor([&] { return server.requests().size() >= count; });
    }

    // Lets every answer in flight arrive, and the work that answers start on the worker threads end
    // (a form or its values built off the main queue, the field rules, pictures), then runs what that
    // work handed to the main queue (a build's publication). Without the second wait a busy machine
    // lets the test go on while a build is still on a worker, and the build lands in the middle of a
    // later step. Work that does not end within the generous deadline fails the test.
    // A test that holds answers back on the server on purpose (a Delay rule it releases later) says
    // how many here while it holds them.
    void settle()
    {
        auto& client = qx::HTTPClient::shared();
        EXPECT_TRUE(waitFor([&] { return client.operationCount() <= answersHeldBack; }, settleDeadline))
            << "answers still in flight after " << settleDeadline << " s (" << answersHeldBack << " held back on purpose):" << requestsInFlight();
        EXPECT_TRUE(waitFor([] { return qx::DispatchQueue::workersIdle(); }, settleDeadline)) << "a worker's task did not end within " << settleDeadline << " s";
        qx::RunLoop::main().runUntilIdle();
    }

    static constexpr double settleDeadline = 120;
    size_t answersHeldBack = 0;

    static std::string requestsInFlight()
    {
        std::string list;
        for (auto& request : qx::HTTPClient::shared().operations())
            list += "\n  " + request->url();
        return list;
    }

    std::string dataEndpoint() const { return QXInternetConnecter::dataEndpoint(server.baseUrl()); }

    // Logs the demonstration user on through the sender, as the log-on screen does, and fills the
    // session user.
    void logOn(const std::string& user = devserver::DevServer::demoUser,
        const std::string& password = devserver::DevServer::demoPassword)
    {
        bool done = false;
        qx::Value params = qx::Value::dictionary({ { "action", "logOn" }, { "tenantName", devserver::DevServer::demoTenant },
            { "userName", user } });
        if (!password.empty())
            params.set("password", password);
        QXInternetConnecter::requestWithBaseUrl(
            QXInternetConnecter::logonEndpoint(server.baseUrl()), params,
            [&](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
                if (!outcome.success())
                    return;
                auto& envelope = answer.envelope;
                auto positionInfo = envelope->data().get("positionInfo");
                auto userDic = envelope->data().get("user");
                auto tenant = envelope->data().get("tenant");
                session->setLogonCredentials(devserver::DevServer::demoTenant, user,
                    password.empty() ? qx::Value() : qx::Value(password));
                session->currentUser()->setOuName(positionInfo.get("OUName"));
                session->currentUser()->setCurrentPositionName(positionInfo.get("PositionName"));
                session->currentUser()->setUserId(userDic.get("Id"));
                session->currentUser()->setTenantId(tenant.get("Id"));
                session->currentUserNamesChanged();
                session->setUserActive(true);
                done = true;
            });
        ASSERT_TRUE(waitFor([&] { return done; })) << "log-on did not succeed";
        server.clearRequests();
    }

    void answerQuestion(int64_t index)
    {
        ASSERT_FALSE(shown.openQuestions.empty());
        auto clicked = shown.openQuestions.front();
        shown.openQuestions.erase(shown.openQuestions.begin());
        clicked(index);
    }

    devserver::DevServer server;
    std::shared_ptr<TestSession> session;
    ShownNotices shown;

private:
    std::filesystem::path m_root;
    std::string m_previousDocuments;
};
