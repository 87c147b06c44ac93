// The settings: their sections, the download settings written to "Configuration", the cache size
// and its cleaning (downloads stopped before any folder is emptied), and the log-out order.

#include "PersonalTestSupport.h"

#include "logon/QXLogonViewController.h"
#include "me/QXLogOut.h"
#include "me/QXSettingViewController.h"
#include "me/QXUserCache.h"
#include "me/QXUserInfoViewController.h"
#include "me/QXWebViewController.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/HTTPClient.h"
#include "platform/net/Reachability.h"
#include "platform/services/ApplicationIconBadge.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupView.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

#include <algorithm>
#include <filesystem>

using namespace qx;

namespace {

class SettingsTest : public PersonalPageTest {
protected:
    std::shared_ptr<QXSettingViewController> openSettings()
    {
        auto screen = showInStack(std::make_shared<QXSettingViewController>());
        settle();
        return screen;
    }
    std::string rowText(QXSettingViewController& screen, long rowIndex, long section)
    {
        auto cell = row(*tableView(screen), rowIndex, section);
        return cell ? cell->textLabel()->text() : std::string();
    }
    Value storedConfiguration()
    {
        return PropertyList::readFile(FileSystem::join(QXSessionFolders::userFolder(), "Configuration"));
    }
};

} // namespace

TEST_F(SettingsTest, ExtraPagesMakeAFifthSection)
{
    logOnUser();
    struct Case {
        Value extendInfo;
        long sections;
    } cases[] = { { Value(), 4 }, { Value::array(), 4 }, { session->extendInfo(), 5 } };
    for (auto& c : cases) {
        session->setExtendInfo(c.extendInfo);
        auto screen = openSettings();
        auto table = tableView(*screen);
        EXPECT_EQ(screen->numberOfSectionsInTableView(*table), c.sections);
        EXPECT_EQ(screen->tableViewNumberOfRowsInSection(*table, 1), 4);
        if (c.sections == 5) {
            EXPECT_EQ(rowText(*screen, 1, 4), "员工手册");
            screen->tableViewDidSelectRow(*table, IndexPath(1, 4));
            settle();
            auto page = std::dynamic_pointer_cast<QXWebViewController>(m_navigation->topViewController());
            ASSERT_TRUE(page);
            EXPECT_EQ(page->title(), "员工手册");
            EXPECT_EQ(page->url().stringValue(), server.baseUrl() + "/pages/handbook.html");
        }
        m_root->dismissViewControllerAnimated(false);
        settle();
    }
}

TEST_F(SettingsTest, DownloadCountStartsAtOneAndStaysBetweenOneAndFour)
{
    logOnUser();
    auto screen = openSettings();
    EXPECT_EQ(rowText(*screen, 1, 1), "同时下载任务数 [ 1 ]");
    EXPECT_EQ(storedConfiguration().get("maxDownloadingCount").integerValue(), 1);

    std::shared_ptr<Stepper> stepper;
    for (auto& view : row(*tableView(*screen), 1, 1)->contentView()->subviews())
        if (auto found = std::dynamic_pointer_cast<Stepper>(view))
            stepper = found;
    ASSERT_TRUE(stepper);
    for (int i = 0; i < 6; ++i) {
        stepper->setValue(stepper->value() + 1);
        screen->onStepperValueChange(*stepper);
    }
    EXPECT_EQ(stepper->value(), 4);
    EXPECT_EQ(storedConfiguration().get("maxDownloadingCount").integerValue(), 4);
    EXPECT_EQ(QXFilesDownloadManage::sharedFilesDownloadManage()->maxCount(), 4);
    EXPECT_EQ(rowText(*screen, 1, 1), "同时下载任务数 [ 4 ]");
    stepper->setValue(0);
    EXPECT_EQ(stepper->value(), 1);
}

// The two download switches show the stored settings and write each change to "Configuration" at
// once, each under its own key.
TEST_F(SettingsTest, DownloadSwitchesWriteTheirSettingsToTheConfiguration)
{
    logOnUser();
    setting("stillDownloadIn3G", Value(true));
    ASSERT_TRUE(session->writeUserConfiguration());
    auto screen = openSettings();
    auto switchOf = [&](long rowIndex) -> std::shared_ptr<Switch> {
        auto cell = row(*tableView(*screen), rowIndex, 1);
        if (!cell)
            return nullptr;
        for (auto& view : cell->contentView()->subviews())
            if (auto found = std::dynamic_pointer_cast<Switch>(view))
                return found;
        return nullptr;
    };
    struct Case {
        long row;
        const char* title;
        int tag;
        const char* key;
        bool shownOn;
    } cases[] = {
        { 2, "3G网络下继续下载", QXSettingViewController::stillDownloadIn3GTag, "stillDownloadIn3G", true },
        { 3, "使用后台下载", QXSettingViewController::downloadInBackgroundTag, "downloadInBackground", false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(rowText(*screen, c.row, 1), c.title);
        auto control = switchOf(c.row);
        ASSERT_TRUE(control);
        EXPECT_EQ(control->tag(), c.tag);
        EXPECT_EQ(control->isOn(), c.shownOn);
        for (bool on : { !c.shownOn, c.shownOn }) {
            control->setOn(on);
            control->sendActionsForControlEvents(ControlEventValueChanged);
            Value stored = storedConfiguration();
            EXPECT_EQ(stored.get(c.key).boolValue(), on);
            EXPECT_EQ(session->userConfigurationDic().get(c.key).boolValue(), on);
        }
    }
    // The other switch's setting is left as it was.
    auto control = switchOf(3);
    ASSERT_TRUE(control);
    control->setOn(true);
    control->sendActionsForControlEvents(ControlEventValueChanged);
    EXPECT_TRUE(storedConfiguration().get("stillDownloadIn3G").boolValue());
    EXPECT_TRUE(storedConfiguration().get("downloadInBackground").boolValue());
}

TEST_F(SettingsTest, CacheSizeLeavesOutTheSettingsFileAndSmallCaches)
{
    logOnUser();
    std::string userFolder = QXSessionFolders::userFolder();
    std::string publicFolder = QXFilesManager::getDirectoryForDocuments(QXUserCache::publicTempFolder);
    struct Case {
        size_t userBytes;
        size_t publicBytes;
        const char* shown;
    } cases[] = { { 0, 0, "0B" }, { 1000, 23, "0B" }, { 1000, 24, "1.00KB" }, { 3 * 1024 * 1024, 512 * 1024, "3.50MB" } };
    setting("padding", Value(std::string(5000, 'x')));
    ASSERT_TRUE(session->writeUserConfiguration());
    ASSERT_TRUE(FileSystem::createDirectories(FileSystem::join(userFolder, "P-Q")));
    for (auto& c : cases) {
        SCOPED_TRACE(c.shown);
        ASSERT_TRUE(FileSystem::writeAtomically(FileSystem::join(userFolder, "P-Q/SystemMenuData"), std::string(c.userBytes, 'u')));
        ASSERT_TRUE(FileSystem::writeAtomically(FileSystem::join(publicFolder, "head.jpg"), std::string(c.publicBytes, 'p')));
        EXPECT_EQ(QXUserCache::cacheSizeText(), c.shown);
    }
}

TEST_F(SettingsTest, CleaningStopsTheDownloadsBeforeEmptyingTheFoldersAndKeepsTheSettings)
{
    auto queue = queueOf({ "a.bin", "b.bin" }, 2);
    queue->downloadAllTempFiles();
    ASSERT_EQ(queue->downingList().size(), 2u);
    auto running = queue->downingList();
    writeFinished({ finished("报价单.pdf", "I1") });
    queue->loadFinishedFiles();
    setting("stillDownloadIn3G", Value(true));
    ASSERT_TRUE(session->writeUserConfiguration());
    Value before = storedConfiguration();

    auto screen = openSettings();
    screen->cleanCache();
    ASSERT_TRUE(answerAlertTitled("温馨提示", 0));
    EXPECT_EQ(queue->downingList().size(), 2u);
    screen->cleanCache();
    ASSERT_TRUE(answerAlertTitled("温馨提示", 1));

    for (auto& request : running)
        EXPECT_TRUE(request->isCancelled());
    EXPECT_TRUE(queue->downingList().empty());
    EXPECT_TRUE(queue->fileList().empty());
    EXPECT_TRUE(queue->finishedList().empty());
    settle(3);
    // Nothing but the settings lies in the user's folder, however long the stopped downloads had.
    auto left = QXFilesManager::getSubpathsAtPath(QXSessionFolders::userFolder()).value_or(std::vector<std::string>());
    EXPECT_EQ(left, (std::vector<std::string> { "Configuration" }));
    EXPECT_EQ(storedConfiguration().toJSON(), before.toJSON());
    EXPECT_EQ(rowText(*screen, 0, 2), "清空缓存 [ 0B ]");
}

// Cleaning empties the session user's own folder and nothing else. Without the session's names the
// folder rules answer Documents itself, which holds every user's files; a user folder that is a link
// leads to another user's. Both are refused before anything is stopped or deleted, and said so.
TEST_F(SettingsTest, CleaningRefusesAnythingButTheUsersOwnFolderBelowDocuments)
{
    logOnUser();
    std::string documents = FileSystem::documentsDirectory();
    std::string tenant = devserver::DevServer::demoTenant;
    std::string otherFile = FileSystem::join(documents, tenant + "/other/P-Q/SystemMenuData");
    std::string documentsFile = FileSystem::join(documents, "keep.txt");
    ASSERT_TRUE(FileSystem::createDirectories(FileSystem::join(documents, tenant + "/other/P-Q")));
    ASSERT_TRUE(FileSystem::writeAtomically(otherFile, std::string(2000, 'o')));
    ASSERT_TRUE(FileSystem::writeAtomically(documentsFile, "k"));
    std::error_code ignored;
    std::filesystem::create_directory_symlink(FileSystem::join(documents, tenant + "/other"), FileSystem::join(documents, tenant + "/linked"), ignored);
    ASSERT_FALSE(ignored) << ignored.message();

    struct Case {
        const char* name;
        Value tenant;
        Value user;
    } cases[] = {
        { "no names", Value(), Value() },
        { "no user name", Value(tenant), Value() },
        { "a user folder that is a link", Value(tenant), Value("linked") },
    };
    auto screen = openSettings();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        QXSessionFolders::setNames(c.tenant, c.user, Value("销售部"), Value("经理"));
        EXPECT_FALSE(QXUserCache::isFolderBelowDocuments(QXSessionFolders::userFolder(), 2));
        screen->cleanCache();
        ASSERT_TRUE(answerAlertTitled("温馨提示", 1));
        EXPECT_TRUE(alertTitled(QXSettingViewController::cleanRefusedTitle)) << "the refusal was not told";
        EXPECT_TRUE(FileSystem::exists(otherFile));
        EXPECT_TRUE(FileSystem::exists(documentsFile));
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(-1, false);
    }

    // The user's own folder is cleaned, and only it.
    session->currentUserNamesChanged();
    std::string mine = QXSessionFolders::userFolder();
    EXPECT_TRUE(QXUserCache::isFolderBelowDocuments(mine, 2));
    ASSERT_TRUE(FileSystem::writeAtomically(FileSystem::join(mine, "cached.bin"), "c"));
    EXPECT_TRUE(QXUserCache::clean());
    EXPECT_FALSE(FileSystem::exists(FileSystem::join(mine, "cached.bin")));
    EXPECT_TRUE(FileSystem::exists(otherFile));
    EXPECT_TRUE(FileSystem::exists(documentsFile));

    // Documents itself may be reached through a link; only the steps below it are checked.
    std::string linkedDocuments = documents + "-linked";
    std::filesystem::create_directory_symlink(documents, linkedDocuments, ignored);
    ASSERT_FALSE(ignored) << ignored.message();
    FileSystem::setDocumentsDirectory(linkedDocuments);
    EXPECT_TRUE(QXUserCache::isFolderBelowDocuments(FileSystem::join(linkedDocuments, tenant + "/other"), 2));
    EXPECT_FALSE(QXUserCache::isFolderBelowDocuments(FileSystem::join(linkedDocuments, tenant + "/linked"), 2));
    EXPECT_FALSE(QXUserCache::isFolderBelowDocuments(linkedDocuments, 2));
    FileSystem::setDocumentsDirectory(documents);
    std::filesystem::remove(linkedDocuments, ignored);
}

TEST_F(SettingsTest, LogOutGoesInOrderAndCancellingChangesNothing)
{
    logOnUser();
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.set("deviceToken", Value("token-1"));
    defaults.set("AutoLogon", Value(true));
    ApplicationIconBadge::shared().reset();
    ApplicationIconBadge::shared().setApplicationIconBadgeNumber(3);
    auto screen = openSettings();
    EXPECT_FALSE(QXFilesDownloadManage::isExitDownloadManager());

    screen->logOutButtonClicked();
    settle();
    auto popups = PopupView::visiblePopups();
    ASSERT_FALSE(popups.empty());
    auto sheet = std::dynamic_pointer_cast<ActionSheet>(popups.back());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), QXSettingViewController::logOutQuestion);
    EXPECT_EQ(sheet->buttonAtIndex(0)->currentTitle(), "退出登录");
    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
    settle();
    EXPECT_EQ(session->tabBarDismissals, 0);
    EXPECT_TRUE(defaults.boolValue("AutoLogon"));

    size_t sessionsBefore = server.sessionCount();
    auto logOns = [&] {
        size_t count = 0;
        for (auto& request : server.requests())
            count += request.path == "/BPMService/BPMServiceHandler.ashx";
        return count;
    };
    size_t logOnsBefore = logOns();
    ASSERT_GE(sessionsBefore, 1u);
    screen->actionSheetClickedButtonAtIndex(*sheet, 0);
    EXPECT_EQ(session->tabBarDismissals, 1);
    EXPECT_FALSE(defaults.boolValue("AutoLogon"));
    EXPECT_EQ(ApplicationIconBadge::shared().history(), (std::vector<long> { 3, 1, 0 }));
    EXPECT_FALSE(QXFilesDownloadManage::isExitDownloadManager());
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("logOff").size() == 1; }));
    settle();
    // Both go out at once on their own connections, so the server may log them in either order.
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("terminalUnRegister").size() == 1; }));
    EXPECT_EQ(server.requestsForAction("terminalUnRegister")[0].field("terminalToken"), "token-1");
    // The session is over on the server too, and nothing logged the old user on again (an answer
    // "请登录" to a request of the log-out would start a new log-on). The server logs a request as
    // it arrives and ends the session as it answers: the test waits for the answer.
    EXPECT_TRUE(waitFor([&] { return server.sessionCount() == sessionsBefore - 1; })) << server.sessionCount() << " sessions, " << sessionsBefore << " before";
    settle();
    EXPECT_EQ(logOns(), logOnsBefore);
    EXPECT_EQ(server.requestsForAction("logOff").size(), 1u);
}

TEST_F(SettingsTest, LogOutWithDownloadsRunningLeavesNoQueueForTheNextUser)
{
    auto queue = queueOf({ "a.bin" }, 1);
    queue->downloadAllTempFiles();
    auto request = queue->downingList().front();
    std::weak_ptr<QXFilesDownloadManage> weakQueue = queue;
    queue.reset();
    QXLogOut::logOut();
    EXPECT_TRUE(request->isCancelled());
    EXPECT_FALSE(QXFilesDownloadManage::isExitDownloadManager());
    settle();
    EXPECT_TRUE(weakQueue.expired());
    // The sidecar stays paused in the folder of the user who logged out.
    EXPECT_TRUE(FileSystem::exists(positionPath("Temp/F/I/a.bin.download")));
}

// A request that a log-out leaves held (for the re-logon of an expired session, or for the consent
// to mobile data) ends there at its caller's failure path; it is never sent later into the next
// user's session, nor is its answer handed to the old screens.
TEST_F(SettingsTest, LogOutEndsTheRequestsItHoldsAndNoneGoesOutInTheNextUsersSession)
{
    struct Case {
        const char* name;
        bool expiredSession;
    } cases[] = { { "held for a re-logon", true }, { "waiting for the consent to mobile data", false } };
    // The log-out unregisters the device's push token too.
    UserDefaults::standardUserDefaults().set("deviceToken", Value("token-2"));
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        logOnUser();
        int successes = 0;
        int failures = 0;
        if (c.expiredSession)
            server.expireSessions();
        else
            Reachability::setDeviceStatus(NetworkStatus::ReachableViaWWAN);
        size_t questions = shown.questions.size();
        QXInternetConnecter::requestWithBaseUrl(dataEndpoint(), Value::dictionary({ { "action", "getUserBaseInfo" }, { "userId", session->currentUser()->userId() } }),
            [&](const QXEnvelopeAnswer&, const QXOutcome& outcome) { ++(outcome.success() ? successes : failures); });
        if (c.expiredSession) {
            // The re-logon has been answered; the replay waits.
            ASSERT_TRUE(waitFor([&] { return server.requestsForAction("logOn").size() == 1 && HTTPClient::shared().operationCount() == 0; }));
            RunLoop::main().runUntilIdle();
            ASSERT_EQ(QXInternetConnecter::relogonRequestCount(), 1u);
            // The log-out's own requests meet the ended session too, and start no re-logon.
            server.expireSessions();
        } else {
            ASSERT_EQ(QXInternetConnecter::pendingRequestCount(), 1u);
            ASSERT_EQ(shown.questions.size(), questions + 1);
        }

        QXLogOut::logOut();
        settle();
        EXPECT_TRUE(waitFor([] { return HTTPClient::shared().operationCount() == 0; })) << "answers still in flight:" << requestsInFlight();
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(QXInternetConnecter::relogonRequestCount(), 0u);
        EXPECT_FALSE(QXInternetConnecter::relogonInProgress());
        if (!c.expiredSession) {
            // The log-out's own requests ask again; both questions are answered "继续": the
            // log-out's requests go, the ended one does not.
            ASSERT_EQ(shown.questions.size(), questions + 2);
            shown.openQuestions[questions](1);
            shown.openQuestions[questions + 1](1);
            ASSERT_TRUE(waitFor([&] { return server.requestsForAction("logOff").size() == 1; }));
        }

        // The next user logs on, and the replay's time passes.
        Reachability::setDeviceStatus(NetworkStatus::ReachableViaWiFi);
        logOnUser("lina");
        settle(QXInternetConnecter::relogonReplayDelay + 1);
        EXPECT_TRUE(waitFor([] { return HTTPClient::shared().operationCount() == 0; })) << "answers still in flight:" << requestsInFlight();
        EXPECT_TRUE(server.requestsForAction("getUserBaseInfo").empty());
        EXPECT_TRUE(server.requestsForAction("logOn").empty());
        EXPECT_EQ(successes, 0);
        EXPECT_EQ(failures, 1);
    }
}

// A page of the user's open under the tab bar, its answer still on the way, when the user logs out:
// the tab bar goes with the page, the answer reaches no screen, and the next user's tabs start at
// their roots.
TEST_F(SettingsTest, LogOutWithAPageOpenUnderTheTabBarLeavesNothingOfTheOldUser)
{
    auto logon = std::make_shared<QXLogonViewController>();
    m_window->setRootViewController(logon);
    session->logon = logon;
    RunLoop::main().runUntilIdle();
    logon->setLaunchAnimationDone(true);
    auto logOnAs = [&](const std::string& user) {
        logon->tenantNameTextField()->setText(devserver::DevServer::demoTenant);
        logon->userNameTextField()->setText(user);
        logon->passwordTextField()->setText(devserver::DevServer::demoPassword);
        logon->onLogOnClicked();
        ASSERT_TRUE(waitFor([&] { return logon->tabBarController() && logon->tabBarController()->presentingViewController(); }));
        settle(2);
    };
    logOnAs(devserver::DevServer::demoUser);
    std::weak_ptr<TabBarController> oldTabs = logon->tabBarController();
    auto first = std::dynamic_pointer_cast<NavigationController>(logon->tabBarController()->viewControllers()[0]);
    ASSERT_TRUE(first);
    server.setFault(devserver::FaultKind::Delay, { "getUserBaseInfo", 1, std::chrono::milliseconds(1500) });
    auto page = std::make_shared<QXUserInfoViewController>();
    page->setUserId(session->currentUser()->userId());
    first->pushViewController(page, false);
    settle(0.5);
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("getUserBaseInfo").size() == 1; }));
    std::weak_ptr<QXUserInfoViewController> oldPage = page;
    page.reset();
    first.reset();

    QXLogOut::logOut();
    settle(1);
    EXPECT_TRUE(waitFor([] { return HTTPClient::shared().operationCount() == 0; })) << "answers still in flight:" << requestsInFlight();
    settle(2);
    EXPECT_FALSE(logon->tabBarController());
    EXPECT_TRUE(oldTabs.expired());
    EXPECT_TRUE(oldPage.expired());
    EXPECT_TRUE(m_window->findViewsWithText("张伟").empty());
    EXPECT_EQ(shown.alerts, std::vector<std::string> {});

    logOnAs("lina");
    settle(2);
    auto tabs = logon->tabBarController();
    ASSERT_TRUE(tabs);
    for (auto& navigation : tabs->viewControllers())
        EXPECT_EQ(navigation->childViewControllers().size(), 1u);
    EXPECT_EQ(session->currentUser()->userLoginName().stringValue(), "lina");
    EXPECT_TRUE(m_window->findViewsWithText("张伟").empty());
    EXPECT_EQ(shown.alerts, std::vector<std::string> {});
    tabs->dismissViewControllerAnimated(false);
    settle(1);
}

// The cookie store holds one user's session: after a log-out, or when the server ended the session
// and another user logs on, the next "logOn" goes without the last user's session cookie, and so
// does every request after it.
TEST_F(SettingsTest, TheNextLogOnNeverCarriesTheLastUsersSessionCookie)
{
    auto logon = std::make_shared<QXLogonViewController>();
    m_window->setRootViewController(logon);
    session->logon = logon;
    RunLoop::main().runUntilIdle();
    logon->setLaunchAnimationDone(true);
    auto logOnAs = [&](const std::string& user) {
        logon->tenantNameTextField()->setText(devserver::DevServer::demoTenant);
        logon->userNameTextField()->setText(user);
        logon->passwordTextField()->setText(devserver::DevServer::demoPassword);
        logon->onLogOnClicked();
        ASSERT_TRUE(waitFor([&] { return logon->tabBarController() && logon->tabBarController()->presentingViewController(); }));
        settle(2);
        // The new user's screens have sent what they load on showing.
        EXPECT_TRUE(waitFor([] { return HTTPClient::shared().operationCount() == 0; })) << "answers still in flight:" << requestsInFlight();
    };
    // The session cookie that the request carried, empty when it carried none.
    auto sessionCookieOf = [](const devserver::LoggedRequest& request) {
        auto found = request.cookies.find(devserver::DevServer::sessionCookieName);
        return found == request.cookies.end() ? std::string() : found->second;
    };
    struct Case {
        const char* name;
        bool logOut;
        const char* nextUser;
    } cases[] = {
        { "log-out, then another user", true, "lina" },
        { "log-out, then the same user", true, devserver::DevServer::demoUser },
        { "session ended by the server, then another user", false, "lina" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        logOnAs(devserver::DevServer::demoUser);
        // The session is the one the requests after the log-on carry: a request of the last user's
        // screens may still arrive before the log-on, with the last user's session.
        std::string oldSession;
        bool loggedOn = false;
        for (auto& request : server.requests()) {
            if (request.action == "logOn")
                loggedOn = true;
            else if (loggedOn && !sessionCookieOf(request).empty())
                oldSession = sessionCookieOf(request);
        }
        ASSERT_FALSE(oldSession.empty());
        if (c.logOut) {
            QXLogOut::logOut();
            ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("logOff").empty(); }));
            EXPECT_EQ(sessionCookieOf(server.requestsForAction("logOff").back()), oldSession) << "the log-off ends the session it names";
        } else
            session->endSession([] { });
        settle(1);
        EXPECT_TRUE(waitFor([] { return HTTPClient::shared().operationCount() == 0; })) << "answers still in flight:" << requestsInFlight();
        settle(2);
        server.clearRequests();

        logOnAs(c.nextUser);
        auto logOns = server.requestsForAction("logOn");
        ASSERT_EQ(logOns.size(), 1u);
        EXPECT_EQ(sessionCookieOf(logOns.front()), "");
        for (auto& request : server.requests())
            EXPECT_NE(sessionCookieOf(request), oldSession) << request.action;
        logon->tabBarController()->dismissViewControllerAnimated(false);
        settle(1);
        // What the closed screens sent has arrived before the log is emptied for the next case.
        EXPECT_TRUE(waitFor([] { return HTTPClient::shared().operationCount() == 0; })) << "answers still in flight:" << requestsInFlight();
        settle(1);
        server.clearRequests();
    }
}
