// The window turns to the landscape size while a screen that stands only landscape is in front,
// whichever way it came there (presented, pushed, made the root), and turns back when it goes; the
// screens left behind keep their portrait layout, and a screen is laid out for the way it will stand
// even when it loads while the window stands the other way.
#include "UITestSupport.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

using namespace qx;

namespace {

// A screen that stands only the ways its mask allows. It notes the bounds its view had when it
// loaded and carries a bar pinned to its top edge, stretched with its width.
class OrientedScreen : public ViewController {
public:
    explicit OrientedScreen(unsigned mask = InterfaceOrientationMaskLandscapeLeft, InterfaceOrientation preferred = InterfaceOrientation::LandscapeLeft)
        : m_mask(mask)
        , m_preferred(preferred)
    {
    }
    unsigned supportedInterfaceOrientations() const override { return m_mask; }
    InterfaceOrientation preferredInterfaceOrientationForPresentation() const override { return m_preferred; }
    void viewDidLoad() override
    {
        ViewController::viewDidLoad();
        loadedBounds = view()->bounds();
        bar = std::make_shared<View>(Rect(0, 0, loadedBounds.width(), 44));
        bar->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleBottomMargin);
        view()->addSubview(bar);
    }

    Rect loadedBounds;
    std::shared_ptr<View> bar;

private:
    unsigned m_mask;
    InterfaceOrientation m_preferred;
};

const Rect portrait(0, 0, 320, 568);
const Rect landscape(0, 0, 568, 320);

class InterfaceOrientationTest : public UITest {
protected:
    void expectUpright(const char* step)
    {
        EXPECT_EQ(Screen::mainScreen().interfaceOrientation(), InterfaceOrientation::Portrait) << step;
        EXPECT_EQ(Screen::mainScreen().bounds(), portrait) << step;
        EXPECT_EQ(m_window->frame(), portrait) << step;
    }
    void expectLandscape(const char* step)
    {
        EXPECT_EQ(Screen::mainScreen().interfaceOrientation(), InterfaceOrientation::LandscapeLeft) << step;
        EXPECT_EQ(Screen::mainScreen().bounds(), landscape) << step;
        EXPECT_EQ(m_window->frame(), landscape) << step;
    }
};

TEST_F(InterfaceOrientationTest, APresentedLandscapeScreenTurnsTheWindowUntilItIsDismissed)
{
    for (bool animated : { false, true }) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        auto home = std::make_shared<OrientedScreen>(InterfaceOrientationMaskAllButUpsideDown, InterfaceOrientation::Portrait);
        auto root = NavigationController::create(home);
        m_window->setRootViewController(root);
        expectUpright("start");
        Rect homeBar = home->bar->frame();

        auto wide = std::make_shared<OrientedScreen>();
        root->presentViewController(wide, animated);
        expectLandscape("presented");
        advance(1);
        // The screen loads laid out for the way it stands, and fills the turned window.
        EXPECT_EQ(wide->loadedBounds, landscape);
        EXPECT_EQ(wide->view()->frame(), landscape);
        EXPECT_EQ(wide->view()->transform(), AffineTransform());
        EXPECT_EQ(wide->bar->frame(), Rect(0, 0, 568, 44));

        // A screen that stands upright, presented over it (as a report link opens a form), turns
        // the window back while it is in front, and the landscape one takes the window again after.
        // Its stack loads the form at once, while the window still stands landscape: the form is
        // laid out for the way it will stand.
        auto form = std::make_shared<OrientedScreen>(InterfaceOrientationMaskAllButUpsideDown, InterfaceOrientation::Portrait);
        auto formStack = NavigationController::create(form);
        formStack->view();
        EXPECT_EQ(form->loadedBounds, portrait);
        expectLandscape("form loaded");
        wide->presentViewController(formStack, animated);
        advance(1);
        expectUpright("form over it");
        EXPECT_EQ(formStack->view()->frame(), portrait);
        EXPECT_EQ(form->view()->frame(), portrait);
        EXPECT_EQ(form->bar->frame(), Rect(0, 0, 320, 44));
        form->dismissViewControllerAnimated(animated);
        advance(1);
        expectLandscape("form gone");
        EXPECT_EQ(wide->view()->frame(), landscape);

        wide->dismissViewControllerAnimated(animated);
        expectUpright("dismissing");
        advance(1);
        expectUpright("dismissed");
        // The screen behind comes back as it was laid out.
        EXPECT_EQ(root->view()->frame(), portrait);
        EXPECT_EQ(home->view()->frame().size, portrait.size);
        EXPECT_EQ(home->bar->frame(), homeBar);
        EXPECT_EQ(root->view()->window(), m_window.get());
        m_window->setRootViewController(nullptr);
    }
}

TEST_F(InterfaceOrientationTest, APushedLandscapeScreenTurnsTheWindowAndThePopTurnsItBack)
{
    auto home = std::make_shared<OrientedScreen>(InterfaceOrientationMaskPortrait, InterfaceOrientation::Portrait);
    auto root = NavigationController::create(home);
    m_window->setRootViewController(root);
    advance(1);
    Rect homeFrame = home->view()->frame();
    Rect homeBar = home->bar->frame();

    auto wide = std::make_shared<OrientedScreen>();
    root->pushViewController(wide, true);
    expectLandscape("pushed");
    advance(1);
    EXPECT_EQ(root->view()->frame(), landscape);
    EXPECT_EQ(wide->loadedBounds, landscape);
    EXPECT_EQ(wide->view()->frame(), landscape);
    EXPECT_EQ(wide->bar->frame().size.width, 568);
    EXPECT_EQ(Keyboard::shared().frame(), Rect(0, 158, 568, 162)) << "a phone on its side shows a lower keyboard";

    root->popViewControllerAnimated(true);
    expectUpright("popping");
    advance(1);
    EXPECT_EQ(root->view()->frame(), portrait);
    EXPECT_EQ(home->view()->frame(), homeFrame);
    EXPECT_EQ(home->bar->frame(), homeBar);
    EXPECT_EQ(Keyboard::shared().frame(), Rect(0, 352, 320, 216));

    // A landscape root turns the window as soon as it is set, and a window left without a root
    // stands upright again.
    m_window->setRootViewController(std::make_shared<OrientedScreen>());
    expectLandscape("landscape root");
    EXPECT_EQ(m_window->rootViewController()->view()->frame(), landscape);
    m_window->setRootViewController(nullptr);
    expectUpright("no root");
}

// A keyboard on screen turns with the interface: it takes the turned width and the lower height of a
// phone on its side, and tells the screens its new frame as it does when it rises.
TEST_F(InterfaceOrientationTest, AKeyboardOnScreenTurnsWithTheInterface)
{
    auto root = std::make_shared<ViewController>();
    m_window->setRootViewController(root);
    Keyboard::shared().requestShow();
    advance(1);
    std::vector<Value> frames;
    auto subscription = NotificationCenter::defaultCenter().subscribe(Keyboard::willShowNotification,
        [&](const Notification& note) { frames.push_back(note.userInfo[Keyboard::frameEndKey]); });
    auto keyboardView = [&]() -> std::shared_ptr<View> {
        for (auto& view : m_window->subviews()) {
            if (view->frame().maxY() == m_window->bounds().height() && view->frame().height() < 300)
                return view;
        }
        return nullptr;
    };

    root->presentViewController(std::make_shared<OrientedScreen>(), false);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].get("width").doubleValue(), 568);
    EXPECT_EQ(frames[0].get("height").doubleValue(), 162);
    auto shown = keyboardView();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->frame(), Rect(0, 158, 568, 162));

    root->dismissViewControllerAnimated(false);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].get("y").doubleValue(), 352);
    EXPECT_EQ(shown->frame(), Rect(0, 352, 320, 216));
}

// The phone is held upright: the interface stands upright whenever the front screen allows it, and
// otherwise the way the screen prefers, or the first way it allows when it prefers one it does not.
TEST_F(InterfaceOrientationTest, TheFrontScreenChoosesHowTheWindowStands)
{
    struct Case {
        const char* name;
        unsigned mask;
        InterfaceOrientation preferred;
        InterfaceOrientation stands;
        Rect bounds;
    };
    const Case cases[] = {
        { "any way but upside down", InterfaceOrientationMaskAllButUpsideDown, InterfaceOrientation::LandscapeLeft, InterfaceOrientation::Portrait, portrait },
        { "every way", InterfaceOrientationMaskAll, InterfaceOrientation::LandscapeRight, InterfaceOrientation::Portrait, portrait },
        { "landscape left", InterfaceOrientationMaskLandscapeLeft, InterfaceOrientation::LandscapeLeft, InterfaceOrientation::LandscapeLeft, landscape },
        { "landscape, preferring right", InterfaceOrientationMaskLandscape, InterfaceOrientation::LandscapeRight, InterfaceOrientation::LandscapeRight, landscape },
        { "landscape, preferring upright", InterfaceOrientationMaskLandscape, InterfaceOrientation::Portrait, InterfaceOrientation::LandscapeLeft, landscape },
        { "upside down only", InterfaceOrientationMaskPortraitUpsideDown, InterfaceOrientation::Portrait, InterfaceOrientation::PortraitUpsideDown, portrait },
        { "no way at all", 0, InterfaceOrientation::LandscapeLeft, InterfaceOrientation::Portrait, portrait },
    };
    auto root = std::make_shared<ViewController>();
    m_window->setRootViewController(root);
    for (const auto& c : cases) {
        root->presentViewController(std::make_shared<OrientedScreen>(c.mask, c.preferred), false);
        EXPECT_EQ(Screen::mainScreen().interfaceOrientation(), c.stands) << c.name;
        EXPECT_EQ(m_window->frame(), c.bounds) << c.name;
        EXPECT_EQ(root->presentedViewController()->view()->frame(), c.bounds) << c.name;
        root->dismissViewControllerAnimated(false);
        EXPECT_EQ(Screen::mainScreen().interfaceOrientation(), InterfaceOrientation::Portrait) << c.name;
        EXPECT_EQ(m_window->frame(), portrait) << c.name;
    }
}

} // namespace
