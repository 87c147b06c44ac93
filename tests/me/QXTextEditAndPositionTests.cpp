// The text editor's modes (the mobile number check, the password change that ends the log-on) and
// the position switch (names, folders, download lists, the notification and a refused switch).

#include "PersonalTestSupport.h"

#include "devserver/FaultKind.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXRememberedUsersFile.h"
#include "foundation/QXProgressHUDView.h"
#include "me/QXChangePositionViewController.h"
#include "me/QXLogOut.h"
#include "me/QXMeNotifications.h"
#include "me/QXTextEditViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/HTTPClient.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "foundation/QXCustomNavigationBar.h"

#include <chrono>
#include <functional>
#include <optional>

using namespace qx;

namespace {

// A stand-in for the log-on screen that owns the tab bar.
class FakeTabBarOwner : public QXRootTabBarOwner {
public:
    void endSession(std::function<void()> notice) override
    {
        ++endedSessions;
        if (notice)
            notice();
    }
    void hideCustomTabbar() override { }
    void showCustomTabbar() override { }
    void changeFocusIconWithPushNum(long) override { }
    void customTabBarSelectedAtIndex(long index) override { selected.push_back(index); }
    void popToRootOfTab(long index) override { poppedToRoot.push_back(index); }

    int endedSessions { 0 };
    std::vector<long> selected;
    std::vector<long> poppedToRoot;
};

class EditorAndPositionTest : public PersonalPageTest {
protected:
    void SetUp() override
    {
        PersonalPageTest::SetUp();
        m_owner = std::make_shared<FakeTabBarOwner>();
        session->logon = m_owner;
    }
    // Opens the password editor over the stack and asks the server to change the demonstration
    // password to `password`.
    void changePassword(const std::string& password)
    {
        auto editor = std::make_shared<QXTextEditViewController>();
        editor->setEditType(TextEditType::PasswordChange);
        m_navigation->pushViewController(editor, false);
        settle();
        editor->oldPasswordTextField()->setText(devserver::DevServer::demoPassword);
        editor->passwordTextField1()->setText(password);
        editor->passwordTextField2()->setText(password);
        editor->editDone();
    }
    std::shared_ptr<FakeTabBarOwner> m_owner;
};

} // namespace

TEST(TextEditMobilePatternTest, AcceptsOnlyMobileNumbers)
{
    struct Case {
        const char* text;
        bool accepted;
    } cases[] = {
        { "13812345678", true }, { "15912345678", true }, { "17012345678", true }, { "18812345678", true },
        { "013812345678", true }, { "138-1234-5678", true }, { "138 1234 5678", true }, { "1381234-5678", true },
        { "14712345678", false }, { "16612345678", false }, { "1381234567", false }, { "138123456789", false },
        { "1381234567a", false }, { "", false }, { "138--1234-5678", false }, { " 13812345678", false },
    };
    for (auto& c : cases)
        EXPECT_EQ(QXTextEditViewController::isMobileNumber(c.text), c.accepted) << c.text;
}

TEST_F(EditorAndPositionTest, OneLineModeHandsOverOnlyAValidNumber)
{
    logOnUser();
    auto root = showInStack(std::make_shared<ViewController>());
    std::vector<std::string> handed;
    auto editor = std::make_shared<QXTextEditViewController>();
    editor->setEditDoneBlock([&](const std::string& text) { handed.push_back(text); });
    editor->setInputedString("12345");
    m_navigation->pushViewController(editor, false);
    settle();
    editor->editDone();
    EXPECT_TRUE(alertTitled("请以正确格式输入手机号码"));
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(m_navigation->topViewController(), editor);
    ASSERT_TRUE(answerAlertTitled("请以正确格式输入手机号码", 0));
    settle();
    editor->textField()->setText("13912345678");
    // The bar's right button hands the text over.
    auto sure = customNavigationBar(*editor)->rightButton();
    ASSERT_TRUE(sure);
    EXPECT_EQ(sure->frame(), Rect(260, 20, 60, 44));
    sure->sendActionsForControlEvents(ControlEventTouchUpInside);
    settle(2);
    EXPECT_EQ(handed, (std::vector<std::string> { "13912345678" }));
    EXPECT_EQ(m_navigation->topViewController(), root);

    // Without a done block the button closes at once.
    auto plain = std::make_shared<QXTextEditViewController>();
    plain->setInputedString("not a number");
    m_navigation->pushViewController(plain, false);
    settle();
    plain->editDone();
    settle(2);
    EXPECT_EQ(m_navigation->topViewController(), root);
}

// On first use the editor shows no guide to a "more" button beside its ✓, and nothing lies over the
// keyboard: the ✓ in the window answers a tap while the keyboard is up.
TEST_F(EditorAndPositionTest, OnFirstUseTheEditorsDoneAnswersATapWhileTheKeyboardIsUp)
{
    logOnUser();
    Value flags = Value::dictionary();
    QXCustomNavigationBar::setFirstShowFlagsSource([&flags] { return flags; });
    auto root = showInStack(std::make_shared<ViewController>());
    std::vector<std::string> handed;
    auto editor = std::make_shared<QXTextEditViewController>();
    editor->setEditType(TextEditType::MultiLine);
    editor->setEditDoneBlock([&](const std::string& text) { handed.push_back(text); });
    editor->setInputedString("第一行");
    m_navigation->pushViewController(editor, false);
    settle(1);
    ASSERT_TRUE(Keyboard::shared().isVisible()) << "the text view took no focus";
    auto bar = customNavigationBar(*editor);
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->guidePage() && bar->guidePage()->superview()) << "a guide lies over the editor";
    EXPECT_FALSE(flags.contains("HaveShowMoreButtonGuide"));

    auto sure = bar->rightButton();
    ASSERT_TRUE(sure);
    m_window->tap(sure->convertPointTo(Point(30, 22), m_window.get()));
    settle(2);
    EXPECT_EQ(handed, (std::vector<std::string> { "第一行" }));
    EXPECT_EQ(m_navigation->topViewController(), root);
}

TEST_F(EditorAndPositionTest, PasswordChangeEndsTheLogOnAndTheNextLogOnNeedsTheNewPassword)
{
    logOnUser();
    UserDefaults::standardUserDefaults().set("AutoLogon", Value(true));
    showInStack(std::make_shared<ViewController>());
    auto editor = std::make_shared<QXTextEditViewController>();
    editor->setEditType(TextEditType::PasswordChange);
    m_navigation->pushViewController(editor, false);
    settle();

    // Return moves from field to field; incomplete or mismatching input sends nothing.
    EXPECT_TRUE(editor->textFieldShouldReturn(*editor->oldPasswordTextField()));
    EXPECT_TRUE(editor->passwordTextField1()->isFirstResponder());
    editor->oldPasswordTextField()->setText("qx2026");
    editor->passwordTextField1()->setText("new-2027");
    editor->editDone();
    EXPECT_TRUE(alertTitled("请输入完整信息"));
    editor->passwordTextField2()->setText("new-2028");
    editor->editDone();
    EXPECT_TRUE(alertTitled("两次输入的密码不一致"));
    settle();
    EXPECT_TRUE(server.requestsForAction("changePassword").empty());

    editor->passwordTextField2()->setText("new-2027");
    EXPECT_TRUE(editor->textFieldShouldReturn(*editor->passwordTextField2()));
    ASSERT_TRUE(waitFor([&] { return m_owner->endedSessions == 1; }));
    settle();
    auto sent = server.requestsForAction("changePassword");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("currentPassword"), "qx2026");
    EXPECT_EQ(sent[0].field("newPassword"), "new-2027");
    EXPECT_EQ(sent[0].field("pass2"), "new-2027");
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolValue("AutoLogon"));
    EXPECT_TRUE(alertTitled(QXTextEditViewController::passwordChangedMessage));
    EXPECT_TRUE(server.requestsForAction("logOff").empty());

    bool oldRefused = false;
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::logonEndpoint(server.baseUrl()),
        Value::dictionary({ { "action", "logOn" }, { "tenantName", devserver::DevServer::demoTenant }, { "userName", "zhangwei" }, { "password", "qx2026" } }),
        [&](const QXEnvelopeAnswer&, const QXOutcome& outcome) { oldRefused = !outcome.success(); });
    ASSERT_TRUE(waitFor([&] { return oldRefused; }));
    logOn("zhangwei", "new-2027");
}

// After the server accepted a new password, a user remembered with a password is remembered with the
// new one, in memory and in the remembered-users file, whose shape stays; a user remembered without a
// password stays so, and other users keep theirs. The next log-on with the remembered password works.
// (The old password stayed, and the log-on with it failed until the user typed the new one.)
TEST_F(EditorAndPositionTest, APasswordChangeIsRememberedWhereThePasswordWas)
{
    const char* rememberedWithPassword = R"({"usersMap":{"qxdemo":{"zhangwei":"qx2026","lina":"qx2026","wangfang":""}},)"
                                         R"("usersList":[{"tenantName":"qxdemo","userName":"lina","isRememberMe":true,"passWord":"qx2026","isAutoLogon":true},)"
                                         R"({"tenantName":"qxdemo","userName":"zhangwei","isRememberMe":true,"passWord":"qx2026","isAutoLogon":true}],)"
                                         R"("urlMap":{"currentUrlDic":{"name":"默认服务器","url":"http://127.0.0.1:1"}}})";
    const char* rememberedWithout = R"({"usersMap":{"qxdemo":{"zhangwei":""}},)"
                                    R"("usersList":[{"tenantName":"qxdemo","userName":"zhangwei","isRememberMe":true,"passWord":"","isAutoLogon":false}]})";
    struct Case {
        const char* name;
        const char* remembered;
        const char* expected;
    } cases[] = {
        { "remembered with the password", rememberedWithPassword,
            R"({"usersMap":{"qxdemo":{"zhangwei":"new-2027","lina":"qx2026","wangfang":""}},)"
            R"("usersList":[{"tenantName":"qxdemo","userName":"lina","isRememberMe":true,"passWord":"qx2026","isAutoLogon":true},)"
            R"({"tenantName":"qxdemo","userName":"zhangwei","isRememberMe":true,"passWord":"new-2027","isAutoLogon":true}],)"
            R"("urlMap":{"currentUrlDic":{"name":"默认服务器","url":"http://127.0.0.1:1"}}})" },
        { "remembered without a password", rememberedWithout, rememberedWithout },
    };
    showInStack(std::make_shared<ViewController>());
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server.changePassword(devserver::DevServer::demoUser, devserver::DevServer::demoPassword));
        logOnUser();
        Value remembered = Value::fromJSON(c.remembered);
        ASSERT_TRUE(QXRememberedUsersFile::write(remembered));
        session->setRememberedUserDic(QXRememberedUsersFile::read());
        int endedSessions = m_owner->endedSessions;

        changePassword("new-2027");
        ASSERT_TRUE(waitFor([&] { return m_owner->endedSessions == endedSessions + 1; }));
        settle();

        EXPECT_EQ(QXRememberedUsersFile::read().toJSON(), Value::fromJSON(c.expected).toJSON());
        EXPECT_EQ(session->rememberedUserDic().toJSON(), Value::fromJSON(c.expected).toJSON());
        EXPECT_EQ(session->currentUser()->password(), Value("new-2027"));
        Value entry = QXRememberedUsersFile::read()["usersMap"]["qxdemo"]["zhangwei"];
        if (!entry.stringValue().empty())
            logOn("zhangwei", entry.stringValue());
        m_navigation->popToRootViewControllerAnimated(false);
        settle();
    }
}

// A password change whose answer was lost may have been made. The editor checks once, sending only
// the new password, whether the server holds it, without ending the session to do so, and tells the
// user what it found: the new one ends the log-on as a change does, a refusal that names it a wrong
// current password says the old one still holds, and any other end (the check's answer lost too, a
// server that refuses a new password equal to the current one) says that it cannot be told. A ✓
// afterwards is a change of its own, sent as typed, and the server's answer to it is told as it is.
// The password the change replaced is never sent as the current one by a check. (Each ✓ while the
// outcome was unknown checked the new password and then the old one, counting a wrong password on
// the server every time, and a server with the reuse rule refused both checks whatever it held.)
TEST_F(EditorAndPositionTest, ALostPasswordChangeIsCheckedOnceWithTheNewPassword)
{
    const std::string changed = std::string(QXTextEditViewController::passwordChangedMessage) + "|";
    const std::string notChanged = std::string(QXTextEditViewController::passwordNotChangedTitle) + "|" + QXTextEditViewController::passwordNotChangedMessage;
    const std::string unknown = std::string(QXTextEditViewController::passwordChangeUnknownTitle) + "|" + QXTextEditViewController::passwordChangeUnknownMessage;
    const std::string wrongCurrent = std::string(devserver::DevServer::currentPasswordErrorMessage) + "|";
    struct Case {
        const char* name;
        // The answers lost: the change's, and that of the check after it.
        devserver::FaultKind fault;
        int lostAnswers;
        // Whether the server refuses a new password equal to the current one.
        bool reuseRule;
        // The password the server holds after the first ✓, what the user is told then, and whether
        // the log-on ended; what a second ✓ tells (none: no second ✓) and whether it ended the log-on.
        const char* held;
        std::string told;
        bool ended;
        std::string toldAgain;
        bool endedAgain;
        // The current passwords the requests sent.
        std::vector<std::string> sentCurrent;
    } cases[] = {
        { "stored, its answer lost", devserver::FaultKind::DropAfterStoring, 1, false, "new-2027", changed, true, "", false, { "qx2026", "new-2027" } },
        { "dropped before the server saw it; ✓ again", devserver::FaultKind::DropConnection, 1, false, "qx2026", notChanged, false, changed, true,
            { "qx2026", "new-2027", "qx2026" } },
        { "stored, the check's answer lost too; ✓ again", devserver::FaultKind::DropAfterStoring, 2, false, "new-2027", unknown, false, wrongCurrent, false,
            { "qx2026", "new-2027", "qx2026" } },
        { "stored, its answer lost, under the reuse rule", devserver::FaultKind::DropAfterStoring, 1, true, "new-2027", unknown, false, "", false,
            { "qx2026", "new-2027" } },
        { "dropped before the server saw it, under the reuse rule", devserver::FaultKind::DropConnection, 1, true, "qx2026", notChanged, false, "", false,
            { "qx2026", "new-2027" } },
    };
    // Whether the server takes the password at a log-on; asked as a log-on of its own, since the
    // session's request with a refused password would end the session.
    auto logsOnWith = [this](const std::string& password) {
        std::optional<bool> accepted;
        QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::logonEndpoint(server.baseUrl()),
            Value::dictionary({ { "action", "logOn" }, { "tenantName", devserver::DevServer::demoTenant }, { "userName", devserver::DevServer::demoUser }, { "password", password } }),
            [&](const QXEnvelopeAnswer&, const QXOutcome& outcome) { accepted = outcome.success(); });
        EXPECT_TRUE(waitFor([&] { return accepted.has_value(); }));
        return accepted.value_or(false);
    };
    auto dismissAlerts = [] {
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
    };
    showInStack(std::make_shared<ViewController>());
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server.changePassword(devserver::DevServer::demoUser, devserver::DevServer::demoPassword));
        logOnUser();
        server.clearRequests();
        int endedSessions = m_owner->endedSessions;
        shown = {};
        server.setRefusePasswordReuse(c.reuseRule);
        server.setFault(c.fault, { "changePassword", c.lostAnswers });
        changePassword("new-2027");
        ASSERT_TRUE(waitFor([&] { return !screenAlertTexts().empty(); }));
        settle();
        // What the app found out, or that it could not, is the one message of the tap: the sender's
        // "unknown" for the lost answers is not shown beside it.
        EXPECT_EQ(shown.alerts, std::vector<std::string> {});
        EXPECT_EQ(screenAlertTexts(), std::vector<std::string> { c.told });
        EXPECT_EQ(m_owner->endedSessions, endedSessions + (c.ended ? 1 : 0));
        EXPECT_EQ(server.requestsForAction("changePassword").size(), 2u) << "the change and one check";
        EXPECT_TRUE(logsOnWith(c.held)) << "the server holds " << c.held;
        if (c.ended) {
            EXPECT_EQ(session->currentUser()->password(), Value("new-2027")) << "the session user has the password in force";
        }
        if (!c.toldAgain.empty()) {
            dismissAlerts();
            auto editor = std::dynamic_pointer_cast<QXTextEditViewController>(m_navigation->topViewController());
            ASSERT_TRUE(editor) << "the editor stays with what was typed";
            editor->editDone();
            ASSERT_TRUE(waitFor([&] { return !screenAlertTexts().empty(); }));
            settle();
            EXPECT_EQ(screenAlertTexts(), std::vector<std::string> { c.toldAgain });
            EXPECT_EQ(m_owner->endedSessions, endedSessions + (c.endedAgain ? 1 : 0));
        }
        std::vector<std::string> sentCurrent;
        for (auto& request : server.requestsForAction("changePassword"))
            sentCurrent.push_back(request.field("currentPassword"));
        EXPECT_EQ(sentCurrent, c.sentCurrent);

        dismissAlerts();
        server.clearFaults();
        server.setRefusePasswordReuse(false);
        m_navigation->popToRootViewControllerAnimated(false);
        settle();
    }
}

// A ✓ while the change or the check after its lost answer is under way sends nothing: the check goes
// out once, and what it finds is the one message.
TEST_F(EditorAndPositionTest, ATapWhileAPasswordChangeOrItsCheckIsUnderWaySendsNothing)
{
    showInStack(std::make_shared<ViewController>());
    logOnUser();
    server.clearRequests();
    server.setFault(devserver::FaultKind::Delay, { "changePassword", 2, std::chrono::minutes(10) });
    server.setFault(devserver::FaultKind::DropAfterStoring, { "changePassword", 1 });
    changePassword("new-2027");
    auto editor = std::dynamic_pointer_cast<QXTextEditViewController>(m_navigation->topViewController());
    ASSERT_TRUE(editor);
    for (size_t held : { 1u, 2u }) {
        SCOPED_TRACE(held == 1 ? "the change under way" : "the check under way");
        ASSERT_TRUE(waitFor([&] { return server.requestsForAction("changePassword").size() == held; }));
        editor->editDone();
        editor->editDone();
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(HTTPClient::shared().operationCount(), 1u) << "a ✓ sent a request beside the one under way";
        server.releaseHeldAnswers();
    }
    ASSERT_TRUE(waitFor([&] { return m_owner->endedSessions > 0; }));
    settle();
    std::vector<std::string> sentCurrent;
    for (auto& request : server.requestsForAction("changePassword"))
        sentCurrent.push_back(request.field("currentPassword"));
    EXPECT_EQ(sentCurrent, (std::vector<std::string> { "qx2026", "new-2027" }));
    EXPECT_TRUE(alertTitled(QXTextEditViewController::passwordChangedMessage));
    EXPECT_EQ(shown.alerts, std::vector<std::string> {});
}

// Every end of the session that returns to the log-on screen ends the request held for a re-logon
// at its caller's failure path, before its replay: it never goes out, neither into the ended
// session nor into the next user's log-on.
TEST_F(EditorAndPositionTest, EveryEndOfTheSessionEndsTheHeldRequestsAndNoneGoesOutInTheNextLogOn)
{
    showInStack(std::make_shared<ViewController>());
    struct Case {
        const char* name;
        std::function<void()> endTheSession;
    } cases[] = {
        { "the user changes the password",
            [&] { changePassword("new-2027"); } },
        { "the password was changed elsewhere",
            [&] {
                ASSERT_TRUE(server.changePassword(devserver::DevServer::demoUser, "changed-elsewhere"));
                QXInternetConnecter::requestWithBaseUrl(dataEndpoint(), Value::dictionary({ { "action", "getProductFields" } }), [](const QXEnvelopeAnswer&, const QXOutcome&) {});
            } },
        { "the user logs out", [] { QXLogOut::logOut(); } },
        { "the session cannot be renewed",
            [&] {
                server.setFault(devserver::FaultKind::SessionRefused, { "", -1 });
                RunLoop::main().advance(QXInternetConnecter::relogonReplayDelay);
            } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        logOnUser();
        int endedSessions = m_owner->endedSessions;
        int successes = 0;
        int failures = 0;
        server.expireSessions();
        QXInternetConnecter::requestWithBaseUrl(dataEndpoint(), Value::dictionary({ { "action", "getUserBaseInfo" }, { "userId", session->currentUser()->userId() } }),
            [&](const QXEnvelopeAnswer&, const QXOutcome& outcome) { ++(outcome.success() ? successes : failures); });
        // The re-logon has been answered; the replay waits.
        ASSERT_TRUE(waitFor([&] { return server.requestsForAction("logOn").size() == 1 && HTTPClient::shared().operationCount() == 0; }));
        RunLoop::main().runUntilIdle();
        ASSERT_EQ(QXInternetConnecter::relogonRequestCount(), 1u);

        c.endTheSession();
        ASSERT_TRUE(waitFor([&] { return m_owner->endedSessions == endedSessions + 1; }));
        settle();
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(successes, 0);
        EXPECT_EQ(QXInternetConnecter::relogonRequestCount(), 0u);
        EXPECT_FALSE(QXInternetConnecter::relogonInProgress());

        // The next user logs on, and the replay's time passes.
        server.clearFaults();
        ASSERT_TRUE(server.changePassword(devserver::DevServer::demoUser, devserver::DevServer::demoPassword));
        logOnUser("lina");
        RunLoop::main().advance(QXInternetConnecter::relogonReplayDelay + 1);
        EXPECT_TRUE(waitFor([] { return HTTPClient::shared().operationCount() == 0; })) << "answers still in flight:" << requestsInFlight();
        RunLoop::main().runUntilIdle();
        EXPECT_TRUE(server.requestsForAction("getUserBaseInfo").empty());
        EXPECT_TRUE(server.requestsForAction("logOn").empty());
        EXPECT_EQ(successes, 0);
        EXPECT_EQ(failures, 1);
    }
}

TEST(PositionNameTest, SplitsUnitAndPosition)
{
    struct Case {
        const char* name;
        const char* unit;
        const char* position;
    } cases[] = {
        { "销售部-销售经理", "销售部", "销售经理" },
        { "总部-销售部-经理", "总部", "销售部" },
        { "总经理助理", "", "总经理助理" },
        { "-岗位", "", "岗位" },
    };
    for (auto& c : cases) {
        auto [unit, position] = QXChangePositionViewController::unitAndPosition(c.name);
        EXPECT_EQ(unit, c.unit) << c.name;
        EXPECT_EQ(position, c.position) << c.name;
    }
}

TEST_F(EditorAndPositionTest, SwitchMovesNamesFoldersListsAndTellsTheScreens)
{
    logOnUser();
    std::string oldFolder = session->positionFolder();
    // A finished download kept in the other position's folder shows once the user works there.
    session->currentUser()->setOuName(Value("总经办"));
    session->currentUser()->setCurrentPositionName(Value("总经理助理"));
    writeFinished({ finished("会议纪要.txt", "I9") });
    session->currentUser()->setOuName(Value("销售部"));
    session->currentUser()->setCurrentPositionName(Value("销售经理"));
    session->currentUserNamesChanged();
    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    queue->loadFinishedFiles();
    EXPECT_TRUE(queue->finishedList().empty());

    int changes = 0;
    auto observer = NotificationCenter::defaultCenter().subscribe(QXMeNotifications::userPositionChange, [&](const Notification&) { ++changes; });
    auto screen = std::make_shared<QXChangePositionViewController>();
    setDataSourceArray(*screen, session->currentUser()->positionsArray().copy());
    showInStack(screen);
    auto table = tableView(*screen);
    ASSERT_TRUE(table);

    // The current position asks nothing and shows the first tab at its root.
    screen->tableViewDidSelectRow(*table, IndexPath(0, 0));
    settle();
    EXPECT_FALSE(alertTitled("岗位切换"));
    EXPECT_EQ(m_owner->poppedToRoot, (std::vector<long> { 0 }));
    EXPECT_EQ(m_owner->selected, (std::vector<long> { 0 }));

    // "取消" changes nothing.
    screen->tableViewDidSelectRow(*table, IndexPath(1, 0));
    ASSERT_TRUE(answerAlertTitled("岗位切换", 0));
    settle();
    EXPECT_TRUE(server.requestsForAction("changePosition").empty());

    // The notices show on the screen in front, as the application's own screen source answers.
    std::weak_ptr<QXChangePositionViewController> front = screen;
    QXProgressHUD::setCurrentViewControllerSource([front]() -> std::shared_ptr<ViewController> { return front.lock(); });
    auto switchedNotice = [&] {
        // The checkmark notice is on its way out from the moment it shows, so it is looked for among
        // the view's subviews rather than as the view's current HUD.
        for (auto& view : screen->view()->subviews()) {
            auto hud = std::dynamic_pointer_cast<QXProgressHUDView>(view);
            if (hud && hud->labelText() == QXChangePositionViewController::switchedTitle)
                return true;
        }
        return false;
    };
    screen->tableViewDidSelectRow(*table, IndexPath(1, 0));
    EXPECT_EQ(alertTitled("岗位切换")->message(), "确定要将岗位切换至'总经办-总经理助理'吗？");
    ASSERT_TRUE(answerAlertTitled("岗位切换", 1));
    ASSERT_TRUE(waitFor([&] { return changes == 1; }));
    // The notice comes a moment after the switch, on the clock.
    for (int step = 0; step < 20 && !switchedNotice(); ++step)
        qx::RunLoop::main().advance(0.1);
    EXPECT_TRUE(switchedNotice()) << "\"岗位切换完成\" was not shown";
    QXProgressHUD::setCurrentViewControllerSource(nullptr);
    auto sent = server.requestsForAction("changePosition");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("positionId"), "7c17f7c8-8354-505c-b38d-72d23c686f58");
    EXPECT_EQ(session->currentUser()->ouName().stringValue(), "总经办");
    EXPECT_EQ(session->currentUser()->currentPositionName().stringValue(), "总经理助理");
    EXPECT_NE(session->positionFolder(), oldFolder);
    ASSERT_EQ(queue->finishedList().size(), 1u);
    EXPECT_EQ(m_owner->selected, (std::vector<long> { 0, 0 }));

    // The server answers the new position's to-do list from now on.
    bool listed = false;
    Value rows;
    QXInternetConnecter::requestWithBaseUrl(dataEndpoint(), Value::dictionary({ { "action", "getDetailToDoList" }, { "start", 0 }, { "limit", 15 } }),
        [&](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            rows = answer.envelope->data();
            listed = outcome.success();
        });
    ASSERT_TRUE(waitFor([&] { return listed; }));
    ASSERT_EQ(rows.count(), 2u);
    EXPECT_EQ(rows.at(0).get("title").stringValue(), "总经理办公会纪要审批");
}

TEST_F(EditorAndPositionTest, RefusedSwitchEndsTheNoticeAndResumesTheDownloads)
{
    auto queue = queueOf({ "a.bin", "b.bin" }, 2);
    queue->downloadAllTempFiles();
    // The records took their addresses on the silent server as current when the queue read them, and
    // keep fetching there; the switch goes to the development server, which refuses the position.
    ASSERT_EQ(queue->downingList().size(), 2u);
    session->setBaseUrl(Value(server.baseUrl()));
    auto screen = std::make_shared<QXChangePositionViewController>();
    setDataSourceArray(*screen, Value::array({ Value::dictionary({ { "PositionId", "not-mine" }, { "PositionName", "外部-顾问" } }) }));
    showInStack(screen);
    std::string name = session->currentUser()->currentPositionName().stringValue();
    // The server holds its refusal until the test has seen the downloads paused for the switch,
    // however slow the machine.
    server.setFault(devserver::FaultKind::Delay, { "changePosition", 1, std::chrono::minutes(10) });
    answersHeldBack = 1;
    screen->tableViewDidSelectRow(*tableView(*screen), IndexPath(0, 0));
    ASSERT_TRUE(answerAlertTitled("岗位切换", 1));
    for (auto& record : queue->fileList())
        EXPECT_EQ(record->downloadState(), DownloadState::Paused);
    ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("changePosition").empty(); })) << "the switch never reached the server";
    server.releaseHeldAnswers();
    answersHeldBack = 0;
    ASSERT_TRUE(waitFor([&] { return alertTitled("岗位切换失败") != nullptr; }));
    EXPECT_EQ(alertTitled("岗位切换失败")->message(), "您不在该岗位上任职！");
    EXPECT_EQ(session->currentUser()->currentPositionName().stringValue(), name);
    for (auto& record : queue->fileList())
        EXPECT_NE(record->downloadState(), DownloadState::Paused);
    EXPECT_EQ(queue->downingList().size(), 2u);
}
