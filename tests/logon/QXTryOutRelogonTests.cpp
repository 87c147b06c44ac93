// A try-out account chosen after a real log-on: the re-logon that an expired session brings must
// carry the try-out names and no password, never the earlier user's.

#include "../net/ServerTestFixture.h"

#include "logon/QXExperienceViewController.h"
#include "logon/QXLogonViewController.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using namespace qx;

namespace {

// Runs each test against a library directory of its own beside the documents directory, resetting
// the standard user defaults after each switch of directory. The test moves one session through a
// password log-on, a choice from the try-out list and an expiry on the server. A data request then
// brings on the second log-on, whose fields are checked before the request itself must succeed.
class TryOutRelogonTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        auto library = std::filesystem::path(FileSystem::documentsDirectory()).parent_path() / "Library";
        std::filesystem::create_directories(library);
        m_previousLibrary = FileSystem::libraryDirectory();
        FileSystem::setLibraryDirectory(library.string());
        UserDefaults::resetStandardUserDefaults();
    }

    void TearDown() override
    {
        // The window is still null when a test stops at an assertion before creating it.
        if (m_window)
            m_window->setRootViewController(nullptr);
        m_window.reset();
        ServerTest::TearDown();
        FileSystem::setLibraryDirectory(m_previousLibrary);
        UserDefaults::resetStandardUserDefaults();
    }

    std::shared_ptr<Window> m_window;

private:
    std::string m_previousLibrary;
};

TEST_F(TryOutRelogonTest, ReLogonAfterChoosingATryOutAccountSendsItsNamesWithoutTheEarlierPassword)
{
    // The demonstration user is logged on with a password.
    logOn();
    // Proves there is an earlier password to leak; without one, the check for a missing password
    // would prove little.
    ASSERT_EQ(session->currentUser()->password(), Value(devserver::DevServer::demoPassword));

    m_window = std::make_shared<Window>(Screen::mainScreen().bounds());
    m_window->makeKeyAndVisible();
    auto logon = std::make_shared<QXLogonViewController>();
    m_window->setRootViewController(logon);
    RunLoop::main().runUntilIdle();
    logon->setLaunchAnimationDone(true);

    // The try-out list hands back the chosen account's tenant and user.
    logon->showExperienceViewController();
    auto list = std::dynamic_pointer_cast<QXExperienceViewController>(logon->presentedViewController());
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->chooseDoneBlock());
    list->chooseDoneBlock()(Value::dictionary({ { "TenantName", "qxdemo" }, { "LoginName", "tiyan_xiaoshou" } }));
    ASSERT_TRUE(waitFor([&] { return session->userActive() && server.requestsForAction("logOn").size() == 1; }));
    settle();
    RunLoop::main().advance(2);

    // The try-out choice has already recorded one logOn, so without this the wait below would end
    // at once on that old request.
    server.clearRequests();
    server.expireSessions();
    bool succeeded = false;
    QXInternetConnecter::requestWithBaseUrl(dataEndpoint(), Value::dictionary({ { "action", "getProductFields" } }),
        [&](const QXEnvelopeAnswer&, const QXOutcome& outcome) { succeeded = outcome.success(); });
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("logOn").size() == 1; }));
    settle();
    auto relogon = server.requestsForAction("logOn")[0];
    EXPECT_EQ(relogon.field("userName"), "tiyan_xiaoshou");
    // The field must be absent altogether: a password sent as empty text fails here too.
    EXPECT_FALSE(relogon.hasField("password"));

    // The data request is replayed only after this delay, so the run loop's clock is moved on by
    // it before waiting for success.
    RunLoop::main().advance(QXInternetConnecter::relogonReplayDelay);
    ASSERT_TRUE(waitFor([&] { return succeeded; }));
}

} // namespace
