/*
 * Follows a push notification from its payload to the type, the banner and the page that the
 * delegate makes of it. Payloads go in through PushRegistration; the tests then read the
 * delegate's type and banner, the vibration count, the posts counted by the fixture and the tabs
 * noted by a recording log-on screen. Whether the application is active decides between a banner
 * and going straight to the content, so the longest test switches ApplicationState before it
 * delivers.
 */
#include "tests/app/AppTestSupport.h"

#include "app/QXPushBannerView.h"
#include "foundation/QXColorMaker.h"
#include "logon/QXLogonViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

using namespace qx;

namespace {

// The log-on screen as the tab bar's owner, recording the tabs selected.
class RecordingLogon : public QXLogonViewController {
public:
    // The base class is not called, so a selection is noted here and has no other effect.
    void customTabBarSelectedAtIndex(long index) override { selected.push_back(index); }
    std::vector<long> selected;
};

Value payloadWithAlert(const char* alert)
{
    return Value::dictionary({ { "aps", Value::dictionary({ { "alert", Value(alert) } }) } });
}

class QXBPMAppDelegatePushTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The observer captures the fixture, so TearDown() has to remove it before the fixture is
        // destroyed.
        m_token = NotificationCenter::defaultCenter().addObserver("getPushMessage", [this](const Notification&) { ++m_posted; });
    }
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(m_token);
        AppTest::TearDown();
    }

    NotificationCenter::ObserverToken m_token { 0 };
    int m_posted { 0 };
};

TEST_F(QXBPMAppDelegatePushTest, TypesAlertsByTheirLeadingKindWordAndColon)
{
    auto delegate = launch();
    struct Case {
        Value text;
        int64_t type;
    };
    // The kind word counts with a full-width or an ASCII colon, but just at the very start: the
    // leading space in " 消息:明天开会" makes it type 0, as do a missing colon, an unknown word, an
    // empty text and a null Value.
    for (auto& [text, type] : { Case { Value("消息：明天开会"), 1 }, Case { Value("消息:明天开会"), 1 }, Case { Value(" 消息:明天开会"), 0 },
             Case { Value("任务：审批"), 2 }, Case { Value("任务:审批"), 2 }, Case { Value("公告：放假"), 3 }, Case { Value("公告:放假"), 3 },
             Case { Value("消息明天开会"), 0 }, Case { Value("通知:x"), 0 }, Case { Value(""), 0 }, Case { Value(), 0 } }) {
        // 9 is no result of the table, so an expected 0 shows that the call wrote it.
        delegate->setPushMessageType(9);
        delegate->checkPushTypeWithMessage(text);
        EXPECT_EQ(delegate->pushMessageType(), type) << text.description();
    }
}

TEST_F(QXBPMAppDelegatePushTest, BannerTextsAreClampedToShortAlerts)
{
    struct Case {
        const char* alert;
        const char* title;
        const char* detail;
    };
    // The cases fit a title of the first two characters and a detail from the fourth on, with the
    // third dropped: "ab:cd" gives "ab" and "cd". A text that ends sooner gives what it has, so
    // "消" is a title without a detail. These are characters, not bytes: "消" alone takes three
    // bytes in UTF-8.
    for (auto [alert, title, detail] : { Case { "消息：明天开会", "消息", "明天开会" }, Case { "消息:", "消息", "" }, Case { "消息", "消息", "" },
             Case { "消", "消", "" }, Case { "", "", "" }, Case { "ab:cd", "ab", "cd" } }) {
        auto [gotTitle, gotDetail] = QXBPMAppDelegate::bannerTextsForAlert(alert);
        EXPECT_EQ(gotTitle, title) << alert;
        EXPECT_EQ(gotDetail, detail) << alert;
    }
}

TEST_F(QXBPMAppDelegatePushTest, RegistersOnlyUntilATokenIsStored)
{
    auto& push = PushRegistration::shared();
    launch();
    runUntilIdle();
    EXPECT_GE(push.registrationRequestCount(), 1);
    // Each byte becomes two lower-case hex digits, and the leading zero of 0x0A is kept.
    push.deliverDeviceToken({ 0x0A, 0xFF });
    EXPECT_EQ(UserDefaults::standardUserDefaults().string("deviceToken"), "0aff");

    // This clears the request count but not the user defaults, so the stored token is what keeps
    // the second launch from asking again.
    PushRegistration::shared().reset();
    launch();
    EXPECT_EQ(PushRegistration::shared().registrationRequestCount(), 0);
}

TEST_F(QXBPMAppDelegatePushTest, LaunchFromANotificationKeepsItsTypeForTheFirstPage)
{
    Value options = Value::dictionary({ { QXBPMAppDelegate::launchOptionsRemoteNotificationKey, payloadWithAlert("公告：新版本") } });
    auto delegate = launch("1.0.0", options);
    EXPECT_EQ(delegate->pushMessageType(), 3);
    EXPECT_FALSE(delegate->pushBanner());
}

TEST_F(QXBPMAppDelegatePushTest, WhileInUseABannerShowsAndTheDeviceVibratesTwice)
{
    auto delegate = launch();
    PushRegistration::shared().deliverRemoteNotification(payloadWithAlert("消息：明天开会"));
    EXPECT_EQ(delegate->pushMessageType(), 1);
    EXPECT_EQ(m_posted, 1);
    auto banner = delegate->pushBanner();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->superview().get(), delegate->window().get());
    EXPECT_EQ(banner->titleLabel()->text(), "消息");
    EXPECT_EQ(banner->detailLabel()->text(), "明天开会");
    EXPECT_EQ(Vibration::shared().vibrationCount(), 1u);
    // The first vibration comes with the delivery, the second within half a second. The banner is
    // held here so that it can still be asked for its superview at 5.1 seconds, when it has left
    // the window.
    advance(0.5);
    EXPECT_EQ(Vibration::shared().vibrationCount(), 2u);
    advance(4.6);
    EXPECT_FALSE(banner->superview());

    // A payload without an alert still posts, types as none and shows an empty banner.
    PushRegistration::shared().deliverRemoteNotification(Value::dictionary({ { "badge", Value(1) } }));
    EXPECT_EQ(delegate->pushMessageType(), 0);
    EXPECT_EQ(m_posted, 2);
    EXPECT_EQ(delegate->pushBanner()->titleLabel()->text(), "");
}

TEST_F(QXBPMAppDelegatePushTest, OpeningANotificationBringsTheFirstTabForward)
{
    auto delegate = launch();
    std::vector<int64_t> opened;
    // The opener notes the type in place of opening a page.
    delegate->setPushPageOpener([&](ViewController&, int64_t type) { opened.push_back(type); });

    // Before log-on there is no tab bar: nothing opens and the type waits for the first page.
    ApplicationState::shared().resignActive();
    PushRegistration::shared().deliverRemoteNotification(payloadWithAlert("消息：开会"));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(delegate->pushMessageType(), 1);
    EXPECT_FALSE(delegate->pushBanner());

    auto firstPage = std::make_shared<ViewController>();
    auto first = NavigationController::create(firstPage);
    // A second page on the first tab makes the return to its root visible: the stack has to shrink
    // from 2 to 1.
    first->pushViewController(std::make_shared<ViewController>(), false);
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({ first, NavigationController::create(std::make_shared<ViewController>()) });
    auto logon = std::make_shared<RecordingLogon>();
    logon->setTabBarController(tabs);
    delegate->setRootViewController(logon);

    // Both kinds select tab 0 and pop it to its root, but the task alert, type 2, opens no page.
    // The push at the end of each round gives the next delivery something to pop again.
    for (auto [alert, expectOpened] : { std::pair { "公告：放假", true }, std::pair { "任务：审批", false } }) {
        opened.clear();
        logon->selected.clear();
        PushRegistration::shared().deliverRemoteNotification(payloadWithAlert(alert));
        EXPECT_EQ(first->viewControllers().size(), 1u) << alert;
        EXPECT_EQ(logon->selected, std::vector<long> { 0 }) << alert;
        EXPECT_EQ(opened.size(), expectOpened ? 1u : 0u) << alert;
        first->pushViewController(std::make_shared<ViewController>(), false);
    }

    // While in use only the banner shows; a tap on it takes the user to the content.
    ApplicationState::shared().becomeActive();
    opened.clear();
    logon->selected.clear();
    PushRegistration::shared().deliverRemoteNotification(payloadWithAlert("消息：开会"));
    EXPECT_TRUE(logon->selected.empty());
    auto banner = delegate->pushBanner();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->backgroundColor(), QXColorMaker::yellowFFB909WithAlpha(1.0));
    // The point is half way across the 320 wide window and near its top, where the banner lies.
    delegate->window()->tap({ 160, 30 });
    runUntilIdle();
    EXPECT_FALSE(banner->superview());
    EXPECT_EQ(first->viewControllers().size(), 1u);
    EXPECT_EQ(logon->selected, std::vector<long> { 0 });
    EXPECT_EQ(opened, std::vector<int64_t> { 1 });
}

} // namespace
