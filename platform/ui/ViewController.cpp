/*
 * Runs the life of a screen: loads its view on first demand, reports its appearance and
 * disappearance, links it to parent and child controllers, and presents or dismisses another
 * screen over it. Presentation and dismissal go through performHooked, as do the lifecycle
 * callbacks, so interception hooks surround them. Appearance changes come in pairs:
 * beginAppearanceTransition announces the change and endAppearanceTransition settles it, with the
 * animation running between the two. A presentation belongs to the outermost parent controller,
 * which holds the presented screen strongly while the presented screen points back weakly.
 * finishPresentation and the finish closure of performDismissal close those pairs and run the
 * caller's completion.
 */
#include "platform/ui/ViewController.h"

#include "platform/runtime/HookRegistry.h"
#include "platform/ui/Animator.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopupView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <utility>

namespace qx {

namespace {
// Declared ahead because performPresentation uses it before its definition further down.
void flipViews(const std::shared_ptr<View>& front, const std::shared_ptr<View>& back, double duration, std::function<void()> done);
}

ViewController::ViewController() = default;

ViewController::~ViewController()
{
    // The view is shared and may outlive the controller, while its back pointer is a raw one. The
    // comparison leaves the pointer alone when the view has since been given to another
    // controller.
    if (m_view && m_view->viewController() == this)
        m_view->setViewController(nullptr);
    for (auto& child : m_children)
        child->m_parent.reset();
}

std::shared_ptr<View> ViewController::view()
{
    // The flag stops recursion: a call to view() from inside loadView, before a view is set,
    // returns null instead of loading again.
    if (!m_view && !m_loadingView) {
        auto& screen = Screen::mainScreen();
        // The screen's orientation is switched for the duration of the load so that
        // Screen::bounds() has the shape this controller will stand in. For example, with the
        // screen in portrait and a controller that supports LandscapeLeft alone, loadView runs
        // with LandscapeLeft set, and portrait is put back afterwards.
        InterfaceOrientation standing = screen.interfaceOrientation();
        InterfaceOrientation own = standingOrientation();
        screen.setInterfaceOrientation(own);
        m_loadingView = true;
        loadView();
        // Covers a loadView that set no view, so viewDidLoad finds one in place.
        if (!m_view)
            setView(std::make_shared<View>(screen.bounds()));
        m_loadingView = false;
        viewDidLoad();
        // Unless the loading itself brought the screen to the front and turned the windows.
        if (screen.interfaceOrientation() == own)
            screen.setInterfaceOrientation(standing);
    }
    return m_view;
}

InterfaceOrientation ViewController::standingOrientation() const
{
    // Portrait wins when supported, even over a different preference. Otherwise the preferred
    // orientation is taken if the mask has it, then the first match in the fixed order below. With
    // both landscapes supported, a preference for LandscapeRight gives LandscapeRight, while a
    // preference for Portrait falls through to LandscapeLeft. A mask with none of the four gives
    // Portrait.
    unsigned supported = supportedInterfaceOrientations();
    if (supported & maskOf(InterfaceOrientation::Portrait))
        return InterfaceOrientation::Portrait;
    InterfaceOrientation preferred = preferredInterfaceOrientationForPresentation();
    if (supported & maskOf(preferred))
        return preferred;
    for (auto candidate : { InterfaceOrientation::LandscapeLeft, InterfaceOrientation::LandscapeRight, InterfaceOrientation::PortraitUpsideDown }) {
        if (supported & maskOf(candidate))
            return candidate;
    }
    return InterfaceOrientation::Portrait;
}

// Moves the back pointer from the old view to the new one, so the old view no longer names this
// controller. Setting null puts the controller back in the unloaded state, and the next view()
// loads again and calls viewDidLoad again.
void ViewController::setView(std::shared_ptr<View> view)
{
    if (m_view && m_view->viewController() == this)
        m_view->setViewController(nullptr);
    m_view = std::move(view);
    if (m_view)
        m_view->setViewController(this);
}

void ViewController::loadView()
{
    setView(std::make_shared<View>(Screen::mainScreen().bounds()));
}

// Lists the names under which hooks can match, the object's own class first. A base name equal to
// the own name is skipped: own name "A" with bases "A" and "B" gives "A", "B".
std::vector<std::string> ViewController::classChain() const
{
    std::vector<std::string> chain { className() };
    for (auto& name : baseClassNames()) {
        if (name != chain.front())
            chain.push_back(name);
    }
    return chain;
}

// Order matters here: the instance's Before hooks, then the registry with the body, then the
// instance's After hooks. A null body becomes an empty function, so the registry receives
// something callable.
void ViewController::performHooked(ViewControllerOperation operation, const std::function<void()>& body)
{
    // A hook may drop the last outside reference, and the After hooks still need the object.
    // weak_from_this().lock() gives null for a controller not owned by a shared_ptr, where
    // shared_from_this() would throw.
    auto protect = weak_from_this().lock();
    m_instanceHooks.run(operation, HookPosition::Before, *this);
    HookRegistry::shared().invoke(classChain(), operationName(operation), this, body ? body : [] {});
    m_instanceHooks.run(operation, HookPosition::After, *this);
}

// The scroll callbacks have no behaviour of their own here; they go to the shared registry with
// the scroll view as the argument and do not run the instance hooks.
void ViewController::scrollViewWillBeginDragging(ScrollView& scrollView)
{
    HookRegistry::Invocation invocation { this, className(), "scrollViewWillBeginDragging", &scrollView, {} };
    HookRegistry::shared().invoke(classChain(), invocation, [] { });
}

void ViewController::scrollViewDidScroll(ScrollView& scrollView)
{
    HookRegistry::Invocation invocation { this, className(), "scrollViewDidScroll", &scrollView, {} };
    HookRegistry::shared().invoke(classChain(), invocation, [] { });
}

void ViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate)
{
    // Two arguments have to travel in one argument slot, hence the pair; a hook must unpack it as
    // a ScrollView pointer and a bool.
    HookRegistry::Invocation invocation { this, className(), "scrollViewDidEndDragging", std::make_pair(&scrollView, willDecelerate), {} };
    HookRegistry::shared().invoke(classChain(), invocation, [] { });
}

void ViewController::scrollViewDidEndDecelerating(ScrollView& scrollView)
{
    HookRegistry::Invocation invocation { this, className(), "scrollViewDidEndDecelerating", &scrollView, {} };
    HookRegistry::shared().invoke(classChain(), invocation, [] { });
}

void ViewController::viewDidLoad()
{
    performHooked(ViewControllerOperation::ViewDidLoad, nullptr);
}

// The animated flag is not passed on, so hooks on the appearance callbacks do not receive it.
void ViewController::viewWillAppear(bool)
{
    performHooked(ViewControllerOperation::ViewWillAppear, nullptr);
}

void ViewController::viewDidAppear(bool)
{
    performHooked(ViewControllerOperation::ViewDidAppear, nullptr);
}

void ViewController::viewWillDisappear(bool)
{
    performHooked(ViewControllerOperation::ViewWillDisappear, nullptr);
}

void ViewController::viewDidDisappear(bool)
{
    performHooked(ViewControllerOperation::ViewDidDisappear, nullptr);
}

void ViewController::setTitle(const std::string& title)
{
    // The assignment sits inside the hooked body, so the instance's Before hooks still read the
    // old title.
    performHooked(ViewControllerOperation::SetTitle, [&] {
        m_title = title;
        navigationItem()->setTitle(title);
    });
}

// Created on first use and kept, so a title set before the controller enters a navigation stack is
// already on the item.
std::shared_ptr<NavigationItem> ViewController::navigationItem()
{
    if (!m_navigationItem)
        m_navigationItem = std::make_shared<NavigationItem>();
    return m_navigationItem;
}

// Containment.

void ViewController::addChildViewController(std::shared_ptr<ViewController> child)
{
    if (!child || child.get() == this)
        return;
    // Adding a child twice is a no-op, which keeps it from appearing twice in m_children and from
    // hearing a second round of notifications.
    if (child->parentViewController() == this)
        return;
    // Leaving the old parent first keeps the child in one list at a time. A child with a parent
    // therefore hears didMoveToParentViewController(nullptr) before
    // willMoveToParentViewController(this). The didMove call for the new parent is not made here.
    child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    child->m_parent = weak_from_this();
    m_children.push_back(std::move(child));
}

void ViewController::removeFromParentViewController()
{
    auto parent = m_parent.lock();
    if (!parent)
        return;
    // The parent's list may hold the last reference, so erasing without this would destroy the
    // object in the middle of its own method.
    auto protect = shared_from_this();
    std::erase(parent->m_children, protect);
    // Cleared before the notification, so a callback that asks for the parent already finds none.
    m_parent.reset();
    didMoveToParentViewController(nullptr);
}

// The search starts at the parent, so a navigation controller does not find itself, and the
// nearest enclosing one wins when they are nested.
NavigationController* ViewController::navigationController() const
{
    for (auto* p = parentViewController(); p; p = p->parentViewController()) {
        if (auto* navigation = dynamic_cast<NavigationController*>(p))
            return navigation;
    }
    return nullptr;
}

TabBarController* ViewController::tabBarController() const
{
    for (auto* p = parentViewController(); p; p = p->parentViewController()) {
        if (auto* tabs = dynamic_cast<TabBarController*>(p))
            return tabs;
    }
    return nullptr;
}

Responder* ViewController::nextResponder() const
{
    // Reads m_view rather than calling view(), so that walking the responder chain does not load a
    // view. The chain goes on from the superview of the controller's view.
    if (m_view) {
        if (auto parent = m_view->superview())
            return parent.get();
    }
    return nullptr;
}

// Appearance.

std::vector<std::shared_ptr<ViewController>> ViewController::childrenForAppearance() const
{
    // Picks the children whose loaded views sit inside this controller's view; a child kept but
    // not on show hears nothing. The result is a separate list of strong references, so a callback
    // may change m_children while the caller iterates.
    std::vector<std::shared_ptr<ViewController>> shown;
    for (auto& child : m_children) {
        if (child->isViewLoaded() && m_view && child->m_view->isDescendantOfView(m_view.get()))
            shown.push_back(child);
    }
    return shown;
}

// Starts a change of visibility for this controller and its shown children. A request for the
// state already reached or under way is ignored, but a reversal is accepted: Appearing followed by
// a request to disappear becomes Disappearing, and the end call then reports viewDidDisappear
// without a viewDidAppear.
void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    auto protect = weak_from_this().lock();
    m_appearanceAnimated = animated;
    if (appearing) {
        if (m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing)
            return;
        // Set before the callbacks, so a repeated request made from inside them returns early.
        m_appearance = Appearance::Appearing;
        // Forces the load, so viewDidLoad comes before viewWillAppear.
        view();
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappeared || m_appearance == Appearance::Disappearing)
            return;
        m_appearance = Appearance::Disappearing;
        viewWillDisappear(animated);
    }
    for (auto& child : childrenForAppearance())
        child->beginAppearanceTransition(appearing, animated);
}

// Settles what beginAppearanceTransition started. With nothing pending it returns without
// callbacks, so a surplus call does no harm.
void ViewController::endAppearanceTransition()
{
    auto protect = weak_from_this().lock();
    bool animated = m_appearanceAnimated;
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(animated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(animated);
    } else {
        return;
    }
    // Children are chosen by their own pending state, not by where their views are now, so a child
    // whose view has left the tree since the begin call still gets its closing callback.
    for (auto& child : m_children) {
        if (child->m_appearance == Appearance::Appearing || child->m_appearance == Appearance::Disappearing)
            child->endAppearanceTransition();
    }
}

// Presentation.

static ViewController* presentationContext(ViewController* controller)
{
    // Climbs to the outermost container, so a controller nested in tabs or a navigation stack
    // presents on behalf of the whole screen.
    while (controller->parentViewController())
        controller = controller->parentViewController();
    return controller;
}

void ViewController::presentViewController(std::shared_ptr<ViewController> presented, bool animated, std::function<void()> completion)
{
    // The body moves its arguments out, so it is good for a single run.
    performHooked(ViewControllerOperation::PresentViewController, [&] { performPresentation(std::move(presented), animated, std::move(completion)); });
}

void ViewController::performPresentation(std::shared_ptr<ViewController> presented, bool animated, std::function<void()> completion)
{
    auto* presenter = presentationContext(this);
    // Requires the outermost controller to be owned by a shared_ptr; otherwise this throws. A
    // refused presentation below returns without calling the completion.
    auto protect = presenter->shared_from_this();
    // As on the device: a screen that already presents another, or whose view is not in a window,
    // presents nothing.
    if (!presented || presenter->m_presented || presented->m_presenting.lock() || !presenter->isViewLoaded()
        || !presenter->m_view->window())
        return;
    Window* window = presenter->m_view->window();
    presenter->m_presented = presented;
    presented->m_presenting = presenter->weak_from_this();
    presented->m_beingPresented = true;
    // The window turns for the new screen before its view loads, so that it is laid out for the
    // way it will stand.
    window->updateInterfaceOrientation();

    auto view = presented->view();
    Rect full = window->bounds();
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // With a style other than FullScreen the presenter stays visible underneath, so it gets no
    // disappearance callbacks and its view stays in the window.
    bool covers = presented->m_presentationStyle == ModalPresentationStyle::FullScreen;
    presented->beginAppearanceTransition(true, animated);
    if (covers)
        presenter->beginAppearanceTransition(false, animated);

    // Guards against a caller's enclosing animation block, which would otherwise animate this
    // starting placement.
    View::performWithoutAnimation([&] {
        view->setFrame(full);
        view->setAlpha(1);
    });
    // Alerts and sheets stand above every screen, as in the phone's own window for them: a screen
    // presented while one shows (one its own loading put up, say) goes in below it.
    std::shared_ptr<PopupView> lowestPopup;
    // A lower index is further back, so this finds the rearmost popup of this window. With popups
    // at positions 3 and 5, the new view goes in below the one at 3.
    for (auto& popup : PopupView::visiblePopups()) {
        if (popup->superview().get() == window && (!lowestPopup || popup->indexInSuperview() < lowestPopup->indexInSuperview()))
            lowestPopup = popup;
    }
    if (lowestPopup)
        window->insertSubviewBelow(view, lowestPopup.get());
    else
        window->addSubview(view);
    auto covered = covers ? presenter->m_view : nullptr;
    // Known from the start, so that a dismissal before the slide is over brings the right view back.
    presenter->m_coveredView = covered;
    // The window takes no touches until the new screen is in place.
    auto touchBlock = animated ? window->ignoreTouches() : nullptr;
    // Without animation everything finishes before this method returns, the completion included.
    if (!animated) {
        // The presenter is the root of this screen's containers, which holds the presentation.
        presenter->finishPresentation(presented, covered, std::move(completion));
    } else if (presented->m_transitionStyle == ModalTransitionStyle::FlipHorizontal) {
        // Held weakly so that the running animation does not keep the presenter alive. If it has
        // gone by the end, touches are still released but the completion is not called.
        std::weak_ptr<ViewController> weakPresenter = presenter->weak_from_this();
        flipViews(presenter->m_view, view, transitionDuration, [weakPresenter, presented, covered, completion, touchBlock]() mutable {
            touchBlock.reset();
            if (auto presenter = weakPresenter.lock())
                presenter->finishPresentation(presented, covered, completion);
        });
    } else {
        bool fades = presented->m_transitionStyle == ModalTransitionStyle::CrossDissolve;
        // Places the view at the start of its transition without animating. A slide begins one
        // window height down: in a window 480 high, the view starts at y = 480 and moves up to 0.
        View::performWithoutAnimation([&] {
            if (fades)
                view->setAlpha(0);
            else
                view->setFrame(full.offsetBy(0, full.height()));
        });
        std::weak_ptr<ViewController> weakPresenter = presenter->weak_from_this();
        View::animate(transitionDuration, 0, AnimationOptionCurveEaseOut, [&] {
            if (fades)
                view->setAlpha(1);
            else
                view->setFrame(full);
        }, [weakPresenter, presented, covered, completion, touchBlock](bool) mutable {
            // The finished flag is ignored, so a transition cut short still completes the
            // presentation.
            touchBlock.reset();
            if (auto presenter = weakPresenter.lock())
                presenter->finishPresentation(presented, covered, completion);
        });
    }
}

namespace {

// The horizontal flip: the front view turns away about its vertical middle during the first half of
// the transition, and the back view turns in during the second. Without perspective a turn shows as
// the view narrowing to its middle line and widening again.
void flipViews(const std::shared_ptr<View>& front, const std::shared_ptr<View>& back, double duration, std::function<void()> done)
{
    // Almost edge-on rather than a true zero, which would make the transform impossible to invert.
    // A view 320 wide narrows to 0.32.
    static constexpr double edgeOn = 0.001;
    View::performWithoutAnimation([&] {
        if (back)
            back->setTransform(AffineTransform::scale(edgeOn, 1));
    });
    // Easing in here and out in the second half makes the turn fastest at the middle, where the
    // views swap. Either view may be null and is then skipped; a dismissal passes a null back view
    // when nothing was covered.
    View::animate(duration / 2, 0, AnimationOptionCurveEaseIn, [&] {
        if (front)
            front->setTransform(AffineTransform::scale(edgeOn, 1));
    }, [front, back, duration, done](bool) {
        // The front view gets its full width back at once, so it is not left narrowed when it is
        // next shown.
        View::performWithoutAnimation([&] {
            if (front)
                front->setTransform(AffineTransform());
        });
        View::animate(duration / 2, 0, AnimationOptionCurveEaseOut, [&] {
            if (back)
                back->setTransform(AffineTransform());
        }, [done](bool) { done(); });
    });
}

} // namespace

// Called on the presenter once the new screen is in place.
void ViewController::finishPresentation(std::shared_ptr<ViewController> presented, std::shared_ptr<View> covered, std::function<void()> completion)
{
    presented->m_beingPresented = false;
    // A screen dismissed while it was still sliding in has been taken care of by the dismissal.
    if (m_presented != presented || presented->m_beingDismissed)
        return;
    presented->endAppearanceTransition();
    // The presenter began disappearing just when its view was covered, so its closing callback
    // belongs to the same condition. It runs while the view is still in the window.
    if (covered) {
        endAppearanceTransition();
        // The covered screen leaves the window, as on the device; dismissal brings it back.
        covered->removeFromSuperview();
    }
    if (completion)
        completion();
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    performHooked(ViewControllerOperation::DismissViewController, [&] { performDismissal(animated, std::move(completion)); });
}

void ViewController::performDismissal(bool animated, std::function<void()> completion)
{
    auto protect = shared_from_this();
    // If the outermost controller presents something, that screen goes; otherwise the controller
    // is itself dismissed by its presenter. With A presenting B, a call on either removes B. With
    // A presenting B and B presenting C, a call on B removes C, and a call on A removes both. With
    // nothing presented the completion is not called.
    auto* target = presentationContext(this);
    std::shared_ptr<ViewController> presenter;
    if (target->m_presented)
        presenter = target->shared_from_this();
    else if (auto p = target->m_presenting.lock())
        presenter = p;
    if (!presenter)
        return;
    auto presented = presenter->m_presented;
    // Screens presented above the one going away leave with it, without their own animation.
    std::vector<std::shared_ptr<ViewController>> above;
    for (auto p = presented->m_presented; p; p = p->m_presented)
        above.push_back(p);
    // Runs from the top down. If A presents B, then C, then D, dismissing from A collects C and D,
    // and D leaves before C.
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        auto& screen = *it;
        screen->beginAppearanceTransition(false, false);
        if (screen->m_view)
            screen->m_view->removeFromSuperview();
        screen->endAppearanceTransition();
        if (auto p = screen->m_presenting.lock()) {
            p->m_presented.reset();
            if (p->m_coveredView) {
                if (auto* window = presenter->m_view ? presenter->m_view->window() : nullptr; window && !p->m_coveredView->superview())
                    window->insertSubviewBelow(p->m_coveredView, p->m_view.get());
                p->m_coveredView.reset();
            }
        }
        screen->m_presenting.reset();
    }

    auto view = presented->m_view;
    Window* window = view ? view->window() : nullptr;
    auto covered = presenter->m_coveredView;
    presenter->m_coveredView.reset();
    // Set before the later steps because finishPresentation checks it: a slide-in still running
    // then ends without touching appearance or views.
    presented->m_beingDismissed = true;
    // The window turns back for the screen that comes to the front before that screen is laid out.
    if (window)
        window->updateInterfaceOrientation();
    presented->beginAppearanceTransition(false, animated);
    if (covered) {
        // A screen dismissed during its slide-in still has the covered view in the window, so it
        // is put back just when it had left. Its frame is renewed because the window may have
        // turned meanwhile.
        if (window && !covered->superview()) {
            covered->setFrame(window->bounds());
            window->insertSubviewBelow(covered, view.get());
        }
        presenter->beginAppearanceTransition(true, animated);
    }

    // The window takes no touches until the screen has gone.
    auto touchBlock = animated && window ? window->ignoreTouches() : nullptr;
    // Shared by the three endings below. It holds both controllers strongly, so they survive until
    // the animation ends. The links are cleared before the completion runs, because
    // performPresentation refuses a presenter that still has a presented screen; the completion
    // may therefore present the next one.
    auto finish = [presenter, presented, covered, completion, touchBlock](bool) mutable {
        touchBlock.reset();
        if (presented->m_view)
            presented->m_view->removeFromSuperview();
        presented->m_beingDismissed = false;
        presented->endAppearanceTransition();
        if (covered)
            presenter->endAppearanceTransition();
        presenter->m_presented.reset();
        presented->m_presenting.reset();
        if (completion)
            completion();
    };
    // A view outside a window has nothing to animate in, so the dismissal finishes at once even
    // when animation was asked for.
    if (!animated || !window) {
        finish(true);
    } else if (presented->m_transitionStyle == ModalTransitionStyle::FlipHorizontal) {
        flipViews(view, covered, transitionDuration, [finish]() mutable { finish(true); });
    } else {
        bool fades = presented->m_transitionStyle == ModalTransitionStyle::CrossDissolve;
        Rect full = window->bounds();
        View::animate(transitionDuration, 0, AnimationOptionCurveEaseIn, [&] {
            if (fades)
                view->setAlpha(0);
            else
                view->setFrame(full.offsetBy(0, full.height()));
        }, [finish, view, full](bool finished) mutable {
            finish(finished);
            // Restores what the transition changed, after finish has taken the view out of the
            // window, so a reused view is neither transparent nor left below the screen's edge.
            View::performWithoutAnimation([&] {
                view->setAlpha(1);
                view->setFrame(full);
            });
        });
    }
}

} // namespace qx
