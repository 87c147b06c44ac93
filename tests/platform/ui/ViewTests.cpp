/*
 * Pins down the geometry, view tree, hit testing, layout, drawing and animation rules of View with
 * small trees and exact numbers. Pending layout, drawing notices and completions happen when a
 * test runs the loop or moves the virtual clock, so many tests check a value both before and after
 * that step. Trees are attached to the fixture's window where window coordinates, touches or
 * display matter, and stand alone where they don't.
 */
#include "UITestSupport.h"

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cmath>

using namespace qx;

namespace {

// Counts layout passes, so tests can tell one merged pass from several and a pending pass from one
// already run.
class CountingView : public View {
public:
    using View::View;
    void layoutSubviews() override { ++layouts; }
    int layouts { 0 };
};

class ViewTest : public UITest { };

} // namespace

TEST_F(ViewTest, FrameFollowsCenterBoundsAndTransform)
{
    // The centre is the frame's origin plus half its size: 10 + 50 = 60 and 20 + 25 = 45.
    auto view = std::make_shared<View>(Rect(10, 20, 100, 50));
    EXPECT_EQ(view->center(), Point(60, 45));
    EXPECT_EQ(view->bounds(), Rect(0, 0, 100, 50));

    view->setTransform(AffineTransform::scale(0.5, 2));
    // Scaling happens about the centre (60, 45). The size becomes 50 × 100, so the origin is 60 -
    // 25 = 35 and 45 - 50 = -5, while the bounds keep the unscaled size.
    EXPECT_EQ(view->frame(), Rect(35, -5, 50, 100));
    EXPECT_EQ(view->bounds(), Rect(0, 0, 100, 50));

    view->setTransform(AffineTransform::identity());
    view->setBounds({ 0, 40, 100, 50 });
    EXPECT_EQ(view->frame(), Rect(10, 20, 100, 50)) << "moving the bounds origin scrolls the content, not the view";
}

TEST_F(ViewTest, AutoresizingDistributesTheSuperviewsChange)
{
    // The parent grows by 100 across and 50 down, and the flexible parts on an axis share that in
    // proportion to their old sizes. Width 100 with right margin 50 gives the width 100 × 100 /
    // 150, about 66.7. Top margin 50 with height 100 gives the margin about 16.7 and the height
    // about 33.3.
    struct Case {
        unsigned mask;
        Rect expected;
    };
    // A 100 × 100 child at (50, 50) of a 200 × 200 parent that grows to 300 × 250.
    const Case cases[] = {
        { AutoresizingNone, { 50, 50, 100, 100 } },
        { AutoresizingFlexibleWidth, { 50, 50, 200, 100 } },
        { AutoresizingFlexibleLeftMargin, { 150, 50, 100, 100 } },
        { AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin, { 100, 50, 100, 100 } },
        { AutoresizingFlexibleWidth | AutoresizingFlexibleRightMargin, { 50, 50, 100 + 100 * 100.0 / 150, 100 } },
        { AutoresizingFlexibleTopMargin | AutoresizingFlexibleHeight, { 50, 50 + 50 * 50.0 / 150, 100, 100 + 50 * 100.0 / 150 } },
        { AutoresizingFlexibleBottomMargin, { 50, 50, 100, 100 } },
    };
    for (auto& c : cases) {
        // Each mask gets a new pair, because a child already resized would give the next case
        // different proportions.
        auto parent = std::make_shared<View>(Rect(0, 0, 200, 200));
        auto child = std::make_shared<View>(Rect(50, 50, 100, 100));
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        // The mask and the parent must be set before this resize, since it is the change of the
        // parent's size that moves the child.
        parent->setFrame({ 0, 0, 300, 250 });
        Rect f = child->frame();
        EXPECT_NEAR(f.x(), c.expected.x(), 1e-9) << "mask " << c.mask;
        EXPECT_NEAR(f.y(), c.expected.y(), 1e-9) << "mask " << c.mask;
        EXPECT_NEAR(f.width(), c.expected.width(), 1e-9) << "mask " << c.mask;
        EXPECT_NEAR(f.height(), c.expected.height(), 1e-9) << "mask " << c.mask;
    }
}

TEST_F(ViewTest, SubviewOrderAndOwnership)
{
    auto parent = std::make_shared<View>();
    auto a = std::make_shared<View>();
    auto b = std::make_shared<View>();
    auto c = std::make_shared<View>();
    auto d = std::make_shared<View>();
    parent->addSubview(a);
    parent->addSubview(b);
    parent->insertSubviewAt(c, 0);
    parent->insertSubviewAbove(d, a.get());
    // Spells the subviews from back to front, one letter per view; whatever is not a, b or c is
    // written as d.
    auto order = [&] {
        std::string s;
        for (auto& v : parent->subviews())
            s += v == a ? 'a' : v == b ? 'b' : v == c ? 'c' : 'd';
        return s;
    };
    // Traced: a and b give "ab", c at index 0 gives "cab", and d directly above a gives "cadb".
    EXPECT_EQ(order(), "cadb");
    parent->bringSubviewToFront(c.get());
    EXPECT_EQ(order(), "adbc");
    parent->sendSubviewToBack(b.get());
    EXPECT_EQ(order(), "badc");
    // c is already a child, so this moves it and doesn't add it twice: "badc" without c is "bad",
    // and c just below a makes "bcad".
    parent->insertSubviewBelow(c, a.get());
    EXPECT_EQ(order(), "bcad");

    // Adding a view elsewhere takes it out of its old superview.
    auto other = std::make_shared<View>();
    other->addSubview(a);
    EXPECT_EQ(order(), "bcd");
    EXPECT_EQ(a->superview(), other);

    // A view cannot become its own ancestor's child.
    a->addSubview(other);
    EXPECT_TRUE(a->subviews().empty());

    std::weak_ptr<View> weakChild = d;
    // Once the test lets go of d, the parent is its last owner, so d ends with the parent. b is
    // still held by the test and survives, and its superview must then read as null and not point
    // to the destroyed parent.
    d.reset();
    parent.reset();
    EXPECT_TRUE(weakChild.expired()) << "the parent owns its children";
    EXPECT_EQ(b->superview(), nullptr);
}

TEST_F(ViewTest, ConvertsPointsThroughScrolledAndTransformedViews)
{
    auto outer = std::make_shared<View>(Rect(10, 10, 200, 200));
    auto scroller = std::make_shared<View>(Rect(20, 30, 100, 100));
    // A bounds origin of y = 50 scrolls the content up by 50, which conversions out of the
    // scroller have to subtract.
    scroller->setBounds({ 0, 50, 100, 100 });
    auto inner = std::make_shared<View>(Rect(5, 60, 40, 40));
    m_window->addSubview(outer);
    outer->addSubview(scroller);
    scroller->addSubview(inner);

    // A null target means window coordinates. The point goes from (5, 60) in the scroller to (5 +
    // 20, 60 - 50 + 30) = (25, 40) in outer, then to (35, 50) in the window.
    EXPECT_EQ(inner->convertPointTo({ 0, 0 }, nullptr), Point(35, 50));
    EXPECT_EQ(inner->convertPointFrom({ 35, 50 }, nullptr), Point(0, 0));
    EXPECT_EQ(inner->convertRectTo({ 0, 0, 10, 10 }, outer.get()), Rect(25, 40, 10, 10));

    inner->setTransform(AffineTransform::scale(2, 2));
    // Scaled about its centre (25, 80 in the scroller): the origin moves to (-15, 40).
    EXPECT_EQ(inner->convertPointTo({ 0, 0 }, scroller.get()), Point(-15, 40));
    EXPECT_EQ(inner->convertPointFrom({ -15, 40 }, scroller.get()), Point(0, 0));
}

TEST_F(ViewTest, HitTestingFollowsThePlatformRules)
{
    auto container = std::make_shared<View>(Rect(0, 0, 200, 200));
    auto back = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto front = std::make_shared<View>(Rect(50, 50, 100, 100));
    auto outside = std::make_shared<View>(Rect(150, 150, 100, 100));
    m_window->addSubview(container);
    container->addSubview(back);
    container->addSubview(front);
    // This view lies at (150, 150) in the same area as the container, but outside the 100 × 100
    // bounds of its own parent. The search gives up at the parent and never gets to it.
    back->addSubview(outside);

    EXPECT_EQ(m_window->hitTest({ 75, 75 }), front) << "the last subview is on top";
    EXPECT_EQ(m_window->hitTest({ 25, 25 }), back);
    EXPECT_EQ(m_window->hitTest({ 175, 175 }), container) << "a child outside its parent's bounds is not reached";

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "hidden", [&] { front->setHidden(true); } },
        { "alpha below 0.01", [&] { front->setAlpha(0.005); } },
        { "no user interaction", [&] { front->setUserInteractionEnabled(false); } },
    };
    for (auto& c : cases) {
        // All three properties are restored first, so a case fails or passes on its own change and
        // not on one left by the case before.
        front->setHidden(false);
        front->setAlpha(1);
        front->setUserInteractionEnabled(true);
        c.change();
        EXPECT_EQ(m_window->hitTest({ 75, 75 }), back) << c.name;
    }
    front->setHidden(false);
    front->setAlpha(0.01);
    front->setUserInteractionEnabled(true);
    EXPECT_EQ(m_window->hitTest({ 75, 75 }), front) << "alpha of exactly 0.01 still takes touches";
    container->setUserInteractionEnabled(false);
    // Front and back still accept touches themselves, but the search doesn't enter a container
    // that refuses them, so the window is what remains.
    EXPECT_EQ(m_window->hitTest({ 75, 75 }), m_window) << "a parent without interaction hides its children";
}

TEST_F(ViewTest, LayoutIsInvalidatedNowAndRunOnTheNextTurn)
{
    auto view = std::make_shared<CountingView>(Rect(0, 0, 100, 100));
    m_window->addSubview(view);
    runUntilIdle();
    EXPECT_EQ(view->layouts, 1);

    view->setNeedsLayout();
    view->setNeedsLayout();
    // The resize comes on top of two explicit requests, and all three are answered by the single
    // pass of the next loop run.
    view->setFrame({ 0, 0, 120, 100 });
    EXPECT_EQ(view->layouts, 1);
    runUntilIdle();
    EXPECT_EQ(view->layouts, 2) << "several invalidations make one pass";

    view->setNeedsLayout();
    // Runs the pending layout at once and clears the request, which is why the loop run after it
    // adds no pass.
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 3);
    runUntilIdle();
    EXPECT_EQ(view->layouts, 3);

    view->setFrame({ 5, 5, 120, 100 });
    runUntilIdle();
    EXPECT_EQ(view->layouts, 3) << "moving a view without resizing it needs no layout";
}

TEST_F(ViewTest, LayoutOfAChildRunsThePendingLayoutOfItsSuperviewFirst)
{
    struct Placing : View {
        using View::View;
        void layoutSubviews() override
        {
            // front() needs at least one child. The width is taken from the parent's bounds, so
            // the child gets its size only when the parent lays out.
            if (!subviews().empty())
                subviews().front()->setFrame({ 0, 0, bounds().width(), 10 });
        }
    };
    auto parent = std::make_shared<Placing>(Rect(0, 0, 100, 100));
    auto child = std::make_shared<CountingView>();
    parent->addSubview(child);
    // The request is made on the child, yet the parent must go first: its layout gives the child
    // its 100 × 10 frame. A child laid out before that would work with its old size and might need
    // a second pass.
    child->layoutIfNeeded();
    EXPECT_EQ(child->frame(), Rect(0, 0, 100, 10));
    EXPECT_EQ(child->layouts, 1);
}

TEST_F(ViewTest, AnimatesFrameAndAlphaOnTheClock)
{
    auto view = std::make_shared<View>(Rect(0, 0, 100, 100));
    m_window->addSubview(view);
    bool finished = false;
    int completions = 0;
    View::animate(0.4, 0, AnimationOptionCurveLinear, [&] {
        view->setFrame({ 200, 0, 100, 50 });
        view->setAlpha(0);
    }, [&](bool done) {
        finished = done;
        ++completions;
    });
    // The block has already set the new values, but the getters report what is on show at the
    // current time, not the target.
    EXPECT_EQ(view->frame(), Rect(0, 0, 100, 100)) << "nothing moves before the clock does";

    advance(0.1);
    Rect quarter = view->frame();
    // A quarter of 0.4 seconds on a linear curve: x is 200 × 0.25 = 50, the height 100 - 50 × 0.25
    // = 87.5 and the alpha 1 - 0.25 = 0.75.
    EXPECT_NEAR(quarter.x(), 50, 1e-6);
    EXPECT_NEAR(quarter.height(), 87.5, 1e-6);
    EXPECT_NEAR(view->alpha(), 0.75, 1e-6);
    EXPECT_EQ(completions, 0);

    advance(0.3);
    EXPECT_EQ(view->frame(), Rect(200, 0, 100, 50));
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(finished);
}

TEST_F(ViewTest, AnimationCurvesDelayAndInterruption)
{
    auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
    View::animate(1.0, 0.5, AnimationOptionCurveEaseInOut, [&] { view->setCenter({ 105, 5 }); });
    advance(0.5);
    EXPECT_EQ(view->center().x, 5) << "the delay holds the start value";
    advance(0.25);
    // The centre runs from 5 to 105. At a quarter of the time a linear curve would be at 5 + 25 =
    // 30, and at half time both curves meet at 55.
    EXPECT_LT(view->center().x, 5 + 25) << "ease-in-out starts slower than linear";
    advance(0.25);
    EXPECT_NEAR(view->center().x, 55, 1e-4) << "and is half way at half time";

    // A plain set stops the animation where the value is set.
    view->setCenter({ 0, 0 });
    advance(1);
    EXPECT_EQ(view->center(), Point(0, 0));

    // A new animation of the same value takes over from where the old one is.
    View::animate(1.0, 0, AnimationOptionCurveLinear, [&] { view->setAlpha(0); });
    advance(0.5);
    View::animate(1.0, 0, AnimationOptionCurveLinear, [&] { view->setAlpha(1); });
    advance(0.5);
    // The second animation starts from 0.5, where the first had got to, and half its time takes it
    // to 0.75. Starting from the first one's target of 0 would give 0.5.
    EXPECT_NEAR(view->alpha(), 0.75, 1e-6);
}

TEST_F(ViewTest, RemovingAnimationsReportsUnfinishedAndSpringsSettle)
{
    auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
    // Empty until the completion runs, which keeps "not called yet" apart from "called with
    // false".
    std::optional<bool> finished;
    View::animate(1.0, [&] { view->setAlpha(0.2); }, [&](bool done) { finished = done; });
    advance(0.5);
    view->removeAllAnimations();
    // The completion of a removed animation waits for the loop, so it must run before the result
    // is read.
    runUntilIdle();
    ASSERT_TRUE(finished.has_value());
    EXPECT_FALSE(*finished);
    EXPECT_FALSE(view->hasAnimations());

    View::animateWithSpring(0.5, 0, 0.5, 0, 0, [&] { view->setCenter({ 100, 0 }); });
    double peak = 0;
    // The overshoot lasts only part of the way, so the position is sampled every 0.01 and the
    // highest kept. The further step afterwards makes up for rounding in the sum of fifty steps,
    // so the spring has ended exactly on its target.
    for (int i = 0; i < 50; ++i) {
        advance(0.01);
        peak = std::max(peak, view->center().x);
    }
    advance(0.01);
    EXPECT_GT(peak, 100) << "an underdamped spring overshoots";
    EXPECT_EQ(view->center(), Point(100, 0));
}

TEST_F(ViewTest, ZeroDurationAndDisabledAnimationsApplyAtOnce)
{
    auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
    bool called = false;
    View::animate(0, [&] { view->setAlpha(0.5); }, [&](bool) { called = true; });
    EXPECT_EQ(view->alpha(), 0.5);
    EXPECT_FALSE(called) << "the completion waits for the run loop";
    runUntilIdle();
    EXPECT_TRUE(called);

    // The inner call wins over the animation around it: the value applies at once and no animation
    // is recorded for the view.
    View::animate(1, [&] { View::performWithoutAnimation([&] { view->setAlpha(0.25); }); });
    EXPECT_EQ(view->alpha(), 0.25);
    EXPECT_FALSE(view->hasAnimations());
}

TEST_F(ViewTest, AfterAddSubviewHookSeesEveryInsertion)
{
    auto screenView = std::make_shared<View>();
    auto bar = std::make_shared<View>();
    screenView->addSubview(bar);
    screenView->addAfterAddSubviewHook([&](View& view, View&) { view.bringSubviewToFront(bar.get()); });
    auto content = std::make_shared<View>();
    screenView->addSubview(content);
    // The children are content and bar, so index 2 puts the new view on top of bar. The hook then
    // brings bar forward again, which shows that it runs for insertions by index as well as for
    // addSubview.
    screenView->insertSubviewAt(std::make_shared<View>(), 2);
    EXPECT_EQ(screenView->subviews().back(), bar);
}

TEST_F(ViewTest, FindsVisibleViewsByTheirText)
{
    auto container = std::make_shared<View>(Rect(0, 0, 320, 200));
    m_window->addSubview(container);
    auto shown = std::make_shared<Label>(Rect(0, 0, 100, 20));
    shown->setText("登录");
    auto hiddenParent = std::make_shared<View>(Rect(0, 50, 100, 20));
    // The second label is not hidden itself, only its parent is. The search therefore has to take
    // the ancestors into account, or it would find two matches.
    hiddenParent->setHidden(true);
    auto hidden = std::make_shared<Label>(Rect(0, 0, 100, 20));
    hidden->setText("登录");
    container->addSubview(shown);
    container->addSubview(hiddenParent);
    hiddenParent->addSubview(hidden);
    auto found = m_window->findViewsWithText("登录");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], shown);
    EXPECT_NE(m_window->treeDescription().find("    Label frame={{0, 0}, {100, 20}} noninteractive text=\"登录\""), std::string::npos) << m_window->treeDescription();
}

TEST_F(ViewTest, TransitionsSwapViewsAtOnceAndCompleteAfterTheDuration)
{
    auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto front = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto back = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto above = std::make_shared<View>();
    parent->addSubview(front);
    parent->addSubview(above);
    bool done = false;
    View::transitionFromView(*front, back, 0.5, AnimationOptionTransitionFlipFromLeft, [&](bool) { done = true; });
    // Checked before the clock moves: the swap in the tree is immediate, and only the completion
    // waits. The view above shows that back took index 0 and wasn't just appended.
    ASSERT_EQ(parent->subviews().size(), 2u);
    EXPECT_EQ(parent->subviews()[0], back) << "in the old view's place";
    EXPECT_EQ(front->superview(), nullptr);
    advance(0.49);
    EXPECT_FALSE(done);
    advance(0.02);
    EXPECT_TRUE(done);
}

TEST_F(ViewTest, ViewsHearOnceThatTheyAreAboutToDrawEvenWhenNothingDraws)
{
    struct Built : View {
        using View::View;
        void viewWillDraw() override { ++builds; }
        int builds { 0 };
    };
    auto view = std::make_shared<Built>(Rect(0, 0, 10, 10));
    auto hidden = std::make_shared<Built>(Rect(0, 0, 10, 10));
    hidden->setHidden(true);
    runUntilIdle();
    EXPECT_EQ(view->builds, 0) << "outside a window nothing is displayed";
    m_window->addSubview(view);
    m_window->addSubview(hidden);
    runUntilIdle();
    EXPECT_EQ(view->builds, 1);
    EXPECT_EQ(hidden->builds, 0) << "a hidden view is not drawn";
    // Another loop run with nothing marked for drawing must not repeat the notice; setNeedsDisplay
    // below asks for one more.
    runUntilIdle();
    EXPECT_EQ(view->builds, 1);
    view->setNeedsDisplay();
    runUntilIdle();
    EXPECT_EQ(view->builds, 2);
}
