/*
 * Drives the progress HUD, its alerts and the thin progress bar against a real window and checks
 * what ends up on the screen. HUD calls only queue their work, so a test makes its calls, lets the
 * queue run with runUntilIdle, and then uses advance to pass fades, slides and timeouts. The
 * fixture tells the HUD code which screen is current through a callback that reads m_current, so a
 * test can change the target between the call and the moment it runs. The bar, the alerts and that
 * callback outlive a single test, which is why teardown undoes each of them.
 */
#include "tests/platform/ui/UITestSupport.h"

#include "foundation/QXAlertView.h"
#include "foundation/QXNavigationController.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXProgressHUDView.h"
#include "foundation/QXThinProgressBar.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ViewController.h"

#include <thread>

using namespace qx;

namespace {

class QXProgressHUDTest : public UITest {
protected:
    // The root screen and the current screen start out the same but are held separately, so a test
    // can move the current one while the root stays in the window.
    void SetUp() override
    {
        UITest::SetUp();
        m_screen = std::make_shared<ViewController>();
        m_window->setRootViewController(m_screen);
        m_window->layoutNow();
        // The lambda reads m_current each time it is asked, so assigning the field is enough to
        // redirect later HUDs.
        QXProgressHUD::setCurrentViewControllerSource([this] { return m_current; });
        m_current = m_screen;
    }

    void TearDown() override
    {
        // The bar is one shared object, so it has to be taken down here or the next test would
        // find it with progress and a parent.
        QXProgressHUD::hideProgress();
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        // The source captures this fixture, so it must be gone before the fixture is destroyed.
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        m_current.reset();
        m_screen.reset();
        UITest::TearDown();
    }

    // Looks only at direct children of the root screen's view and keeps their order. A HUD that is
    // still fading out counts until it leaves the view, while one placed on another screen's view
    // does not, even if that view lies inside this one.
    std::vector<std::shared_ptr<QXProgressHUDView>> huds() const
    {
        std::vector<std::shared_ptr<QXProgressHUDView>> found;
        for (auto& subview : m_screen->view()->subviews()) {
            if (auto hud = std::dynamic_pointer_cast<QXProgressHUDView>(subview))
                found.push_back(hud);
        }
        return found;
    }

    std::shared_ptr<ViewController> m_screen;
    // What the HUD code is told is the current screen. It may be another screen or null.
    std::shared_ptr<ViewController> m_current;
};

} // namespace

TEST_F(QXProgressHUDTest, ShowsOnlyAfterTheCallerReturnsToTheRunLoopAndFadesIn)
{
    QXProgressHUD::hudExecutingWithTitle("正在加载...", true);
    EXPECT_TRUE(huds().empty()) << "the show is queued on the main queue";
    runUntilIdle();
    ASSERT_EQ(huds().size(), 1u);
    auto hud = huds()[0];
    EXPECT_EQ(hud->labelText(), "正在加载...");
    EXPECT_EQ(hud->mode(), QXProgressHUDView::Mode::Indeterminate);
    EXPECT_TRUE(hud->dimBackground());
    EXPECT_EQ(hud->frame(), m_screen->view()->bounds()) << "a HUD covers the screen";
    // Halfway through the fade the alpha must lie strictly between its ends. The wide band of 0.1
    // to 0.9 leaves the easing curve open.
    advance(QXProgressHUDView::fadeDuration / 2);
    EXPECT_GT(hud->alpha(), 0.1);
    EXPECT_LT(hud->alpha(), 0.9);
    // One and a half fade lengths have now passed, so the alpha must have settled at exactly 1.
    advance(QXProgressHUDView::fadeDuration);
    EXPECT_DOUBLE_EQ(hud->alpha(), 1);
}

TEST_F(QXProgressHUDTest, SecondActivityHUDReplacesTheFirst)
{
    QXProgressHUD::hudExecutingWithTitle("第一", false);
    QXProgressHUD::hudExecutingWithTitle("第二", false);
    runUntilIdle();
    // Gives a first HUD that did get shown the time to fade away, so that one remaining HUD means
    // a finished replacement.
    advance(1);
    auto shown = huds();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->labelText(), "第二");
}

TEST_F(QXProgressHUDTest, CheckmarkHidesItselfAfterTwoSecondsUnlessAnAlertTakesItsPlace)
{
    QXProgressHUD::hudCompleteWithTitle("保存成功");
    runUntilIdle();
    ASSERT_EQ(huds().size(), 1u);
    auto hud = huds()[0];
    EXPECT_EQ(hud->mode(), QXProgressHUDView::Mode::CustomView);
    ASSERT_TRUE(hud->customView());
    // Stops just short of the two seconds, when the checkmark must still be up.
    advance(1.9);
    EXPECT_EQ(huds().size(), 1u);
    // The 0.1 completes the two seconds (1.9 + 0.1), then comes the fade, and 0.01 puts the clock
    // past its end.
    advance(0.1 + QXProgressHUDView::fadeDuration + 0.01);
    EXPECT_TRUE(huds().empty());

    QXProgressHUD::hudCompleteWithTitle("保存成功");
    runUntilIdle();
    // Only half a second of the two has passed, so a checkmark that is hiding after this was sent
    // away by the alert and not by its own timer.
    advance(0.5);
    QXProgressHUD::alertWithTitle("提交失败", "网络错误");
    runUntilIdle();
    // No time has been advanced since the alert came, so the fading checkmark is still a subview
    // and is recognised by isHiding.
    ASSERT_EQ(huds().size(), 1u);
    EXPECT_TRUE(huds()[0]->isHiding()) << "the alert removes the checkmark at once";
    auto alerts = AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "提交失败");
    EXPECT_EQ(alerts[0]->message(), "网络错误");
    ASSERT_EQ(alerts[0]->numberOfButtons(), 1);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "确定");
}

TEST_F(QXProgressHUDTest, IdenticalAlertIsNotStackedOnTheOneShown)
{
    // Nine requests of one pull failing alike bring one alert; another text still gets its own.
    for (int i = 0; i < 9; ++i)
        QXProgressHUD::alertWithTitle("服务器错误，HTTP状态码：500", Value());
    // Title and message together decide whether two alerts are the same. The nine equal calls give
    // one alert, this other title gives a second, and the last call repeats the first title but
    // adds a message and so gives a third.
    QXProgressHUD::alertWithTitle("登录密码已被修改", Value());
    QXProgressHUD::alertWithTitle("服务器错误，HTTP状态码：500", "详情");
    runUntilIdle();
    auto alerts = AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[0]->title(), "服务器错误，HTTP状态码：500");
    EXPECT_EQ(alerts[1]->title(), "登录密码已被修改");
    EXPECT_EQ(alerts[2]->message(), "详情");

    // Two alerts are left after this. The repeated text is accepted again because its twin is no
    // longer shown, which brings the count back to three.
    alerts[0]->dismissWithClickedButtonIndex(0, false);
    runUntilIdle();
    QXProgressHUD::alertWithTitle("服务器错误，HTTP状态码：500", Value());
    runUntilIdle();
    EXPECT_EQ(AlertView::visibleAlerts().size(), 3u) << "once answered, the same alert may come again";
}

TEST_F(QXProgressHUDTest, NullTitlesShowNothingButStillRemoveTheHUD)
{
    // One call with a missing text, and the number of alerts it must leave on the screen.
    struct Case {
        const char* name;
        std::function<void()> call;
        size_t alerts;
    };
    // Value::null() and Value() are treated differently. A null message suppresses the alert,
    // while a none message still shows it, with an empty text. In each case the HUD that was up
    // before has to go.
    const Case cases[] = {
        { "activity with null title", [] { QXProgressHUD::hudExecutingWithTitle(Value::null(), false); }, 0 },
        { "checkmark with null title", [] { QXProgressHUD::hudCompleteWithTitle(Value::null()); }, 0 },
        { "alert with null message", [] { QXProgressHUD::alertWithTitle("出错了", Value::null()); }, 0 },
        { "alert with none message", [] { QXProgressHUD::alertWithTitle("出错了", Value()); }, 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Every case begins with a HUD on the screen, because otherwise an empty list at the end
        // would prove nothing about its removal.
        QXProgressHUD::hudExecutingWithTitle("加载中", false);
        runUntilIdle();
        advance(1);
        ASSERT_EQ(huds().size(), 1u);
        testCase.call();
        runUntilIdle();
        advance(1);
        EXPECT_TRUE(huds().empty());
        auto alerts = AlertView::visibleAlerts();
        EXPECT_EQ(alerts.size(), testCase.alerts);
        // Only the none message gets here. Its alert is answered through its button, so it does
        // not linger after the case.
        if (!alerts.empty()) {
            EXPECT_EQ(alerts[0]->message(), "");
            // Layout runs first so that the button has its final place when the tap is aimed at
            // it.
            m_window->layoutNow();
            m_window->tapView(*alerts[0]->buttonAtIndex(0));
            advance(1);
        }
    }
}

TEST_F(QXProgressHUDTest, DismissRightAfterAShowLeavesNoHUD)
{
    QXProgressHUD::hudExecutingWithTitle("正在提交", true);
    // The show is still waiting in the queue and no HUD exists yet, so the dismiss must cancel the
    // pending show as well as look for a visible HUD.
    QXProgressHUD::hudDismiss();
    runUntilIdle();
    advance(1);
    EXPECT_TRUE(huds().empty());

    // A show queued after the dismiss is not affected by it.
    QXProgressHUD::hudExecutingWithTitle("正在提交", true);
    QXProgressHUD::hudDismiss();
    // Three calls are queued up before anything runs. The dismiss cancels only the show before it,
    // so this later checkmark is the one HUD that appears.
    QXProgressHUD::hudCompleteWithTitle("完成");
    runUntilIdle();
    ASSERT_EQ(huds().size(), 1u);
    EXPECT_EQ(huds()[0]->labelText(), "完成");

    // The same from another thread: the dismiss arrives on the main thread before the show runs.
    std::thread([] { QXProgressHUD::hudExecutingWithTitle("后台", false); }).join();
    // The join guarantees that the background show was requested before this dismiss. The
    // checkmark from the previous step is also still up and has more than a second left, so the
    // empty list below means that both the queued show and the visible checkmark went, and not
    // through the checkmark's timer.
    QXProgressHUD::hudDismiss();
    runUntilIdle();
    advance(1);
    EXPECT_TRUE(huds().empty());
}

TEST_F(QXProgressHUDTest, DismissRemovesOnlyTheTopmostHUDAfterItsFade)
{
    QXProgressHUD::hudDismiss();
    EXPECT_TRUE(huds().empty()) << "nothing to dismiss is fine";

    // The two HUDs are added to the view directly, since showing them through QXProgressHUD would
    // let the second replace the first.
    auto lower = QXProgressHUDView::showHUDAddedTo(*m_screen->view(), false);
    auto upper = QXProgressHUDView::showHUDAddedTo(*m_screen->view(), false);
    QXProgressHUD::hudDismiss();
    // Half a fade is enough to see the upper HUD lose alpha while both are still subviews. Only
    // when the fade is over is it taken out, leaving the lower one untouched.
    advance(QXProgressHUDView::fadeDuration / 2);
    EXPECT_EQ(huds().size(), 2u) << "the HUD fades before it goes";
    EXPECT_LT(upper->alpha(), 1);
    advance(QXProgressHUDView::fadeDuration);
    ASSERT_EQ(huds().size(), 1u);
    EXPECT_EQ(huds()[0], lower);
}

TEST_F(QXProgressHUDTest, HUDsGoToTheScreenCurrentWhenTheyRunAndNowhereWithoutOne)
{
    auto other = std::make_shared<ViewController>();
    // The other view lies inside the root screen's view, yet huds() sees only direct children, so
    // a HUD placed on it is missing from that list.
    m_screen->view()->addSubview(other->view());
    QXProgressHUD::hudExecutingWithTitle("加载中", false);
    // The switch comes after the call but before the queue runs. The HUD must land on the new
    // screen, because the target is looked up when the show runs and not when it is requested.
    m_current = other;
    runUntilIdle();
    EXPECT_TRUE(huds().empty());
    EXPECT_EQ(other->view()->subviews().size(), 1u);

    // With no current screen the queued HUD has nowhere to go and is dropped, but the alert queued
    // behind it must still come up.
    m_current.reset();
    QXProgressHUD::hudExecutingWithTitle("加载中", false);
    QXProgressHUD::alertWithTitle("提示", "没有当前页面也能提示");
    runUntilIdle();
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1u) << "alerts do not need a current screen";
}

// A screen that closes itself as it says it is done (an upload screen's "上传完成！") is still the
// current screen while it slides away; the checkmark stays its two seconds on the screen the user
// is left on, whether the closing screen stands alone or in a navigation screen.
TEST_F(QXProgressHUDTest, ACheckmarkShownAsTheCurrentScreenClosesStaysOnTheScreenUnderIt)
{
    // Covers the closing screen presented directly, and the same screen wrapped in a navigation
    // controller, where the presented controller is not the current screen itself.
    for (bool inNavigation : { false, true }) {
        SCOPED_TRACE(inNavigation ? "in a navigation screen" : "alone");
        auto closing = std::make_shared<ViewController>();
        std::shared_ptr<ViewController> presented = closing;
        if (inNavigation) {
            auto navigation = std::make_shared<NavigationController>();
            navigation->pushViewController(closing, false);
            presented = navigation;
        }
        m_screen->presentViewController(presented, true);
        // Lets the slide in finish, so the dismissal below starts from a settled screen.
        advance(1);
        ASSERT_EQ(m_screen->presentedViewController(), presented);
        // The current screen is the inner one in both rounds, so the HUD code has to notice that a
        // container around it is on its way out.
        m_current = closing;

        // The application's current screen becomes the one under the closed screen once that has
        // appeared, at the end of the slide.
        presented->dismissViewControllerAnimated(true, [this] { m_current = m_screen; });
        // Requested while the slide out is under way and m_current still names the closing screen.
        // A HUD simply added to that screen's view would disappear with it.
        QXProgressHUD::hudCompleteWithTitle("上传完成！");
        runUntilIdle();
        // One second is long enough for the slide but shorter than the checkmark's two, so the HUD
        // must be present and not yet hiding.
        advance(1);
        EXPECT_EQ(m_screen->presentedViewController(), nullptr) << "the slide is over";
        auto shown = huds();
        ASSERT_EQ(shown.size(), 1u) << "the checkmark left with the closed screen";
        EXPECT_EQ(shown[0]->labelText(), "上传完成！");
        EXPECT_FALSE(shown[0]->isHiding());
        // A checkmark that appeared when the slide ended, at most one second in, has used up its
        // two seconds and its fade by now.
        advance(QXProgressHUD::checkmarkDuration + QXProgressHUDView::fadeDuration);
        EXPECT_TRUE(huds().empty());
    }
}

// The same for a screen that pops itself off its stack as it says it is done (a request whose 暂存
// found it submitted says "提交成功"): the checkmark waits for the slide to end and stays on the
// screen under it, in the platform's stack and in the system's, which slides the screen off before
// it pops it.
TEST_F(QXProgressHUDTest, ACheckmarkShownAsTheCurrentScreenIsPoppedStaysOnTheScreenUnderIt)
{
    // The application's current screen is the one that appeared last.
    class AppearingScreen : public ViewController {
    public:
        // Called after each appearance. It may be empty, and the tests set it only for the stretch
        // in which an appearance should change the current screen.
        std::function<void()> appeared;
        void viewDidAppear(bool animated) override
        {
            ViewController::viewDidAppear(animated);
            if (appeared)
                appeared();
        }
    };
    for (bool systemStack : { false, true }) {
        SCOPED_TRACE(systemStack ? "the system's stack" : "the platform's stack");
        auto under = std::make_shared<AppearingScreen>();
        auto closing = std::make_shared<ViewController>();
        std::shared_ptr<NavigationController> navigation;
        // The system's stack is created around its first screen, whereas the platform's starts
        // empty and gets that screen by an unanimated push.
        if (systemStack) {
            navigation = QXNavigationController::create(under);
        } else {
            navigation = std::make_shared<NavigationController>();
            navigation->pushViewController(under, false);
        }
        m_window->setRootViewController(navigation);
        m_window->layoutNow();
        navigation->pushViewController(closing, true);
        advance(1);
        ASSERT_EQ(navigation->topViewController(), closing);
        m_current = closing;
        // Set only after the push, so the first appearance of the screen does not trigger it. The
        // pointer is weak because the closure is stored in the very screen it refers to, and a
        // strong one would keep that screen alive for good.
        under->appeared = [this, weakUnder = std::weak_ptr<ViewController>(under)] { m_current = weakUnder.lock(); };

        navigation->popViewControllerAnimated(true);
        // The pop has begun but the closing screen is still the current one, so the checkmark has
        // to wait for the slide or follow the user to the screen below.
        QXProgressHUD::hudCompleteWithTitle("提交成功");
        runUntilIdle();
        advance(1);
        // huds() searches the fixture's own screen, which is no longer the window's root here, so
        // the lower screen's view is searched directly.
        std::vector<std::shared_ptr<QXProgressHUDView>> shown;
        for (auto& subview : under->view()->subviews()) {
            if (auto hud = std::dynamic_pointer_cast<QXProgressHUDView>(subview))
                shown.push_back(hud);
        }
        ASSERT_EQ(shown.size(), 1u) << "the checkmark left with the popped screen";
        EXPECT_EQ(shown[0]->labelText(), "提交成功");
        EXPECT_FALSE(shown[0]->isHiding());
        // Stops a later appearance of this screen from writing m_current once the round is over.
        under->appeared = nullptr;
        advance(QXProgressHUD::checkmarkDuration + QXProgressHUDView::fadeDuration);
    }
}

TEST_F(QXProgressHUDTest, ThinBarSitsOnTheChosenEdgeAndClimbsToNinetyPercent)
{
    // The parent starts at y 64, but the bar's frame is in the parent's coordinates. Edge 1
    // therefore gives y 0, and edge 0 gives 400 - 2 = 398.
    auto parent = std::make_shared<View>(Rect(0, 64, 320, 400));
    m_screen->view()->addSubview(parent);
    QXProgressHUD::showProgressOnParent(*parent, 1);
    auto bar = QXThinProgressBar::shared();
    EXPECT_EQ(bar->superview(), parent);
    EXPECT_EQ(bar->frame(), Rect(0, 0, 320, 2));
    // The first value is one of three possible steps, compared as float because that is the
    // precision the steps match in.
    float first = static_cast<float>(bar->progress());
    EXPECT_TRUE(first == 0.05f || first == 0.15f || first == 0.25f) << first;

    double previous = bar->progress();
    // Forty steps are plenty. Even from 0.05 with the smallest rise of 0.05, the bar needs only 17
    // steps to reach 0.9.
    for (int step = 0; step < 40; ++step) {
        advance(QXProgressHUD::progressStepInterval);
        double rise = bar->progress() - previous;
        // Below the ceiling each step adds 0.05 or 0.15, or stops at 0.9. From 0.85 a step of 0.15
        // would give 1.0 and is cut to 0.9. Once at the ceiling nothing rises any more, so the
        // check is skipped.
        if (previous < 0.89) {
            EXPECT_TRUE(std::abs(rise - 0.05) < 1e-4 || std::abs(rise - 0.15) < 1e-4 || bar->progress() == 0.9f) << rise;
        }
        previous = bar->progress();
    }
    EXPECT_FLOAT_EQ(static_cast<float>(bar->progress()), 0.9f);
    int phase = bar->colourPhase();
    advance(0.3);
    EXPECT_NE(bar->colourPhase(), phase) << "the colours drift while shown";

    // Showing the bar again while it is up moves the same shared bar to the other edge.
    QXProgressHUD::showProgressOnParent(*parent, 0);
    EXPECT_EQ(bar->frame(), Rect(0, 398, 320, 2));
    QXProgressHUD::hideProgress();
    EXPECT_FALSE(bar->superview());
    EXPECT_EQ(bar->progress(), 0);
    // The phase is read again after hiding, so the ten seconds that follow measure only the hidden
    // bar.
    phase = bar->colourPhase();
    advance(10);
    EXPECT_EQ(bar->colourPhase(), phase) << "a hidden bar stops its colours";
}

TEST(QXThinProgressBarTest, ProgressIsClamped)
{
    // A bar of its own, so the shared one keeps its state. 1.7 is held to 1 and -3 to 0.
    QXThinProgressBar bar;
    bar.setProgress(1.7);
    EXPECT_EQ(bar.progress(), 1);
    bar.setProgress(-3);
    EXPECT_EQ(bar.progress(), 0);
}

TEST_F(QXProgressHUDTest, HUDBoxIsFrostedGlassOverWhatLiesBeneath)
{
    // Black covers the whole screen above the white background. Any lightness found inside the box
    // therefore comes from the HUD, which is added later and lies on top.
    auto stripe = std::make_shared<View>(Rect(0, 0, 320, 568));
    stripe->setBackgroundColor(Color::blackColor());
    m_screen->view()->addSubview(stripe);
    m_screen->view()->setBackgroundColor(Color::whiteColor());
    QXProgressHUD::hudExecutingWithTitle("加载中", false);
    runUntilIdle();
    advance(1);
    ASSERT_EQ(huds().size(), 1u);
    Rect box = huds()[0]->boxRect();
    Image picture = Renderer::imageOfView(*m_window, 1);
    // At scale 1 a point is a pixel. Going 12 points in from the corner stays inside the box,
    // where plain black would give red 0 and an opaque white box would give 1.
    Color corner = picture.pixelColor(static_cast<int>(box.x() + 12), static_cast<int>(box.y() + 12));
    EXPECT_GT(corner.red, 0.4) << "the veil lightens the black under the box";
    EXPECT_LT(corner.red, 0.8);
    EXPECT_EQ(picture.pixelColor(5, 5), Color::blackColor()) << "outside the box the screen shows as it is";
}

TEST(QXThinProgressBarTest, DrawsARainbowOverTheFractionFromTheLeft)
{
    auto bar = std::make_shared<QXThinProgressBar>();
    // With 100 points of width and a progress of 0.5 the colours end at x 50, so the samples at 0
    // and 25 are painted and the one at 75 is transparent.
    bar->setFrame({ 0, 0, 100, 2 });
    bar->setProgress(0.5);
    Image picture = Renderer::imageOfView(*bar, 1);
    Color start = picture.pixelColor(0, 1);
    EXPECT_GT(start.red, 0.99) << "the rainbow starts at hue 0";
    EXPECT_LT(start.green, 0.1);
    EXPECT_GT(picture.pixelColor(25, 1).alpha, 0.99);
    EXPECT_NE(picture.pixelColor(25, 1), start);
    EXPECT_EQ(picture.pixelColor(75, 1).alpha, 0) << "the rest of the width stays empty";
}
