/*
 * Keeps a stack of child screens and shows the last one beneath a navigation bar. Pushes, pops and
 * replacements of the whole stack change m_stack first and then, if the top screen differs, go
 * through transition, which swaps the views, pairs the appearance calls and tells the delegate.
 * With animation, the closing half of that work waits until the slide ends, so a popped screen
 * remains a child until then. The bar and the pop gesture are made on first use, and before the
 * view is loaded a transition does the bookkeeping without touching views.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/NavigationControllerDelegate.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace qx {

NavigationController::NavigationController() = default;
NavigationController::~NavigationController() = default;

// The root is set after construction because transition calls shared_from_this, which needs a
// shared_ptr that already owns the controller. A null root leaves the stack empty.
std::shared_ptr<NavigationController> NavigationController::create(std::shared_ptr<ViewController> root)
{
    auto controller = std::make_shared<NavigationController>();
    controller->initWithRootViewController(std::move(root));
    return controller;
}

void NavigationController::initWithRootViewController(std::shared_ptr<ViewController> root)
{
    if (root)
        setViewControllers({ std::move(root) }, false);
}

void NavigationController::loadView()
{
    auto view = std::make_shared<View>(Screen::mainScreen().bounds());
    view->setBackgroundColor(Color::whiteColor());
    setView(view);
    // Resizes a bar that was made before the view. If there is none yet this does nothing, and
    // navigationBar() lays out the one it makes.
    layoutBar();
    view->addSubview(navigationBar());
    if (auto top = topViewController()) {
        auto content = top->view();
        content->setFrame(contentFrame());
        content->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        // The bar is already a subview, so index 0 puts the content behind it.
        view->insertSubviewAt(content, 0);
    }
    view->addGestureRecognizer(interactivePopGestureRecognizer());
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar()
{
    if (!m_navigationBar) {
        m_navigationBar = std::make_shared<NavigationBar>();
        // transition sets titles only on a bar that exists, so one made later has to fetch the
        // current title itself.
        if (auto top = topViewController())
            m_navigationBar->setTitle(top->navigationItem()->title());
        m_navigationBar->setAutoresizingMask(AutoresizingFlexibleWidth);
        m_navigationBar->setHidden(m_navigationBarHidden);
        layoutBar();
    }
    return m_navigationBar;
}

void NavigationController::layoutBar()
{
    if (!m_navigationBar)
        return;
    double width = isViewLoaded() ? viewIfLoaded()->bounds().width() : Screen::mainScreen().size().width;
    m_navigationBar->setFrame({ 0, Screen::statusBarHeight, width, navigationBarHeight });
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    m_navigationBarHidden = hidden;
    auto bar = navigationBar();
    if (!animated) {
        bar->setHidden(hidden);
        return;
    }
    // A bar being hidden must stay visible while it fades, so the hidden flag is set only at the
    // end. Alpha then goes back to 1, or a later show without animation would bring up a
    // transparent bar.
    bar->setHidden(false);
    View::animate(ViewController::transitionDuration / 2, [&] { bar->setAlpha(hidden ? 0 : 1); }, [bar, hidden](bool) {
        bar->setHidden(hidden);
        bar->setAlpha(1);
    });
}

std::shared_ptr<PanGestureRecognizer> NavigationController::interactivePopGestureRecognizer()
{
    if (!m_interactivePop) {
        m_interactivePop = std::make_shared<PanGestureRecognizer>();
        // The controller owns the recognizer and the recognizer holds this action, so a strong
        // pointer here would keep both alive for good.
        std::weak_ptr<ViewController> weakSelf = weak_from_this();
        m_interactivePop->addAction([weakSelf](GestureRecognizer& recognizer) {
            auto self = std::static_pointer_cast<NavigationController>(weakSelf.lock());
            // Nothing happens until the finger lifts, and the root screen cannot be popped.
            if (!self || recognizer.state() != GestureRecognizer::State::Ended || self->m_stack.size() < 2)
                return;
            auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
            double width = self->view()->bounds().width();
            // The pan must pass the middle: in a view 320 wide, 161 points to the right pops and
            // 160 does not.
            if (pan.translationInView(self->viewIfLoaded().get()).x > width / 2)
                self->popViewControllerAnimated(true);
        });
        // Only a pan that starts at the left edge takes the screen back.
        class EdgeOnly : public GestureRecognizerDelegate {
        public:
            bool gestureRecognizerShouldReceiveTouch(GestureRecognizer& recognizer, const Touch& touch) override
            {
                return touch.locationInView(recognizer.view()).x <= 20;
            }
        };
        // It holds no state, so one instance serves the recognizers of all navigation controllers.
        static auto edgeOnly = std::make_shared<EdgeOnly>();
        m_interactivePop->setDelegate(edgeOnly);
    }
    return m_interactivePop;
}

Rect NavigationController::contentFrame() const
{
    if (auto view = viewIfLoaded())
        return view->bounds();
    return Screen::mainScreen().bounds();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const
{
    auto top = topViewController();
    if (top && top->presentedViewController())
        return top->presentedViewController();
    return top;
}

// The top screen decides for the whole stack; with an empty stack the base class answers.
unsigned NavigationController::supportedInterfaceOrientations() const
{
    auto top = topViewController();
    return top ? top->supportedInterfaceOrientations() : ViewController::supportedInterfaceOrientations();
}

InterfaceOrientation NavigationController::preferredInterfaceOrientationForPresentation() const
{
    auto top = topViewController();
    return top ? top->preferredInterfaceOrientationForPresentation() : ViewController::preferredInterfaceOrientationForPresentation();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childrenForAppearance() const
{
    if (auto top = topViewController())
        return { top };
    return {};
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated)
{
    // Nulls go first, since the loops below dereference each entry.
    std::erase(controllers, nullptr);
    auto oldTop = topViewController();
    auto oldStack = m_stack;
    for (auto& controller : controllers) {
        if (controller->parentViewController() != this)
            addChildViewController(controller);
    }
    // Replacing A, B, C with A, D adds D and drops B at once, but C, the old top, keeps its parent
    // until the transition away from it has finished.
    for (auto& old : oldStack) {
        if (std::find(controllers.begin(), controllers.end(), old) == controllers.end() && old != oldTop)
            old->removeFromParentViewController();
    }
    m_stack = std::move(controllers);
    auto newTop = topViewController();
    // Only screens below the top have changed, so there is nothing to slide or announce.
    if (oldTop == newTop)
        return;
    std::vector<std::shared_ptr<ViewController>> removed;
    // An old top that is still somewhere in the new stack is covered, not removed, and keeps its
    // parent.
    if (oldTop && std::find(m_stack.begin(), m_stack.end(), oldTop) == m_stack.end())
        removed.push_back(oldTop);
    // Replacement moves forward like a push, and it is animated only when the view is in a window.
    transition(oldTop, newTop, true, animated && isViewLoaded() && viewIfLoaded()->window(), removed);
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    performHooked(ViewControllerOperation::PushViewController, [&] { performPush(std::move(controller), animated); });
}

void NavigationController::performPush(std::shared_ptr<ViewController> controller, bool animated)
{
    // Null is ignored, and so is a controller already in the stack, which keeps each screen to one
    // place in it.
    if (controller && std::find(m_stack.begin(), m_stack.end(), controller) == m_stack.end()) {
        auto from = topViewController();
        addChildViewController(controller);
        m_stack.push_back(controller);
        controller->setMovingToParent(true);
        transition(from, controller, true, animated && isViewLoaded() && viewIfLoaded()->window(), {});
    }
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated)
{
    // Stays null when only the root is left, as there is then nothing to pop.
    std::shared_ptr<ViewController> popped;
    performHooked(ViewControllerOperation::PopViewController, [&] {
        if (m_stack.size() > 1) {
            auto removed = popToIndex(m_stack.size() - 2, animated);
            // The removed screens run from bottom to top, so the last one was on show.
            if (!removed.empty())
                popped = removed.back();
        }
    });
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const std::shared_ptr<ViewController>& target, bool animated)
{
    auto it = std::find(m_stack.begin(), m_stack.end(), target);
    if (it == m_stack.end())
        return {};
    return popToIndex(static_cast<size_t>(it - m_stack.begin()), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated)
{
    if (m_stack.empty())
        return {};
    return popToIndex(0, animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToIndex(size_t index, bool animated)
{
    // The index names the screen that stays on top. With four screens and index 1, entries 2 and 3
    // are removed; an index already at the top or beyond removes nothing.
    if (index + 1 >= m_stack.size())
        return {};
    std::vector<std::shared_ptr<ViewController>> removed(m_stack.begin() + static_cast<long>(index) + 1, m_stack.end());
    m_stack.erase(m_stack.begin() + static_cast<long>(index) + 1, m_stack.end());
    auto from = removed.back();
    auto to = m_stack.back();
    // The screens hear that they are leaving before the slide; finishRemoval cuts the parent link
    // after it.
    for (auto& screen : removed) {
        screen->setMovingFromParent(true);
        screen->willMoveToParentViewController(nullptr);
    }
    transition(from, to, false, animated && isViewLoaded() && viewIfLoaded()->window(), removed);
    return removed;
}

void NavigationController::transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to, bool forward,
    bool animated, std::vector<std::shared_ptr<ViewController>> removed)
{
    // Held here and by the completion block, so the controller outlives the animation even if a
    // callback drops its last other owner.
    auto protect = std::static_pointer_cast<NavigationController>(shared_from_this());
    if (auto delegate = m_delegate.lock(); delegate && to)
        delegate->navigationControllerWillShowViewController(*this, *to, animated);
    if (m_navigationBar && to)
        m_navigationBar->setTitle(to->navigationItem()->title());

    // Captures the list by value, which keeps the removed screens alive until their parent link is
    // cut.
    auto finishRemoval = [removed] {
        for (auto& screen : removed) {
            screen->removeFromParentViewController();
            screen->setMovingFromParent(false);
        }
    };
    // With no view there is nothing to slide, so the parent links are settled at once, without
    // appearance calls or the delegate's did-show call.
    if (!isViewLoaded()) {
        finishRemoval();
        if (to)
            to->didMoveToParentViewController(this);
        return;
    }
    auto container = viewIfLoaded();
    // The window turns for the screen that comes on top before that screen is laid out.
    if (auto* window = container->window())
        window->updateInterfaceOrientation();
    // Read once and captured by the completion block, so each begin call below gets its matching
    // end call even if this controller's own appearance changes during the slide.
    bool visible = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    Rect content = contentFrame();
    double width = content.width();

    // The new screen's view loads before anyone hears of the transition, as on the device.
    std::shared_ptr<View> fromView = from ? from->viewIfLoaded() : nullptr;
    std::shared_ptr<View> toView = to ? to->view() : nullptr;
    if (from && visible)
        from->beginAppearanceTransition(false, animated);
    if (to && visible)
        to->beginAppearanceTransition(true, animated);
    if (toView) {
        toView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        View::performWithoutAnimation([&] {
            // At a width of 320 a pushed screen starts at x 320, just off the right edge, while
            // one uncovered by a pop starts at -96. The old screen leaves by the opposite route,
            // to -96 or 320.
            toView->setFrame(animated ? content.offsetBy(forward ? width : -width * 0.3, 0) : content);
        });
        // A pushed screen slides over the old one, and a popped one slides away above the screen
        // it uncovers.
        if (fromView && fromView->superview() == container) {
            if (forward)
                container->insertSubviewAbove(toView, fromView.get());
            else
                container->insertSubviewBelow(toView, fromView.get());
        } else {
            container->insertSubviewBelow(toView, m_navigationBar.get());
        }
    }

    auto complete = [this, protect, from, to, fromView, content, visible, animated, finishRemoval](bool) {
        m_transitioning = false;
        // A later transition may have made the old screen the top again (a pop while a push was
        // sliding): its view stays.
        bool fromIsTopAgain = from && from == topViewController();
        // The view also stays if the new screen uses the same one. Otherwise it is taken out and
        // its frame put back, because the slide left it shifted sideways.
        if (fromView && !fromIsTopAgain && (!to || fromView != to->viewIfLoaded())) {
            fromView->removeFromSuperview();
            View::performWithoutAnimation([&] { fromView->setFrame(content); });
        }
        if (from && visible)
            from->endAppearanceTransition();
        if (to && visible)
            to->endAppearanceTransition();
        finishRemoval();
        // Skipped if the new screen has lost this parent in the meantime, so it is not reported as
        // shown after being removed.
        if (to && to->parentViewController() == this) {
            to->setMovingToParent(false);
            to->didMoveToParentViewController(this);
            if (auto delegate = m_delegate.lock())
                delegate->navigationControllerDidShowViewController(*this, *to, animated);
        }
    };
    if (!animated) {
        complete(true);
        return;
    }
    m_transitioning = true;
    // The window takes no touches until the screens have slid into place.
    auto touchBlock = Window::ignoreTouchesDuringTransitionOf(container.get());
    View::animate(transitionDuration, 0, AnimationOptionCurveEaseInOut, [&] {
        if (toView)
            toView->setFrame(content);
        if (fromView)
            fromView->setFrame(content.offsetBy(forward ? -width * 0.3 : width, 0));
    }, [complete, touchBlock](bool finished) mutable {
        // Given up before complete runs, so the screens and the delegate are called with the block
        // already released. The lambda is mutable to allow this.
        touchBlock.reset();
        complete(finished);
    });
}

} // namespace qx
