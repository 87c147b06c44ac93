// The log-on screen against the development server: log-on from the fields with the remembered
// users written back, the failure count that brings up the captcha page, automatic log-on at start,
// the map kits, the tab bar, and try-out log-ons.

#include "../net/ServerTestFixture.h"

#include "foundation/QXCheckBox.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXFilesManager.h"
#include "foundation/QXRememberedUsersFile.h"
#include "foundation/QXThinProgressBar.h"
#include "foundation/ViewControllerNewProperties.h"
#include "logon/QXAuthCodeViewController.h"
#include "logon/QXExperienceViewController.h"
#include "logon/QXLogonTabBarView.h"
#include "logon/QXLogonViewController.h"
#include "net/QXDataService.h"
#include "platform/base/Date.h"
#include "platform/base/PropertyList.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>

using namespace qx;

namespace {

// Runs the log-on screen in a window against the development server and checks what it sends,
// stores and shows. Each test starts with a new screen and a new session user, the launch already
// marked as over, so a successful log-on enters the tabs directly. logOnWith() fills the fields,
// presses the button and waits for the request and the animations; the tests then read the
// server's recorded requests, the remembered-users record, the user defaults and the views.
// Faults, canned answers and changed passwords on the server bring about the failures. Two tests
// build a further screen of their own to go through the launch phase.
class LogonFlowTest : public ServerTest {
protected:
    // The folders, defaults and session user are put in place before the screen is made, so that
    // it starts from this test's state and not from an earlier test's.
    void SetUp() override
    {
        ServerTest::SetUp();
        // Library goes beside the Documents folder, under the same parent.
        auto library = std::filesystem::path(FileSystem::documentsDirectory()).parent_path() / "Library";
        std::filesystem::create_directories(library);
        // The library directory is a setting of the whole process, so the old one is kept for
        // TearDown().
        m_previousLibrary = FileSystem::libraryDirectory();
        FileSystem::setLibraryDirectory(library.string());
        // Comes after the change of directory, so that defaults already held for the previous
        // Library folder do not stay in use.
        UserDefaults::resetStandardUserDefaults();
        session->setCurrentUser(std::make_shared<QXUserModel>());
        m_window = std::make_shared<Window>(Screen::mainScreen().bounds());
        m_window->makeKeyAndVisible();
        m_logon = std::make_shared<QXLogonViewController>();
        m_window->setRootViewController(m_logon);
        // Lets the screen appear before its launch is marked as over.
        RunLoop::main().runUntilIdle();
        // The launch page and guide are over: log-ons enter the application at once.
        m_logon->setLaunchAnimationDone(true);
    }

    // The window lets go of the screen first, then the server goes. The directory is restored
    // before the second reset, so that the defaults of this test's folder are not carried into the
    // next test.
    void TearDown() override
    {
        m_window->setRootViewController(nullptr);
        m_window.reset();
        m_logon.reset();
        ServerTest::TearDown();
        FileSystem::setLibraryDirectory(m_previousLibrary);
        UserDefaults::resetStandardUserDefaults();
    }

    // Types the values, presses the button and returns once the log-on has been sent and worked
    // off. It needs a log-on that really sends a request: with an empty field it would wait in
    // vain. A failed wait ends this helper only, and the calling test goes on.
    void logOnWith(const std::string& tenant, const std::string& user, const std::string& password, bool remember, bool autoLogon)
    {
        m_logon->tenantNameTextField()->setText(tenant);
        m_logon->userNameTextField()->setText(user);
        m_logon->passwordTextField()->setText(password);
        m_logon->rememberMeCheckBox()->setChecked(remember);
        m_logon->autoLogonCheckBox()->setChecked(autoLogon);
        // Counted before the press, so that earlier log-ons of the same test are not taken for
        // this one: with one recorded, the wait is for the second.
        size_t before = server.requestsForAction("logOn").size();
        m_logon->onLogOnClicked();
        ASSERT_TRUE(waitFor([&] { return server.requestsForAction("logOn").size() > before; }));
        // Seeing the request at the server is not enough; its answer has to be handled, and then
        // two seconds of run-loop time let the presentation of the tabs or the captcha page
        // finish.
        settle();
        RunLoop::main().advance(2);
    }

    Value storedRecord() const { return QXRememberedUsersFile::read(); }

    bool windowShows(const std::string& text) const { return !m_window->findViewsWithText(text).empty(); }

    std::shared_ptr<Window> m_window;
    std::shared_ptr<QXLogonViewController> m_logon;
    std::string m_previousLibrary;
};

// Logs on three times as two users, to follow both the session and the order and contents of the
// remembered-users record.
TEST_F(LogonFlowTest, RememberedLogonFillsTheSessionWritesTheRecordAndEntersTheTabs)
{
    logOnWith("qxdemo", "zhangwei", "qx2026", true, false);

    auto sent = server.requestsForAction("logOn");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("password"), "qx2026");
    // No captcha has been typed yet, so the field is absent and not merely empty.
    EXPECT_FALSE(sent[0].hasField("checkCode"));
    EXPECT_TRUE(session->userActive());
    EXPECT_TRUE(QXCommonUtil::checkNotNull(session->currentUser()->userRealName()));

    auto tabs = m_logon->tabBarController();
    ASSERT_TRUE(tabs);
    // The tabs are presented from the log-on screen, so dismissing them is the way back to it.
    EXPECT_EQ(tabs->presentingViewController(), m_logon.get());
    ASSERT_EQ(tabs->viewControllers().size(), 4u);
    std::vector<std::string> titles;
    // Each tab is a navigation controller; the title is that of the screen at its root.
    for (auto& navigation : tabs->viewControllers())
        titles.push_back(navigation->childViewControllers().front()->title());
    EXPECT_EQ(titles, (std::vector<std::string> { "工作", "关注", "功能导航", "我" }));
    EXPECT_EQ(m_logon->tabBarButtons().size(), 4u);

    Value record = storedRecord();
    // Remembering the user does not store the password: without automatic log-on it is written as
    // an empty string, in the list and in the map alike. The comparison is on JSON text, so the
    // order of the keys counts too.
    EXPECT_EQ(record["usersList"].toJSON(),
        R"([{"tenantName":"qxdemo","userName":"zhangwei","isRememberMe":true,"passWord":"","isAutoLogon":false}])");
    EXPECT_EQ(record["usersMap"].toJSON(), R"({"qxdemo":{"zhangwei":""}})");
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolValue("AutoLogon"));

    // Coming back to the log-on screen and logging on again with automatic log-on moves the entry
    // to the end without a second copy, and keeps the password.
    tabs->dismissViewControllerAnimated(false);
    RunLoop::main().advance(1);
    EXPECT_FALSE(m_logon->tabBarController());
    EXPECT_EQ(m_logon->tenantNameTextField()->text(), "");
    record = storedRecord();
    // A second user is needed to see the move: the list is then zhangwei, lina.
    logOnWith("qxdemo", "lina", "qx2026", true, false);
    m_logon->tabBarController()->dismissViewControllerAnimated(false);
    RunLoop::main().advance(1);
    // This time with automatic log-on, which makes the record keep the password.
    logOnWith("qxdemo", "zhangwei", "qx2026", true, true);
    record = storedRecord();
    // Two and not three: zhangwei's old entry is taken out and the new one appended, which leaves
    // lina, zhangwei.
    ASSERT_EQ(record["usersList"].count(), 2u);
    EXPECT_EQ(record["usersList"].at(0)["userName"].stringValue(), "lina");
    EXPECT_EQ(record["usersList"].at(1).toJSON(),
        R"({"tenantName":"qxdemo","userName":"zhangwei","isRememberMe":true,"passWord":"qx2026","isAutoLogon":true})");
    // Unlike the list, the map keeps zhangwei in first place and only the value changes.
    EXPECT_EQ(record["usersMap"]["qxdemo"].toJSON(), R"({"zhangwei":"qx2026","lina":""})");
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolValue("AutoLogon"));
    // A second tab bar reuses the own tab bar's buttons.
    EXPECT_EQ(m_logon->tabBarButtons().size(), 4u);
}

// The first log-on makes the record and the folder that the second one, without the mark, has to
// clear.
TEST_F(LogonFlowTest, LogonWithoutRememberMeForgetsTheUserAndEmptiesItsFolder)
{
    logOnWith("qxdemo", "zhangwei", "qx2026", true, false);
    m_logon->tabBarController()->dismissViewControllerAnimated(false);
    RunLoop::main().advance(1);
    std::string folder = QXFilesManager::getDirectoryForDocuments("qxdemo/zhangwei");
    // A file that stands for earlier downloads, to show whether the folder was emptied.
    std::ofstream(folder + "/cached") << "menus";

    logOnWith("qxdemo", "zhangwei", "qx2026", false, false);
    Value record = storedRecord();
    EXPECT_EQ(record["usersList"].toJSON(), "[]");
    EXPECT_EQ(record["usersMap"].toJSON(), "{}");
    // The contents go but the folder itself stays, so later writes into it find their directory.
    EXPECT_FALSE(std::filesystem::exists(folder + "/cached"));
    EXPECT_TRUE(std::filesystem::exists(folder));
}

// Leaves out one of the three fields in turn, so each is shown to be required by itself.
TEST_F(LogonFlowTest, EmptyFieldsAreRefusedWithoutARequest)
{
    for (auto fields : std::vector<std::array<const char*, 3>> { { "", "zhangwei", "qx2026" }, { "qxdemo", "", "qx2026" }, { "qxdemo", "zhangwei", "" } }) {
        m_logon->tenantNameTextField()->setText(fields[0]);
        m_logon->userNameTextField()->setText(fields[1]);
        m_logon->passwordTextField()->setText(fields[2]);
        // Pressed directly and not through logOnWith(), which would wait for a request that must
        // not come.
        m_logon->onLogOnClicked();
    }
    // Some time passes before the look at the server, so that a request sent late would be seen as
    // well.
    RunLoop::main().advance(0.5);
    EXPECT_TRUE(server.requestsForAction("logOn").empty());
    EXPECT_TRUE(windowShows("请输入完整的企业名、用户名和密码"));
}

// Follows one user from the failures through the captcha page to a log-on that succeeds with the
// typed text.
TEST_F(LogonFlowTest, ThirdPasswordFailureBringsUpTheCaptchaAndItsTextGoesWithTheNextLogon)
{
    server.setRefusePassword(true);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        logOnWith("qxdemo", "zhangwei", "wrong", true, false);
        EXPECT_EQ(m_logon->logonFailTimes(), attempt);
        // No page after the first and second failure; it comes with the third.
        EXPECT_EQ(static_cast<bool>(m_logon->presentedViewController()), attempt == 3);
    }
    EXPECT_TRUE(windowShows(devserver::DevServer::passwordErrorMessage));
    auto captcha = std::dynamic_pointer_cast<QXAuthCodeViewController>(m_logon->presentedViewController());
    ASSERT_TRUE(captcha);
    // A search that may match only at position 0, so a result of 0 means the address starts with
    // this text. What follows the question mark is left open.
    EXPECT_EQ(captcha->lastImageAddress().rfind(server.baseUrl() + "/checkCode.ashx?", 0), 0u);

    // The image view's loader belongs to the attachments layer; the test fetches the image itself,
    // with the session's cookies as the loader would.
    bool fetched = false;
    QXInternetConnecter::downloadFileWithUrl(captcha->lastImageAddress(), nullptr, nullptr,
        [&](const QXInternetConnecter::Request&, const QXOutcome&) { fetched = true; });
    ASSERT_TRUE(waitFor([&] { return fetched; }));
    // Read after the download, because it is the text of the image the server gave out last.
    std::string shown = server.lastCaptchaText();
    ASSERT_FALSE(shown.empty());
    captcha->authCodeTextField()->setText(shown);
    // Calls the field's return-key handler, which is how the typed text is submitted.
    captcha->textFieldShouldReturn(*captcha->authCodeTextField());
    RunLoop::main().advance(1);
    EXPECT_FALSE(m_logon->presentedViewController());
    // The page hands its text to the log-on screen, which keeps it for the next request.
    EXPECT_EQ(m_logon->authCode(), std::optional<std::string>(shown));

    server.setRefusePassword(false);
    // The same user logs on again, so the kept text goes along as checkCode, and the success sets
    // the count of failures back from 3 to 0.
    logOnWith("qxdemo", "zhangwei", "qx2026", true, false);
    EXPECT_EQ(server.requestsForAction("logOn").back().field("checkCode"), shown);
    EXPECT_EQ(m_logon->logonFailTimes(), 0);
}

// The captcha text and the failures counted for one user go with none of another user's log-ons:
// the next user's log-on carries no check code, and only their own third failure asks for one.
TEST_F(LogonFlowTest, ACaptchaTypedForOneUserGoesWithNoLogOnOfTheNext)
{
    server.setRefusePassword(true);
    for (int attempt = 1; attempt <= 3; ++attempt)
        logOnWith("qxdemo", "zhangwei", "wrong", true, false);
    auto captcha = std::dynamic_pointer_cast<QXAuthCodeViewController>(m_logon->presentedViewController());
    ASSERT_TRUE(captcha);
    // The text need not match an image: the test asks whether it is sent, not whether it is
    // accepted.
    captcha->authCodeTextField()->setText("abcd");
    captcha->textFieldShouldReturn(*captcha->authCodeTextField());
    RunLoop::main().advance(1);
    ASSERT_EQ(m_logon->authCode(), std::optional<std::string>("abcd"));

    // The first failure of lina counts as 1 and not as 4, so zhangwei's three are gone. The page
    // comes again only with lina's own third.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        logOnWith("qxdemo", "lina", "wrong", true, false);
        // logOnWith() has waited for this attempt's request, so the last one recorded is the right
        // one.
        auto sent = server.requestsForAction("logOn").back();
        EXPECT_EQ(sent.field("userName"), "lina");
        EXPECT_FALSE(sent.hasField("checkCode"));
        EXPECT_EQ(m_logon->logonFailTimes(), attempt);
        EXPECT_EQ(static_cast<bool>(m_logon->presentedViewController()), attempt == 3);
    }
}

// The server's demand for a check code does not wait for three failures: a single refusal puts the
// count at 3 and opens the page.
TEST_F(LogonFlowTest, CheckCodeFailureBringsUpTheCaptchaAtOnce)
{
    server.setRequireCaptcha(true);
    logOnWith("qxdemo", "zhangwei", "qx2026", true, false);
    EXPECT_EQ(m_logon->logonFailTimes(), 3);
    EXPECT_TRUE(std::dynamic_pointer_cast<QXAuthCodeViewController>(m_logon->presentedViewController()));
}

// A try-out account logs on by a separate call, past the fields and check boxes, so the
// credentials are placed in the session by hand.
TEST_F(LogonFlowTest, TryOutLogonSendsNoPasswordAndLeavesTheRecordAlone)
{
    // The password is an empty Value, and the request then has no password field at all. The check
    // code set below is sent all the same.
    session->setLogonCredentials(Value("qxdemo"), Value("tiyan_xiaoshou"), Value());
    m_logon->setAuthCode(std::string("c0de"));
    m_logon->logonForFreeAccount(true);
    // logOnWith() is not used here, so its waiting and settling are repeated.
    ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("logOn").empty(); }));
    settle();
    RunLoop::main().advance(2);
    auto sent = server.requestsForAction("logOn").front();
    EXPECT_FALSE(sent.hasField("password"));
    EXPECT_EQ(sent.field("checkCode"), "c0de");
    EXPECT_EQ(sent.field("userName"), "tiyan_xiaoshou");
    EXPECT_TRUE(session->userActive());
    EXPECT_TRUE(m_logon->tabBarController());
    // The record's file does not exist afterwards, so nothing was written, not even an empty list.
    EXPECT_FALSE(std::filesystem::exists(QXRememberedUsersFile::path()));
}

// Runs the launch twice, with a password the server accepts and one it refuses. In both cases the
// answer arrives under the launch image and takes effect only when the image is gone.
TEST_F(LogonFlowTest, AutomaticLogOnEntersAtTheEndOfTheLaunchOrShowsTheFailureItHeld)
{
    struct Case {
        const char* password;
        bool enters;
    } cases[] = { { "qx2026", true }, { "changed-since", false } };
    for (auto& c : cases) {
        SCOPED_TRACE(c.password);
        // Start-up has filled the session user from the last remembered user with automatic log-on.
        session->setCurrentUser(std::make_shared<QXUserModel>());
        session->setLogonCredentials(Value("qxdemo"), Value("zhangwei"), Value(c.password));
        session->currentUser()->setIsRememberMe(true);
        session->currentUser()->setIsAutoLogon(true);
        // Cleared so that an active session further down can only come from the automatic log-on.
        session->setUserActive(false);
        UserDefaults::standardUserDefaults().set("AutoLogon", Value(true));
        // The second round waits for exactly one log-on and must not count that of the first.
        server.clearRequests();
        // The fixture's screen has its launch marked as over; a new one goes through it from the
        // start.
        m_logon = std::make_shared<QXLogonViewController>();
        m_window->setRootViewController(m_logon);
        RunLoop::main().runUntilIdle();

        // The log-on went out at the first appearance; its answer waits for the launch image.
        ASSERT_TRUE(waitFor([&] { return server.requestsForAction("logOn").size() == 1; }));
        settle();
        // The answer is already handled and the session may be active, yet the tabs do not come
        // while the launch image is up.
        EXPECT_TRUE(m_logon->launchPageIfShown());
        EXPECT_FALSE(m_logon->tabBarController());
        EXPECT_EQ(session->userActive(), c.enters);
        if (!c.enters) {
            // The refusal is kept as text on the screen until it can be shown.
            EXPECT_EQ(m_logon->logonFailedMessage(), std::optional<std::string>("登录密码已被修改"));
        }

        // First the time of the launch image itself, then two seconds for the change to the tabs
        // or to the notice.
        RunLoop::main().advance(QXLogonViewController::launchDuration);
        RunLoop::main().advance(2);
        EXPECT_TRUE(m_logon->launchAnimationDone());
        EXPECT_FALSE(m_logon->guidePageIfShown());
        EXPECT_FALSE(m_logon->launchPageIfShown());
        EXPECT_EQ(static_cast<bool>(m_logon->tabBarController()), c.enters);
        // A success keeps the default for automatic log-on; a refusal switches it off, so the next
        // start does not try the same password again.
        EXPECT_EQ(UserDefaults::standardUserDefaults().boolValue("AutoLogon"), c.enters);
        if (c.enters) {
            EXPECT_EQ(m_logon->tabBarController()->presentingViewController(), m_logon.get());
            continue;
        }
        EXPECT_TRUE(windowShows("登录密码已被修改"));
        // Once shown, the held message is cleared and cannot appear a second time.
        EXPECT_FALSE(m_logon->logonFailedMessage());
        EXPECT_EQ(m_logon->passwordTextField()->text(), "");
    }
}

// The automatic log-on succeeds here, but a later answer ends the session while the launch image
// is up. The tabs that were due must then not appear.
TEST_F(LogonFlowTest, PasswordChangedDuringTheLaunchImageEndsOnTheLogonScreen)
{
    session->setCurrentUser(std::make_shared<QXUserModel>());
    session->setLogonCredentials(Value("qxdemo"), Value("zhangwei"), Value("qx2026"));
    session->currentUser()->setIsRememberMe(true);
    session->currentUser()->setIsAutoLogon(true);
    session->setUserActive(false);
    UserDefaults::standardUserDefaults().set("AutoLogon", Value(true));
    m_logon = std::make_shared<QXLogonViewController>();
    // The session is pointed at this new screen, the one that has to react when the session ends.
    session->logon = m_logon;
    m_window->setRootViewController(m_logon);
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("logOn").size() == 1; }));
    settle();
    ASSERT_TRUE(session->userActive());

    // A follow-up request of the log-on is answered with the wrong-password message while the launch
    // image still shows.
    ASSERT_TRUE(server.changePassword("zhangwei", "changed-elsewhere"));
    size_t before = server.requests().size();
    // Any request would do. Its own callback ignores the outcome, since the wrong-password message
    // is handled apart from it.
    QXDataService::getServerTimeWithFinishedBlock([](const Date&, const QXOutcome&) { });
    ASSERT_TRUE(waitForServer(before + 1));
    settle();
    EXPECT_FALSE(session->userActive());
    EXPECT_TRUE(m_logon->launchPageIfShown());
    // The notice waits for the end of the launch image, as a failed log-on's does.
    EXPECT_TRUE(shown.alerts.empty());

    // With the launch over, the notice appears once and neither the tabs nor any other page comes
    // up.
    RunLoop::main().advance(QXLogonViewController::launchDuration);
    RunLoop::main().advance(2);
    EXPECT_FALSE(m_logon->launchPageIfShown());
    EXPECT_FALSE(m_logon->tabBarController());
    EXPECT_FALSE(m_logon->presentedViewController());
    EXPECT_EQ(shown.alerts, (std::vector<std::string> { "登录密码已被修改" }));
    EXPECT_EQ(m_logon->passwordTextField()->text(), "");
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolValue("AutoLogon"));
}

// Several requests under way are all answered with the wrong-password message. The session may end
// only once for them, and the next session must be able to end in its turn.
TEST_F(LogonFlowTest, PasswordChangedInSeveralAnswersEndsTheSessionOnceWithOneNotice)
{
    session->logon = m_logon;
    logOnWith("qxdemo", "zhangwei", "qx2026", true, false);
    ASSERT_TRUE(m_logon->tabBarController());
    ASSERT_TRUE(server.changePassword("zhangwei", "changed-elsewhere"));
    size_t before = server.requests().size();
    for (int i = 0; i < 3; ++i)
        QXDataService::getServerTimeWithFinishedBlock([](const Date&, const QXOutcome&) { });
    // Waits for all three requests to reach the server, so that the single notice below is not
    // just the first of several still to come.
    ASSERT_TRUE(waitForServer(before + 3));
    settle();
    RunLoop::main().advance(1);
    EXPECT_FALSE(m_logon->tabBarController());
    EXPECT_EQ(shown.alerts, (std::vector<std::string> { "登录密码已被修改" }));

    // The next session ends again, with its own notice.
    logOnWith("qxdemo", "zhangwei", "changed-elsewhere", true, false);
    ASSERT_TRUE(m_logon->tabBarController());
    ASSERT_TRUE(server.changePassword("zhangwei", "changed-again"));
    before = server.requests().size();
    QXDataService::getServerTimeWithFinishedBlock([](const Date&, const QXOutcome&) { });
    ASSERT_TRUE(waitForServer(before + 1));
    settle();
    RunLoop::main().advance(1);
    // The list of alerts was not cleared, so two means one notice for each session.
    EXPECT_EQ(shown.alerts.size(), 2u);
}

// Puts recording functions in place of the two map kits, and compares how often each is given its
// key.
TEST_F(LogonFlowTest, BaiduKitStartsOncePerProcessAndAMapTakesItsKeyAtEveryCall)
{
    // The services are shared by all log-on screens, so they are put back at the end; the lambdas
    // below refer to local vectors that do not outlive the test.
    auto previous = QXLogonViewController::services();
    std::vector<std::string> baiduKeys;
    std::vector<std::string> amapKeys;
    QXLogonViewController::Services services;
    services.startBaiduMapKit = [&](const std::string& key) -> std::shared_ptr<void> {
        baiduKeys.push_back(key);
        return std::make_shared<int>(1);
    };
    services.setAMapKey = [&](const std::string& key) { amapKeys.push_back(key); };
    QXLogonViewController::setServices(services);

    // The demonstration tenant's provider is "baidu": two log-ons start the Baidu kit once.
    logOnWith("qxdemo", "zhangwei", "qx2026", true, false);
    m_logon->tabBarController()->dismissViewControllerAnimated(false);
    RunLoop::main().advance(1);
    logOnWith("qxdemo", "zhangwei", "qx2026", true, false);
    ASSERT_EQ(baiduKeys.size(), 1u);
    // Only the form of the key is checked, 24 letters and digits, and its value does not appear
    // here.
    EXPECT_EQ(baiduKeys[0].size(), 24u);
    EXPECT_TRUE(std::all_of(baiduKeys[0].begin(), baiduKeys[0].end(), [](unsigned char c) { return std::isalnum(c); }));
    EXPECT_TRUE(amapKeys.empty());

    // Called directly, since the tenant's log-ons lead to the Baidu kit. Two calls give two
    // entries, where two log-ons gave Baidu one.
    m_logon->initMAMapSDK();
    m_logon->initMAMapSDK();
    ASSERT_EQ(amapKeys.size(), 2u);
    EXPECT_EQ(amapKeys[0].size(), 32u);
    // The cast is needed because std::isdigit is undefined for negative char values. Letters count
    // only in lower case, from a to f.
    EXPECT_TRUE(std::all_of(amapKeys[0].begin(), amapKeys[0].end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'); }));
    QXLogonViewController::setServices(previous);
}

// Covers what selecting a tab does to its stack, and then the sliding of the own tab bar.
TEST_F(LogonFlowTest, TabsKeepTheirStacksExceptTheLastAndTheOwnBarSlidesOnce)
{
    logOnWith("qxdemo", "zhangwei", "qx2026", true, false);
    auto tabs = m_logon->tabBarController();
    ASSERT_TRUE(tabs);
    auto first = std::dynamic_pointer_cast<NavigationController>(tabs->viewControllers()[0]);
    auto last = std::dynamic_pointer_cast<NavigationController>(tabs->viewControllers()[3]);
    ASSERT_TRUE(first && last);
    // Both stacks now hold two screens, so a return to the root shows as 1 and a kept stack as 2.
    first->pushViewController(std::make_shared<ViewController>(), false);
    last->pushViewController(std::make_shared<ViewController>(), false);
    RunLoop::main().advance(1);

    m_logon->customTabBarSelectedAtIndex(3);
    // Selecting the last tab pops it to its root; the first tab keeps both its screens below.
    EXPECT_EQ(last->childViewControllers().size(), 1u);
    EXPECT_EQ(tabs->selectedIndex(), 3u);
    EXPECT_TRUE(m_logon->tabBarButtons()[3]->isSelected());
    EXPECT_FALSE(m_logon->tabBarButtons()[0]->isSelected());
    m_logon->customTabBarSelectedAtIndex(0);
    EXPECT_EQ(first->childViewControllers().size(), 2u);
    EXPECT_EQ(tabs->selectedIndex(), 0u);

    auto bar = m_logon->customTabbarView();
    double height = Screen::mainScreen().size().height;
    m_logon->hideCustomTabbar();
    // Looks at the bar in the middle of its slide, before the animation has ended.
    RunLoop::main().advance(0.15);
    double halfway = bar->frame().y();
    // A second hide while the first runs changes nothing.
    m_logon->hideCustomTabbar();
    // No time passes between the two readings, so any difference would come from the second hide
    // restarting the slide or jumping to its end.
    EXPECT_EQ(bar->frame().y(), halfway);
    RunLoop::main().advance(0.5);
    // The top edge of the hidden bar is at the screen's height, just below what is visible.
    EXPECT_EQ(bar->frame().y(), height);
    m_logon->showCustomTabbar();
    RunLoop::main().advance(0.5);
    // Shown again, the bar stands 49 points above the bottom edge: at 519 on a screen 568 points
    // high.
    EXPECT_EQ(bar->frame().y(), height - 49);
    EXPECT_TRUE(m_logon->isCustomTabbarShown());
}

TEST_F(LogonFlowTest, ATapOnAnOwnTabButtonSelectsItsTab)
{
    logOnWith("qxdemo", "zhangwei", "qx2026", true, false);
    auto tabs = m_logon->tabBarController();
    ASSERT_TRUE(tabs);
    ASSERT_EQ(m_logon->tabBarButtons().size(), 4u);
    auto last = std::dynamic_pointer_cast<NavigationController>(tabs->viewControllers()[3]);
    ASSERT_TRUE(last);
    last->pushViewController(std::make_shared<ViewController>(), false);
    RunLoop::main().advance(1);

    // Each tap selects the tapped tab and its button alone; the last tab comes back at its root.
    for (long tapped : { 2L, 0L, 3L, 1L }) {
        // Sends the control event of a tap and does not call the selection method, so the link
        // from the button to its tab is tested too.
        m_logon->tabBarButtons()[static_cast<size_t>(tapped)]->sendActionsForControlEvents(ControlEventTouchUpInside);
        EXPECT_EQ(tabs->selectedIndex(), static_cast<size_t>(tapped));
        // Looks at all four buttons each time, so that a button left selected from the tap before
        // is noticed.
        for (long i = 0; i < 4; ++i)
            EXPECT_EQ(m_logon->tabBarButtons()[static_cast<size_t>(i)]->isSelected(), i == tapped) << "tapped " << tapped << ", button " << i;
    }
    // The tap on index 3 cut this stack from two screens to one, and the later tap on index 1 did
    // not change that.
    EXPECT_EQ(last->childViewControllers().size(), 1u);
}

// The try-out list has two levels in one table, products and then positions. Going back is one
// level at a time, and only from the products does it close the screen.
TEST_F(LogonFlowTest, TryOutListGoesBackToTheProductsWithoutAskingAgainAndClosesFromThere)
{
    m_logon->showExperienceViewController();
    RunLoop::main().advance(1);
    auto list = std::dynamic_pointer_cast<QXExperienceViewController>(m_logon->presentedViewController());
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("getForExperienceTenants").size() == 1; }));
    settle();
    EXPECT_EQ(server.requestsForAction("getForExperienceTenants")[0].field("appName"), "QXBPM");
    auto table = tableView(*list);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);

    // The first product has one position, so the table goes from two rows to one and the title
    // changes with it.
    list->tableViewDidSelectRow(*table, IndexPath(0, 0));
    EXPECT_EQ(list->title(), "请选择要体验的岗位");
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    list->backAction();
    EXPECT_EQ(list->title(), "请选择产品类型");
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_TRUE(m_logon->presentedViewController());
    list->backAction();
    RunLoop::main().advance(1);
    EXPECT_FALSE(m_logon->presentedViewController());
    // Still a single request after going down and back: the products are kept and not fetched
    // again.
    EXPECT_EQ(server.requestsForAction("getForExperienceTenants").size(), 1u);
    EXPECT_TRUE(server.requestsForAction("logOn").empty());
}

// A try-out list that the server refuses, or whose connection drops, ends its progress bar and says
// why: the refusal in the screen's own alert, the dropped connection in the sender's alone.
TEST_F(LogonFlowTest, AFailedTryOutListEndsItsProgressAndSaysWhy)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        // Title and message of the screen's own alert, joined by a bar; empty where the screen
        // must show none.
        std::string screenAlert;
        // The alerts expected from the layer that sends requests, which speaks up for a dropped
        // connection and not for a refusal.
        std::vector<std::string> senderAlerts;
    } cases[] = {
        { "refused",
            [&] {
                // The refusal is an ordinary answer with status 200; only the success flag in its
                // body says that it failed.
                server.setCannedAnswer({ "getForExperienceTenants", 1, 200, "application/json; charset=utf-8",
                    R"({"dto":{"success":false,"message":"体验服务暂停"}})", {} });
            },
            "加载失败|体验服务暂停", {} },
        { "connection dropped", [&] { server.setFault(devserver::FaultKind::DropConnection, { "getForExperienceTenants", -1 }); }, "",
            { QXInternetConnecter::networkFailureTitle } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Alerts still on screen would end the wait below before this case has failed.
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        shown = {};
        c.fail();
        m_logon->showExperienceViewController();
        RunLoop::main().advance(1);
        auto list = std::dynamic_pointer_cast<QXExperienceViewController>(m_logon->presentedViewController());
        ASSERT_TRUE(list);
        // The two cases report in different places, so the wait accepts either; the exact lists
        // are compared afterwards.
        ASSERT_TRUE(waitFor([&] { return !AlertView::visibleAlerts().empty() || !shown.alerts.empty(); }));
        settle();
        // The progress bar is a shared object that outlives the screen, so having no superview is
        // the sign that it has ended.
        EXPECT_EQ(QXThinProgressBar::shared()->superview(), nullptr) << "the progress bar still runs";
        EXPECT_EQ(screenAlertTexts(), c.screenAlert.empty() ? std::vector<std::string> {} : std::vector<std::string> { c.screenAlert });
        EXPECT_EQ(shown.alerts, c.senderAlerts);
        EXPECT_EQ(tableView(*list)->numberOfRowsInSection(0), 0);
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        // Both kinds of disturbance are removed, whichever the case used, so the next one starts
        // from a server that answers normally.
        server.clearFaults();
        server.clearCannedAnswers();
        list->backAction();
        RunLoop::main().advance(1);
        // The next case presents its list from the same screen, so nothing may still be presented.
        ASSERT_FALSE(m_logon->presentedViewController());
    }
}

// The settings file lies in the very folder that a change of server empties, so it has to be read
// first.
TEST_F(LogonFlowTest, SettingsAreReadBeforeAPickedServerEmptiesTheUserFolder)
{
    std::string folder = QXFilesManager::getDirectoryForDocuments("qxdemo/zhangwei");
    PropertyList::writeFile(folder + "/Configuration", Value::dictionary({ { "isSaveFlow", true } }));
    std::ofstream(folder + "/SystemMenuData") << "menus of the earlier server";

    // Marks that another server was picked, which is what makes the next log-on empty the user's
    // folder.
    m_logon->setBaseUrlChanged(true);
    logOnWith("qxdemo", "zhangwei", "qx2026", true, false);
    EXPECT_TRUE(session->userActive());
    // The setting is in the session although its file is gone, which shows that reading came
    // before emptying.
    EXPECT_EQ(session->userConfigurationDic()["isSaveFlow"], Value(true));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    // The mark is used up by the log-on; left standing, it would cost the user the downloads at
    // each later one.
    EXPECT_FALSE(m_logon->baseUrlChanged());

    // Only the first log-on after the pick empties the folder; a later one keeps the downloads.
    std::filesystem::create_directories(folder + "/Downloads");
    std::ofstream(folder + "/Downloads/report.pdf") << "a downloaded file";
    logOnWith("qxdemo", "zhangwei", "qx2026", true, false);
    EXPECT_TRUE(session->userActive());
    EXPECT_TRUE(std::filesystem::exists(folder + "/Downloads/report.pdf"));
}

// Checks that one user's client configurations are not readable after the session has ended, nor
// by the next user.
TEST_F(LogonFlowTest, ClientConfigurationsEndWithTheSessionAndWithTheirUser)
{
    // True as soon as the configurations held by the data service have an entry for this function
    // name.
    auto configured = [] {
        return !QXDataService::getClientConfigInstancesWithFunctionName("评论功能配置", "评论功能配置", {}, {}, {}).isNothing();
    };
    logOnWith("qxdemo", "zhangwei", "qx2026", true, false);
    // The configurations come with a request of their own after the log-on, so that answer is
    // waited for as well.
    settle();
    ASSERT_TRUE(configured());

    // Logging out ends the session, and with it the user's configurations.
    m_logon->tabBarController()->dismissViewControllerAnimated(false);
    RunLoop::main().advance(1);
    EXPECT_FALSE(configured());

    // Another user's log-on starts from an empty cache, also where the session did not pass through
    // the log-on screen: until the configurations come again nothing is read of the earlier user's.
    logOnWith("qxdemo", "zhangwei", "qx2026", true, false);
    settle();
    ASSERT_TRUE(configured());
    // With this request failing, lina's configurations never arrive, so anything still found
    // afterwards would be zhangwei's.
    server.setFault(devserver::FaultKind::DropConnection, { "getFullClientConfigByNameInCaptionValue", -1 });
    logOnWith("qxdemo", "lina", "qx2026", true, false);
    settle();
    EXPECT_FALSE(configured());
}

// A dropped connection says nothing about the password, so it must not bring the user closer to
// the captcha.
TEST_F(LogonFlowTest, TransportFailureIsAFailedLogOnWithoutCountOrCaptcha)
{
    server.setFault(devserver::FaultKind::DropConnection, { "logOn", 1 });
    // logOnWith() waits for the request to be recorded and not for a good answer, so it serves for
    // a dropped connection too.
    logOnWith("qxdemo", "zhangwei", "qx2026", true, false);
    EXPECT_FALSE(session->userActive());
    EXPECT_TRUE(windowShows(QXLogonViewController::logonFailedText));
    EXPECT_EQ(m_logon->logonFailTimes(), 0);
    EXPECT_FALSE(m_logon->presentedViewController());
    // The user is remembered only after a success, even though the box was ticked.
    EXPECT_FALSE(std::filesystem::exists(QXRememberedUsersFile::path()));
}

} // namespace
