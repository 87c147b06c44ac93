/*
 * Drives a navigation stack that slides whole screens over a screenshot of the screen below.
 * Pushing adds a screenshot to backImages(), popping drops it, so there is one fewer than there
 * are screens. The position of the controller's view decides how far the screenshot is shrunk and
 * veiled, whether a push, a pop or a finger moves it. The fixture puts a stack with one root
 * screen into the window, push() and dragBack() act on it, and advance() plays the slides.
 */
#include "tests/platform/ui/UITestSupport.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXNavigationController.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/ui/Button.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace qx;

namespace {

class SlideScreen : public ViewController {
public:
    std::string className() const override { return "QXSlideScreen"; }
};

// A screen that gets its own bar as every own screen does when it loads.
class NavigationBarScreen : public SlideScreen {
public:
    void viewDidLoad() override
    {
        SlideScreen::viewDidLoad();
        setCustomNavigationBar(*this, QXUIFactory::addCustomNavigationBarFormViewController(*this));
    }
};

double scaleOf(const View& view)
{
    // The first matrix element equals the scale factor as long as the transform only scales and
    // does not rotate.
    return view.transform().a;
}

class QXNavigationControllerTest : public UITest {
protected:
    void SetUp() override
    {
        UITest::SetUp();
        m_root = std::make_shared<SlideScreen>();
        m_root->setTitle("根");
        m_navigation = QXNavigationController::create(m_root);
        m_window->setRootViewController(m_navigation);
        // Lets the work queued by installing the root finish, so tests start from a settled stack.
        runUntilIdle();
    }
    void TearDown() override
    {
        // Releases the fixture's hold on the stack before the base class takes down its own setup.
        m_navigation.reset();
        UITest::TearDown();
    }

    std::shared_ptr<SlideScreen> push(bool animated = false)
    {
        auto screen = std::make_shared<SlideScreen>();
        m_navigation->pushViewController(screen, animated);
        // The slide takes 0.4 seconds, so 0.5 leaves the screen standing.
        advance(animated ? 0.5 : 0);
        return screen;
    }

    // A finger that goes down at x 100, moves far enough for the pan to begin at x 120, and then
    // ends (or is cancelled) the given distance right of where the pan began.
    void dragBack(double distance, bool cancel = false)
    {
        // The idle runs between the touches let the pan begin at x 120 before the finger goes on,
        // so the distance is counted from there and not from x 100.
        auto& window = *m_window;
        window.touchDown({ 100, 300 });
        runUntilIdle();
        window.touchMove({ 120, 300 });
        runUntilIdle();
        window.touchMove({ 120 + distance, 300 });
        runUntilIdle();
        if (cancel)
            window.touchCancel();
        else
            window.touchUp({ 120 + distance, 300 });
        // Long enough for the view to finish sliding out or back, whichever the drag led to.
        advance(0.5);
    }

    // The three values hang together over a width of 320: the scale is 0.95 + 0.05 * x / 320 and
    // the veil 0.4 * (1 - x / 320). At x 160 that gives 0.975 and 0.2.
    void expectSlideAt(double x, double scale, double veil)
    {
        EXPECT_NEAR(m_navigation->view()->frame().x(), x, 1e-6);
        EXPECT_NEAR(scaleOf(*m_navigation->backImageView()), scale, 1e-6);
        EXPECT_NEAR(m_navigation->alphaView()->alpha(), veil, 1e-6);
    }

    std::shared_ptr<SlideScreen> m_root;
    std::shared_ptr<QXNavigationController> m_navigation;
};

TEST_F(QXNavigationControllerTest, TakesTheRootsTitleAndReplacesThePlatformBarAndSwipe)
{
    EXPECT_EQ(m_navigation->title(), "根");
    EXPECT_TRUE(m_navigation->isNavigationBarHidden());
    // The platform's own swipe has to be off, or it would compete with the stack's pan for the
    // same drag.
    EXPECT_FALSE(m_navigation->interactivePopGestureRecognizer()->isEnabled());
    EXPECT_TRUE(m_navigation->slideStatus());
    EXPECT_TRUE(m_navigation->backImages().empty());
}

TEST_F(QXNavigationControllerTest, PlacingTheViewScalesAndVeilsTheScreenshot)
{
    push();
    struct Case {
        float x;
        double frameX;
        double scale;
        double veil;
    };
    // The last two cases lie outside the screen and are held to its edges: -40 acts like 0 and 500
    // like 320.
    for (auto [x, frameX, scale, veil] : { Case { 0, 0, 0.95, 0.4 }, Case { 160, 160, 0.975, 0.2 }, Case { 320, 320, 1.0, 0 },
             Case { -40, 0, 0.95, 0.4 }, Case { 500, 320, 1.0, 0 } }) {
        SCOPED_TRACE(x);
        m_navigation->moveViewWithX(x);
        EXPECT_DOUBLE_EQ(m_navigation->view()->frame().x(), frameX);
        EXPECT_NEAR(scaleOf(*m_navigation->backImageView()), scale, 1e-9);
        EXPECT_NEAR(m_navigation->alphaView()->alpha(), veil, 1e-9);
    }
}

TEST_F(QXNavigationControllerTest, AnimatedPushSlidesInFromTheRightOverTheScreenshot)
{
    auto screen = std::make_shared<SlideScreen>();
    m_navigation->pushViewController(screen, true);
    // The new screen is on top as soon as the push is called; only the view still has to travel.
    EXPECT_EQ(m_navigation->topViewController(), screen);
    EXPECT_EQ(m_navigation->backImages().size(), 1u);
    // The background lies directly below the controller's view.
    auto container = m_navigation->view()->superview();
    ASSERT_TRUE(container);
    EXPECT_EQ(m_navigation->backgroundView()->superview(), container);
    // Being exactly one place lower means that no other view can come between the screenshot and
    // the sliding screen.
    EXPECT_EQ(m_navigation->backgroundView()->indexInSuperview() + 1, m_navigation->view()->indexInSuperview());

    // The slide starts one full width to the right, where the screenshot is still at full size and
    // without a veil.
    EXPECT_DOUBLE_EQ(m_navigation->view()->frame().x(), 320);
    EXPECT_NEAR(m_navigation->alphaView()->alpha(), 0, 1e-9);
    // Half-way through the 0.4 s the screen stands at 160 over a screenshot half shrunk and veiled.
    advance(0.2);
    expectSlideAt(160, 0.975, 0.2);
    advance(0.2);
    expectSlideAt(0, 0.95, 0.4);
}

TEST_F(QXNavigationControllerTest, TheSlidingScreenTakesNoTouchesUntilItStands)
{
    auto screen = std::make_shared<SlideScreen>();
    int taps = 0;
    auto button = std::make_shared<Button>(Rect(10, 70, 200, 40));
    button->addAction(ControlEventTouchUpInside, [&](Control&) { ++taps; });
    screen->view()->addSubview(button);
    // Half-way in or out the button spans x 170 to 370 of the window.
    const Point onButton { 250, 90 };

    m_navigation->pushViewController(screen, true);
    advance(0.2);
    // The point is inside the button's place half-way through the slide, so only the blocking of
    // touches can keep the count at 0.
    m_window->tap(onButton);
    EXPECT_EQ(taps, 0) << "a tap while the screen slides in";
    // Together with the 0.2 before, this passes the 0.4 seconds of the slide.
    advance(0.25);
    m_window->tapView(*button);
    EXPECT_EQ(taps, 1) << "a tap once it stands";

    m_navigation->popViewControllerAnimated(true);
    advance(0.2);
    m_window->tap(onButton);
    EXPECT_EQ(taps, 1) << "a tap while the screen slides out";
    advance(0.25);
    // The block has to be lifted after the pop too, or the window would stay dead to touches.
    EXPECT_FALSE(m_window->isIgnoringTouches());
}

TEST_F(QXNavigationControllerTest, PushWithoutAnimationShowsTheScreenAtOnceAndStillKeepsTheScreenshot)
{
    auto screen = push(false);
    EXPECT_EQ(m_navigation->topViewController(), screen);
    EXPECT_DOUBLE_EQ(m_navigation->view()->frame().x(), 0);
    EXPECT_EQ(m_navigation->backImages().size(), 1u);
    // The screenshot is needed even without a slide, because a later drag back uncovers it.
    EXPECT_FALSE(m_navigation->backImageView()->image().isNull());
}

TEST_F(QXNavigationControllerTest, AnimatedPopSlidesOutBeforeTheScreenLeaves)
{
    // Pushed with its slide, so the screenshot behind lies shrunk under the full veil.
    push(true);
    // Nothing is returned, because the screen stays on the stack until its slide is over.
    EXPECT_EQ(m_navigation->popViewControllerAnimated(true), nullptr);
    advance(0.2);
    EXPECT_EQ(m_navigation->viewControllers().size(), 2u);
    expectSlideAt(160, 0.975, 0.2);
    advance(0.2);
    EXPECT_EQ(m_navigation->viewControllers().size(), 1u);
    // Once the screen has left, the view returns to 0 to show the root, and the screenshot is
    // cleared with it.
    EXPECT_DOUBLE_EQ(m_navigation->view()->frame().x(), 0);
    EXPECT_TRUE(m_navigation->backImages().empty());
    EXPECT_TRUE(m_navigation->backImageView()->image().isNull());
}

TEST_F(QXNavigationControllerTest, DragBackPopsOnlyPastFiftyPoints)
{
    struct Case {
        double distance;
        bool cancel;
        size_t screensLeft;
    };
    // The limit is exclusive: 50 springs back and 51 pops. The third case goes well past it but is
    // cancelled, which must not pop.
    for (auto [distance, cancel, screensLeft] : { Case { 50, false, 2 }, Case { 51, false, 1 }, Case { 120, true, 2 } }) {
        SCOPED_TRACE(distance);
        // Pushes at the start and again after a case that popped, so each drag begins with two
        // screens.
        if (m_navigation->viewControllers().size() == 1)
            push();
        dragBack(distance, cancel);
        EXPECT_EQ(m_navigation->viewControllers().size(), screensLeft);
        EXPECT_DOUBLE_EQ(m_navigation->view()->frame().x(), 0);
        EXPECT_EQ(m_navigation->backImages().size(), screensLeft - 1);
    }
}

TEST_F(QXNavigationControllerTest, DragFollowsTheFingerWithinTheScreen)
{
    push();
    auto& window = *m_window;
    window.touchDown({ 100, 300 });
    window.touchMove({ 120, 300 });
    runUntilIdle();
    window.touchMove({ 280, 300 });
    runUntilIdle();
    // The pan began at x 120, so a finger at 280 has moved the view by 160.
    EXPECT_DOUBLE_EQ(m_navigation->view()->frame().x(), 160);
    EXPECT_NEAR(scaleOf(*m_navigation->backImageView()), 0.975, 1e-9);
    EXPECT_NEAR(m_navigation->alphaView()->alpha(), 0.2, 1e-9);
    // This is 100 left of where the pan began; the view stops at 0 instead of leaving the screen
    // on the left.
    window.touchMove({ 20, 300 });
    runUntilIdle();
    EXPECT_DOUBLE_EQ(m_navigation->view()->frame().x(), 0);
    window.touchUp({ 20, 300 });
    advance(0.5);
    EXPECT_EQ(m_navigation->viewControllers().size(), 2u);
}

TEST_F(QXNavigationControllerTest, ForbiddenSlideBackIgnoresDragsUntilAllowedAgain)
{
    push();
    m_navigation->forbidSlideBack();
    // Called twice on purpose, as is allowedSlideBack() below: a repeat must neither fail nor add
    // the recognizer a second time.
    m_navigation->forbidSlideBack();
    EXPECT_FALSE(m_navigation->slideStatus());
    // Held by reference, so the second count below sees the list as it is after the pan has been
    // added back.
    auto& recognizers = m_navigation->view()->gestureRecognizers();
    EXPECT_EQ(std::count(recognizers.begin(), recognizers.end(), m_navigation->panG()), 0);
    dragBack(100);
    EXPECT_EQ(m_navigation->viewControllers().size(), 2u);

    m_navigation->allowedSlideBack();
    m_navigation->allowedSlideBack();
    EXPECT_TRUE(m_navigation->slideStatus());
    EXPECT_EQ(std::count(recognizers.begin(), recognizers.end(), m_navigation->panG()), 1);
    dragBack(100);
    EXPECT_EQ(m_navigation->viewControllers().size(), 1u);
}

TEST_F(QXNavigationControllerTest, PopToAScreenDropsTheScreenshotsOfThePoppedScreens)
{
    auto b = push();
    // Kept only to compare identity later: the screenshot that remains must be this very one,
    // which a count alone would not show.
    cairo_surface_t* takenWhenBWasPushed = m_navigation->backImages().front().platformSurface();
    push();
    push();
    ASSERT_EQ(m_navigation->backImages().size(), 3u);

    m_navigation->popToViewController(b, false);
    runUntilIdle();
    EXPECT_EQ(m_navigation->topViewController(), b);
    // Of the three screenshots, those taken for the two screens above b go, and the one showing
    // the root below b stays.
    ASSERT_EQ(m_navigation->backImages().size(), 1u);
    EXPECT_EQ(m_navigation->backImages().front().platformSurface(), takenWhenBWasPushed);

    // A screen that is not on the stack drops nothing.
    m_navigation->popToViewController(std::make_shared<SlideScreen>(), false);
    EXPECT_EQ(m_navigation->backImages().size(), 1u);
}

TEST_F(QXNavigationControllerTest, PopToRootDropsEveryScreenshotAndTheRootIgnoresDrags)
{
    push();
    push();
    m_navigation->popToRootViewControllerAnimated(false);
    runUntilIdle();
    EXPECT_TRUE(m_navigation->backImages().empty());
    // A drag of 100 would pop any screen above the root. Here there is nothing to uncover, so the
    // view must not move.
    dragBack(100);
    EXPECT_EQ(m_navigation->viewControllers().size(), 1u);
    EXPECT_DOUBLE_EQ(m_navigation->view()->frame().x(), 0);
}

TEST_F(QXNavigationControllerTest, BackButtonOfTheOwnBarSlidesTheScreenOut)
{
    auto screen = std::make_shared<NavigationBarScreen>();
    m_navigation->pushViewController(screen, true);
    advance(0.5);
    auto back = customNavigationBar(*screen)->leftButton();
    ASSERT_TRUE(back);
    // A fixed window point within the bar's left button, so the tap takes the same route as a
    // finger.
    m_window->tap({ 35, 42 });
    advance(0.2);
    // Half-way out the screen is still on top, as with a pop called directly.
    EXPECT_EQ(m_navigation->topViewController(), screen);
    expectSlideAt(160, 0.975, 0.2);
    advance(0.2);
    EXPECT_EQ(m_navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(m_navigation->backImages().empty());
}

// A page opened over a screen that has no stack comes in a stack of its own: its way back closes
// that stack. The root of a stack that was not presented (a tab's) stays where it is.
TEST_F(QXNavigationControllerTest, BackAtTheRootOfAPresentedStackClosesTheStack)
{
    auto page = std::make_shared<NavigationBarScreen>();
    auto own = QXNavigationController::create(page);
    m_root->presentViewController(own, false);
    runUntilIdle();
    // The root asked for the presentation, but it is the stack containing it that reports the
    // presented controller.
    ASSERT_EQ(m_navigation->presentedViewController(), own);
    ASSERT_TRUE(customNavigationBar(*page)->leftButton());
    m_window->tap({ 35, 42 });
    advance(0.5);
    EXPECT_EQ(m_navigation->presentedViewController(), nullptr) << "the back button of the page closes its stack";
    EXPECT_EQ(own->presentingViewController(), nullptr);
    // The page is still in its own stack: that stack was dismissed whole and its root was not
    // popped.
    EXPECT_EQ(own->viewControllers().size(), 1u);

    // The same call on a root that was not presented has nothing to close, so it returns nothing
    // and leaves the view in place.
    EXPECT_EQ(m_navigation->popViewControllerAnimated(true), nullptr);
    advance(0.5);
    EXPECT_EQ(m_navigation->viewControllers().size(), 1u);
    EXPECT_DOUBLE_EQ(m_navigation->view()->frame().x(), 0) << "a root of the window does not slide away";
    EXPECT_EQ(m_window->rootViewController(), m_navigation);
}

} // namespace
