/*
 * Drives screens through pushes, pops, presentations, dismissals, tab changes and layout on a
 * virtual clock, and compares the calls they receive with exact expected sequences. The test
 * screens write their appearance calls into one log held by the fixture, so the order between two
 * screens can be checked as well as the order within one. Emptying that log between steps limits a
 * comparison to the calls made since. Several tests stop the clock inside a transition to read
 * frames, transforms or touch state, then move it past the end for the final calls and
 * completions.
 */
#include "UITestSupport.h"

#include "platform/runtime/HookRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <string>
#include <vector>

using namespace qx;

namespace {

// Records its lifecycle calls as "name:event".
class Screen : public ViewController {
public:
    // Keeps the log by reference, so the log must outlive the screen. The fixture owns it, and
    // TearDown drops the window, with the screens it holds, before the fixture's members are
    // destroyed.
    Screen(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    // Hooks identify a screen by this name, so "Root" appears as "QXRoot" in what a hook writes
    // and as plain "Root" in what the screen writes about itself.
    std::string className() const override { return "QX" + m_name; }
    void viewDidLoad() override
    {
        // The entry has to be written before the base call: the hook test expects "Root:load" and
        // then "before:QXRoot", and the two would swap if the base ran first.
        m_log.push_back(m_name + ":load");
        ViewController::viewDidLoad();
    }
    void viewWillAppear(bool animated) override
    {
        m_log.push_back(m_name + ":willAppear");
        ViewController::viewWillAppear(animated);
    }
    void viewDidAppear(bool animated) override
    {
        m_log.push_back(m_name + ":didAppear");
        ViewController::viewDidAppear(animated);
    }
    void viewWillDisappear(bool animated) override
    {
        m_log.push_back(m_name + ":willDisappear");
        ViewController::viewWillDisappear(animated);
    }
    void viewDidDisappear(bool animated) override
    {
        m_log.push_back(m_name + ":didDisappear");
        ViewController::viewDidDisappear(animated);
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class ViewControllerTest : public UITest {
protected:
    // Tests make screens through this helper and don't name the class. At file scope the name
    // Screen would be ambiguous with qx::Screen, which the using directive also makes visible;
    // inside this namespace the local class is found first.
    std::shared_ptr<Screen> screen(const std::string& name) { return std::make_shared<Screen>(name, m_log); }
    // Hands over the entries and leaves the log empty in one step. Tests also call it and ignore
    // the result, to drop the entries of their setup.
    std::vector<std::string> takeLog() { return std::exchange(m_log, {}); }
    std::vector<std::string> m_log;
};

using Log = std::vector<std::string>;

} // namespace

// The navigation controller writes nothing to the log itself and shows up only through the hooks.
// "before:NavigationController" is its own viewDidLoad, and the first "after:appear" is its
// viewDidAppear, since it comes before "Root:didAppear"; the second one is Root's.
TEST_F(ViewControllerTest, RegistryHooksRunWhereTheBaseOperationRuns)
{
    auto& hooks = HookRegistry::shared();
    hooks.addBefore("ViewController", "viewDidLoad", [&](HookRegistry::Invocation& i) {
        m_log.push_back("before:" + static_cast<ViewController*>(i.object)->className());
    });
    hooks.addAfter("ViewController", "viewDidAppear", [&](HookRegistry::Invocation& i) { m_log.push_back("after:appear"); });
    hooks.addBefore("NavigationController", "popViewControllerAnimated", [&](HookRegistry::Invocation& i) {
        m_log.push_back("before:pop:" + static_cast<NavigationController*>(i.object)->topViewController()->className());
    });

    auto root = screen("Root");
    auto navigation = NavigationController::create(root);
    m_window->setRootViewController(navigation);
    // A screen's override logs first, then calls the base operation, where the hook runs.
    EXPECT_EQ(takeLog(), Log({ "Root:load", "before:QXRoot", "before:NavigationController", "Root:willAppear", "after:appear", "Root:didAppear", "after:appear" }));

    navigation->pushViewController(screen("Detail"), false);
    // Drops what the push wrote, so that front() below is the first entry of the pop. The hook
    // must run while Detail is still on top of the stack, because it asks for topViewController.
    takeLog();
    navigation->popViewControllerAnimated(false);
    EXPECT_EQ(takeLog().front(), "before:pop:QXDetail") << "the pop hook sees the screen about to go";
}

TEST_F(ViewControllerTest, InstanceHooksWrapTheTitleSetter)
{
    auto s = screen("A");
    std::string seen;
    // The hook reads the title back from the controller instead of being handed it, so it gets the
    // new text only if it runs after the value is stored. A hook placed before the setter would
    // find the old title.
    s->instanceHooks().add(ViewControllerOperation::SetTitle, HookPosition::After, [&](ViewController& c) { seen = c.title(); });
    s->setTitle("审批");
    EXPECT_EQ(seen, "审批");
    EXPECT_EQ(s->navigationItem()->title(), "审批");
}

TEST_F(ViewControllerTest, PushSlidesInAndPopSlidesOutWithAppearanceCalls)
{
    auto root = screen("Root");
    auto navigation = NavigationController::create(root);
    m_window->setRootViewController(navigation);
    takeLog();

    auto detail = screen("Detail");
    navigation->pushViewController(detail, true);
    // The load and both "will" calls arrive during the push itself, before the clock moves. The
    // "did" calls wait for the end of the slide and are checked after the second advance.
    EXPECT_EQ(takeLog(), Log({ "Detail:load", "Root:willDisappear", "Detail:willAppear" }));
    advance(NavigationController::transitionDuration / 2);
    double x = detail->view()->frame().x();
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 320);
    // The extra 0.01 carries the clock past the end, so rounding in the two halves can't leave the
    // slide just short of its final frame.
    advance(NavigationController::transitionDuration / 2 + 0.01);
    EXPECT_EQ(detail->view()->frame(), Rect(0, 0, 320, 568));
    EXPECT_EQ(takeLog(), Log({ "Root:didDisappear", "Detail:didAppear" }));
    EXPECT_EQ(root->view()->superview(), nullptr) << "the covered screen leaves the window";
    EXPECT_EQ(detail->navigationController(), navigation.get());

    auto popped = navigation->popViewControllerAnimated(true);
    EXPECT_EQ(popped, detail);
    // The stack shrinks at once, while the view still has its slide ahead of it. Code that reads
    // viewControllers during a pop therefore no longer finds the leaving screen; its parent and
    // superview are checked as cleared once the slide is over.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    advance(1);
    EXPECT_EQ(takeLog(), Log({ "Detail:willDisappear", "Root:willAppear", "Detail:didDisappear", "Root:didAppear" }));
    EXPECT_EQ(detail->parentViewController(), nullptr);
    EXPECT_EQ(detail->view()->superview(), nullptr);
    // With one controller left there is nothing to take off, so the call returns null and not the
    // root.
    EXPECT_EQ(navigation->popViewControllerAnimated(false), nullptr) << "the root stays";
}

// An unanimated pop lands in the middle of an animated push. The end of that push would take the
// covered root's view out of the window, so the pop has to cancel that step or it would remove the
// screen just brought back.
TEST_F(ViewControllerTest, PopWhilePushIsSlidingKeepsTheRootShown)
{
    auto root = screen("Root");
    auto navigation = NavigationController::create(root);
    m_window->setRootViewController(navigation);
    navigation->pushViewController(screen("Detail"), true);
    advance(NavigationController::transitionDuration / 2);
    navigation->popViewControllerAnimated(false);
    // Runs well beyond the time the push would have ended, so that any late step of it has had its
    // chance to disturb the root before the checks.
    advance(1);
    EXPECT_EQ(root->view()->superview(), navigation->view());
    EXPECT_EQ(root->view()->frame(), Rect(0, 0, 320, 568));
    EXPECT_EQ(root->appearance(), ViewController::Appearance::Appeared);
}

TEST_F(ViewControllerTest, PopToScreensReturnsWhatWasTakenOff)
{
    auto a = screen("A"), b = screen("B"), c = screen("C"), d = screen("D");
    auto navigation = NavigationController::create(a);
    m_window->setRootViewController(navigation);
    navigation->pushViewController(b, false);
    navigation->pushViewController(c, false);
    navigation->pushViewController(d, false);
    takeLog();

    // The stack is A, B, C, D here. The result lists the removed controllers from the bottom up, C
    // before D, while only D and B get appearance calls because they are the ones leaving and
    // entering view.
    auto removed = navigation->popToViewController(b, false);
    EXPECT_EQ(removed, std::vector<std::shared_ptr<ViewController>>({ c, d }));
    EXPECT_EQ(takeLog(), Log({ "D:willDisappear", "B:willAppear", "D:didDisappear", "B:didAppear" })) << "C never shows";
    // A target that is not on the stack yields an empty list and must leave the stack alone: the
    // next push and pop to root count on A and B still being there.
    EXPECT_TRUE(navigation->popToViewController(screen("Stranger"), false).empty());
    navigation->pushViewController(c, false);
    // The stack is A, B, C again, so going back to A removes two controllers.
    EXPECT_EQ(navigation->popToRootViewControllerAnimated(false).size(), 2u);
    EXPECT_EQ(navigation->topViewController(), a);
}

TEST_F(ViewControllerTest, PresentCoversTheWindowAndDismissBringsTheScreenBack)
{
    auto root = screen("Root");
    m_window->setRootViewController(root);
    takeLog();

    auto modal = screen("Modal");
    bool presented = false;
    root->presentViewController(modal, true, [&] { presented = true; });
    // The modal starts just below the visible area, at y = 568, the height of the screen, and
    // moves up to 0. This is read before the clock moves, so the start position is set by the call
    // itself.
    EXPECT_EQ(modal->view()->frame().y(), 568);
    advance(ViewController::transitionDuration / 2);
    EXPECT_GT(modal->view()->frame().y(), 0);
    EXPECT_LT(modal->view()->frame().y(), 568);
    advance(ViewController::transitionDuration / 2);
    EXPECT_TRUE(presented);
    EXPECT_EQ(modal->view()->frame().y(), 0);
    // The order differs from a push: here the incoming screen's "will" and "did" calls come before
    // those of the screen it covers, whereas a push tells the covered screen first.
    EXPECT_EQ(takeLog(), Log({ "Modal:load", "Modal:willAppear", "Root:willDisappear", "Modal:didAppear", "Root:didDisappear" }));
    EXPECT_EQ(modal->presentingViewController(), root.get());

    // Asking for a second presentation while one is up is ignored, and the first stays in place.
    // The log is emptied afterwards so the dismissal is compared on its own.
    root->presentViewController(screen("Second"), false);
    EXPECT_EQ(root->presentedViewController(), modal) << "one presentation at a time";
    takeLog();

    bool dismissed = false;
    modal->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    // The root's view is back in the window before the clock moves, since it has to be visible
    // behind the modal as that slides away.
    EXPECT_EQ(root->view()->superview().get(), m_window.get());
    advance(1);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(takeLog(), Log({ "Modal:willDisappear", "Root:willAppear", "Modal:didDisappear", "Root:didAppear" }));
}

TEST_F(ViewControllerTest, FlipTurnsTheScreenAwayAndTheNewOneInAboutTheVerticalMiddle)
{
    auto root = screen("Root");
    m_window->setRootViewController(root);
    auto modal = screen("Modal");
    modal->setModalTransitionStyle(ModalTransitionStyle::FlipHorizontal);
    bool presented = false;
    root->presentViewController(modal, true, [&] { presented = true; });
    // The samples fall at 1/4, 3/4 and 5/4 of the duration: one inside each half of the flip and
    // one past its end. In the transform, a is the horizontal scale, so 1 is full width and near 0
    // is edge-on.
    double quarter = ViewController::transitionDuration / 4;
    // First half: the screen behind narrows to its middle line while the new one stands edge-on.
    advance(quarter);
    EXPECT_LT(root->view()->transform().a, 1);
    EXPECT_GT(root->view()->transform().a, 0.01);
    EXPECT_LT(modal->view()->transform().a, 0.01);
    EXPECT_DOUBLE_EQ(modal->view()->alpha(), 1) << "a flip does not fade";
    // Second half: the new screen widens from its middle line.
    advance(2 * quarter);
    EXPECT_GT(modal->view()->transform().a, 0.01);
    EXPECT_LT(modal->view()->transform().a, 1);
    advance(2 * quarter);
    EXPECT_TRUE(presented);
    // Both transforms must end as identity. A scale left on the root would make it come back
    // narrowed after the dismissal.
    EXPECT_TRUE(modal->view()->transform().isIdentity());
    EXPECT_TRUE(root->view()->transform().isIdentity());

    bool dismissed = false;
    modal->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    advance(quarter);
    EXPECT_LT(modal->view()->transform().a, 1);
    advance(1);
    EXPECT_TRUE(dismissed);
    EXPECT_TRUE(root->view()->transform().isIdentity());
    EXPECT_EQ(root->view()->superview().get(), m_window.get());
}

// The modal is dismissed half way up, so it never gets "didAppear", yet it still gets both
// disappearance calls and the root both appearance calls. The two screens end in a settled state
// even though the presentation was cut short.
TEST_F(ViewControllerTest, DismissingWhileStillSlidingInLeavesTheScreenBehindShown)
{
    auto root = screen("Root");
    m_window->setRootViewController(root);
    auto modal = screen("Modal");
    bool presentedCompletion = false;
    root->presentViewController(modal, true, [&] { presentedCompletion = true; });
    advance(ViewController::transitionDuration / 2);
    // Drops the load and "will" calls of the unfinished presentation, leaving those of the
    // dismissal for the last check.
    takeLog();
    modal->dismissViewControllerAnimated(false);
    advance(1);
    EXPECT_EQ(root->view()->superview().get(), m_window.get());
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_EQ(root->appearance(), ViewController::Appearance::Appeared);
    EXPECT_EQ(modal->appearance(), ViewController::Appearance::Disappeared);
    EXPECT_FALSE(presentedCompletion) << "a presentation cut short does not complete";
    EXPECT_EQ(takeLog(), Log({ "Modal:willDisappear", "Root:willAppear", "Modal:didDisappear", "Root:didAppear" }));
}

TEST_F(ViewControllerTest, TouchesWaitUntilTheScreensHaveSlidIntoPlace)
{
    // A button at the top left of the screen beneath, still in sight while the next screen slides
    // over it (from the right on a push, from below on a presentation).
    struct Case {
        const char* name;
        bool present;
        double duration;
    };
    for (const auto& c : { Case { "push", false, NavigationController::transitionDuration },
             Case { "presentation", true, ViewController::transitionDuration } }) {
        // Both cases share the same assertions, so the trace adds the case name to a failure
        // message.
        SCOPED_TRACE(c.name);
        auto root = screen("Root");
        auto navigation = NavigationController::create(root);
        m_window->setRootViewController(navigation);
        runUntilIdle();
        int taps = 0;
        auto button = std::make_shared<Button>(Rect(10, 70, 60, 40));
        button->addAction(ControlEventTouchUpInside, [&](Control&) { ++taps; });
        root->view()->addSubview(button);
        auto next = screen("Next");
        if (c.present)
            navigation->presentViewController(next, true);
        else
            navigation->pushViewController(next, true);
        advance(c.duration / 4);
        EXPECT_TRUE(m_window->isIgnoringTouches());
        // The point is the middle of the button: 10 + 60 / 2 = 40 and 70 + 40 / 2 = 90. Without
        // the touch block the tap would hit it, so zero taps shows that the window held it back.
        m_window->tap({ 40, 90 });
        EXPECT_EQ(taps, 0) << "the screen beneath heard a tap while the next one slid in";
        // The ignored tap must not leave a touch being tracked either, or it could carry on into
        // the new screen.
        EXPECT_FALSE(m_window->hasActiveTouches());

        // Together with the quarter already run this makes 1.25 durations, past the end of the
        // transition.
        advance(c.duration);
        EXPECT_FALSE(m_window->isIgnoringTouches());
        // Placed on the new screen at the same spot as the first button, so the same tap tells
        // which screen gets touches now.
        auto closeButton = std::make_shared<Button>(Rect(10, 70, 60, 40));
        int closes = 0;
        closeButton->addAction(ControlEventTouchUpInside, [&](Control&) { ++closes; });
        next->view()->addSubview(closeButton);
        m_window->tap({ 40, 90 });
        EXPECT_EQ(closes, 1) << "touches reach the new screen once it is in place";
        if (c.present) {
            next->dismissViewControllerAnimated(true);
            advance(c.duration / 4);
            EXPECT_TRUE(m_window->isIgnoringTouches()) << "a dismissal ignores touches too";
            advance(c.duration);
        }
        EXPECT_FALSE(m_window->isIgnoringTouches());
        // Empties the window before the next case. The button actions refer to taps and closes,
        // which end with this pass of the loop, so the screens should not stay on show beyond it.
        m_window->setRootViewController(nullptr);
    }
}

TEST_F(ViewControllerTest, DismissHookSeesTheReceiver)
{
    // The modal dismisses itself, and the hook must name the modal as the object, not the root
    // that presented it.
    std::vector<std::string> receivers;
    HookRegistry::shared().addBefore("ViewController", "dismissViewControllerAnimated", [&](HookRegistry::Invocation& i) {
        receivers.push_back(static_cast<ViewController*>(i.object)->className());
    });
    auto root = screen("Root");
    m_window->setRootViewController(root);
    auto modal = screen("Modal");
    root->presentViewController(modal, false);
    modal->dismissViewControllerAnimated(false);
    EXPECT_EQ(receivers, std::vector<std::string>({ "QXModal" }));
}

// The scroll hooks are told the class of the screen whose list scrolled, by a name that lives as long
// as the call: hooks read it after the screen's own text for it is gone.
TEST_F(ViewControllerTest, ScrollHooksSeeTheScreensClassName)
{
    // The name used below has 28 characters with its prefix, more than common standard libraries
    // store inside a std::string. Its characters sit on the heap, so a hook given a view into an
    // already destroyed temporary would read freed memory.
    std::vector<std::string> seen;
    for (const char* operation : { "scrollViewWillBeginDragging", "scrollViewDidScroll", "scrollViewDidEndDragging", "scrollViewDidEndDecelerating" }) {
        HookRegistry::shared().addAfter("ViewController", operation, [&](HookRegistry::Invocation& invocation) {
            // Copies both names into an owned string, because the entries are compared after the
            // calls have returned.
            seen.push_back(std::string(invocation.operation) + ":" + std::string(invocation.className));
        });
    }
    // A name too long to be kept inside the text object itself.
    auto list = screen("ExpenseApprovalHistoryList");
    auto scrolled = std::make_shared<ScrollView>();
    ScrollView& scrollView = *scrolled;
    list->scrollViewWillBeginDragging(scrollView);
    list->scrollViewDidScroll(scrollView);
    list->scrollViewDidEndDragging(scrollView, true);
    list->scrollViewDidEndDecelerating(scrollView);
    EXPECT_EQ(seen, std::vector<std::string>({ "scrollViewWillBeginDragging:QXExpenseApprovalHistoryList", "scrollViewDidScroll:QXExpenseApprovalHistoryList",
                        "scrollViewDidEndDragging:QXExpenseApprovalHistoryList", "scrollViewDidEndDecelerating:QXExpenseApprovalHistoryList" }));
}

TEST_F(ViewControllerTest, TabBarShowsOneTabAtATime)
{
    auto tabs = std::make_shared<TabBarController>();
    auto first = screen("First"), second = screen("Second");
    tabs->setViewControllers({ NavigationController::create(first), NavigationController::create(second) });
    m_window->setRootViewController(tabs);
    // Only the selected tab has been loaded. Second gets its load when it is first chosen, after
    // First has been told that it will disappear.
    EXPECT_EQ(takeLog(), Log({ "First:load", "First:willAppear", "First:didAppear" }));
    tabs->setSelectedIndex(1);
    EXPECT_EQ(takeLog(), Log({ "First:willDisappear", "Second:load", "Second:willAppear", "First:didDisappear", "Second:didAppear" }));
    // The screen sits inside a navigation controller, so the lookup has to go beyond its direct
    // parent to find the tab bar controller.
    EXPECT_EQ(second->tabBarController(), tabs.get());
    // With two tabs, index 7 is out of range: the call is ignored and the selection stays at 1.
    tabs->setSelectedIndex(7);
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    // The bar rests on the bottom edge of the screen: 519 + 49 = 568.
    EXPECT_EQ(tabs->tabBar()->frame(), Rect(0, 519, 320, 49));
}

namespace {

// A navigation controller that draws its own slide, as the system's slide-back controller does:
// the base push and pop run without their animation, and the pop only once its own slide is over.
class SlidingNavigation : public NavigationController {
public:
    std::string className() const override { return "QXNavigationController"; }
    void pushViewController(std::shared_ptr<ViewController> controller, bool animated) override
    {
        // The base push comes first because it puts the view in its final place. The lines below
        // shift it from there to the right edge and slide it back.
        NavigationController::pushViewController(controller, false);
        if (!animated)
            return;
        auto view = controller->view();
        // The shift must not animate, or the view would start to glide right instead of standing
        // there at once. With the view at x = 0 it goes to 320, and the slide's offset of -320
        // ends at 0 again.
        View::performWithoutAnimation([&] { view->setFrame(view->frame().offsetBy(320, 0)); });
        View::animate(0.4, [&] { view->setFrame(view->frame().offsetBy(-320, 0)); });
    }
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated) override
    {
        if (!animated)
            return NavigationController::popViewControllerAnimated(false);
        auto top = topViewController();
        // The completion runs after this method has returned, so it holds a shared pointer that
        // keeps the controller alive through the slide. shared_from_this needs the controller to
        // be owned by a shared_ptr already.
        auto self = std::static_pointer_cast<SlidingNavigation>(shared_from_this());
        // The change block refers to the local top, so it has to run before animate returns. The
        // completion makes the base pop, which is the moment the registry hook fires.
        View::animate(0.4, [&] { top->view()->setFrame(top->view()->frame().offsetBy(320, 0)); },
            [self](bool) { self->NavigationController::popViewControllerAnimated(false); });
        // Nothing has left the stack yet, so there is no popped controller to return. Callers of
        // the animated pop can't rely on the result here.
        return nullptr;
    }
};

} // namespace

TEST_F(ViewControllerTest, SubclassesReplaceTheSlideAndTheHooksFollowTheBaseCall)
{
    std::vector<std::string> pops;
    HookRegistry::shared().addBefore("NavigationController", "popViewControllerAnimated", [&](HookRegistry::Invocation& i) {
        pops.push_back(static_cast<NavigationController*>(i.object)->topViewController()->className());
    });
    auto navigation = std::make_shared<SlidingNavigation>();
    navigation->initWithRootViewController(screen("Root"));
    m_window->setRootViewController(navigation);
    auto detail = screen("Detail");
    navigation->pushViewController(detail, true);
    advance(0.2);
    // Half of the 0.4 second slide has passed, so the view is half way: 320 / 2 = 160.
    EXPECT_NEAR(detail->view()->frame().x(), 160, 1e-6);
    advance(0.2);
    EXPECT_EQ(detail->view()->frame().x(), 0);

    navigation->popViewControllerAnimated(true);
    EXPECT_TRUE(pops.empty()) << "the hook waits for the base operation";
    advance(0.41);
    EXPECT_EQ(pops, std::vector<std::string>({ "QXDetail" }));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(navigation->navigationBar()->backgroundView()->className(), "NavigationBarBackground");
}

// The callbacks append to one string, so it shows both their order and how often they ran: a
// second layout pass would give "will did will did ".
TEST_F(ViewControllerTest, LayoutCallbacksSurroundTheViewsLayout)
{
    struct Laid : ViewController {
        void viewWillLayoutSubviews() override { order += "will "; }
        void viewDidLayoutSubviews() override { order += "did "; }
        std::string order;
    };
    auto controller = std::make_shared<Laid>();
    m_window->setRootViewController(controller);
    runUntilIdle();
    EXPECT_EQ(controller->order, "will did ");
}
