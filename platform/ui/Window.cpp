/*
 * Hosts a view tree under a root screen and turns touch points into calls on gesture recognizers
 * and views. Every touch goes through deliver, which picks the view and its recognizers when the
 * touch begins and keeps that choice under the touch's identifier until it ends or is cancelled.
 * Recognizers hear each phase before the view, so one that starts can take the touch away from it.
 * Layout requests are gathered into one pass on the main run loop, and the whole-gesture helpers
 * at the end feed the same touch path while letting time pass.
 */
#include "platform/ui/Window.h"

#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cmath>

namespace qx {

namespace {

// The pointers do not own their windows: the constructor adds each window and the destructor takes
// it out.
std::vector<Window*>& allWindows()
{
    static std::vector<Window*> windows;
    return windows;
}

Window*& keyWindowSlot()
{
    static Window* window = nullptr;
    return window;
}

} // namespace

Window::Window()
    : Window(Screen::mainScreen().bounds())
{
}

Window::Window(const Rect& frame)
    : View(frame)
    , m_alive(std::make_shared<bool>(true))
{
    allWindows().push_back(this);
}

Window::~Window()
{
    std::erase(allWindows(), this);
    if (keyWindowSlot() == this)
        keyWindowSlot() = nullptr;
    // Others may still share the screen after the window is gone, so its raw pointer back to this
    // window is cleared.
    if (m_rootViewController)
        m_rootViewController->setWindowForRoot(nullptr);
}

Window* Window::keyWindow()
{
    return keyWindowSlot();
}

std::vector<Window*> Window::windows()
{
    return allWindows();
}

void Window::makeKeyWindow()
{
    keyWindowSlot() = this;
}

void Window::makeKeyAndVisible()
{
    makeKeyWindow();
    setHidden(false);
    layoutNow();
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    if (controller == m_rootViewController)
        return;
    // Moving leaves the member null, so the old screen's disappearance calls run while the window
    // has no root.
    auto old = std::move(m_rootViewController);
    if (old) {
        // isViewLoaded is asked first because view() would load the view just to test it. A screen
        // whose view is not directly in this window gets no disappearance calls here.
        bool visible = old->isViewLoaded() && old->view()->superview().get() == this;
        if (visible)
            old->beginAppearanceTransition(false, false);
        if (old->isViewLoaded() && visible)
            old->view()->removeFromSuperview();
        if (visible)
            old->endAppearanceTransition();
        old->setWindowForRoot(nullptr);
    }
    m_rootViewController = std::move(controller);
    // The interface turns before the new screen's view is asked for below, so the view is given
    // bounds that already fit the new orientation.
    updateInterfaceOrientation();
    if (!m_rootViewController)
        return;
    m_rootViewController->setWindowForRoot(this);
    auto view = m_rootViewController->view();
    view->setFrame(bounds());
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    m_rootViewController->beginAppearanceTransition(true, false);
    // Index 0 puts the root's view beneath any other subviews of the window.
    insertSubviewAt(view, 0);
    m_rootViewController->endAppearanceTransition();
}

void Window::updateInterfaceOrientation()
{
    ViewController* front = m_rootViewController.get();
    while (front) {
        // Climbs to the topmost presented screen, but stops below one that is on its way out: if
        // the root presents A and A presents B, which is being dismissed, A decides.
        auto presented = front->presentedViewController();
        if (!presented || presented->isBeingDismissed())
            break;
        front = presented.get();
    }
    // A window without screens stands upright.
    InterfaceOrientation wanted = front ? front->standingOrientation() : InterfaceOrientation::Portrait;
    auto& screen = Screen::mainScreen();
    if (wanted == screen.interfaceOrientation())
        return;
    Rect oldBounds = screen.bounds();
    Rect oldKeyboard = Keyboard::shared().frame();
    screen.setInterfaceOrientation(wanted);
    Rect newBounds = screen.bounds();
    if (oldBounds == newBounds)
        return;
    View::performWithoutAnimation([&] {
        for (auto* window : windows()) {
            // Only windows that filled the screen before the turn follow its new size; others keep
            // their frames.
            if (window->frame() != oldBounds)
                continue;
            bool autoresizes = window->autoresizesSubviews();
            // With autoresizing off, the new frame does not stretch the subviews of covered
            // screens. The front screen's view is sized explicitly below, and each window gets its
            // own setting back.
            window->setAutoresizesSubviews(false);
            window->setFrame(newBounds);
            window->setAutoresizesSubviews(autoresizes);
        }
        if (auto view = front ? front->viewIfLoaded() : nullptr; view && view->superview().get() == this)
            view->setFrame(bounds());
    });
    Keyboard::shared().interfaceDidTurn(oldKeyboard);
    scheduleLayout();
}

void Window::setFirstResponder(Responder* responder)
{
    m_firstResponder = responder;
}

// Layout.

void Window::scheduleLayout()
{
    // Any number of requests before the posted block runs lead to a single layout.
    if (m_layoutScheduled)
        return;
    m_layoutScheduled = true;
    // The block holds a raw this, so it checks a token that dies with the window before touching
    // any member.
    std::weak_ptr<bool> alive = m_alive;
    RunLoop::main().post([this, alive] {
        if (alive.expired())
            return;
        layoutNow();
    });
}

void Window::layoutNow()
{
    // Cleared before the work, so that a request made during layout posts another pass instead of
    // being lost.
    m_layoutScheduled = false;
    layoutIfNeeded();
    displayIfNeeded();
}

// Touches.

std::shared_ptr<void> Window::ignoreTouches()
{
    ++*m_touchBlocks;
    std::weak_ptr<int> blocks = m_touchBlocks;
    // The caller keeps the token for as long as touches should be blocked, and releasing it runs
    // the deleter even though the stored pointer is null. Testing the token therefore says
    // nothing. Blocks add up, and the weak count lets a token outlive the window.
    return std::shared_ptr<void>(nullptr, [blocks](void*) {
        if (auto count = blocks.lock())
            --*count;
    });
}

std::shared_ptr<void> Window::ignoreTouchesDuringTransitionOf(const View* view)
{
    Window* window = view ? view->window() : nullptr;
    return window ? window->ignoreTouches() : nullptr;
}

void Window::touchDown(const Point& point, int identifier, std::optional<double> timestamp)
{
    deliver(Touch::Phase::Began, point, identifier, timestamp);
}

void Window::touchMove(const Point& point, int identifier, std::optional<double> timestamp)
{
    deliver(Touch::Phase::Moved, point, identifier, timestamp);
}

void Window::touchUp(const Point& point, int identifier, std::optional<double> timestamp)
{
    deliver(Touch::Phase::Ended, point, identifier, timestamp);
}

void Window::touchCancel(int identifier)
{
    auto it = m_touches.find(identifier);
    if (it == m_touches.end())
        return;
    deliver(Touch::Phase::Cancelled, it->second.touch->locationInWindow(), identifier, std::nullopt);
}

void Window::deliver(Touch::Phase phase, const Point& point, int identifier, std::optional<double> timestamp)
{
    // Handlers called below may drop the last outside reference to the window, so it holds itself
    // until delivery is over.
    auto protect = shared_from_this();
    double now = timestamp.value_or(Clock::current().now());
    Animator::shared().sample();

    // While blocked, new touches are dropped. A move or lift of a touch already under way becomes
    // a cancellation at its last location, which passes this test and removes the entry, so the
    // rest of that touch is ignored.
    if (isIgnoringTouches() && phase != Touch::Phase::Cancelled) {
        if (phase != Touch::Phase::Began && m_touches.count(identifier))
            deliver(Touch::Phase::Cancelled, m_touches[identifier].touch->locationInWindow(), identifier, now);
        return;
    }

    if (phase == Touch::Phase::Began) {
        if (m_touches.count(identifier))
            return;
        auto hit = hitTest(point);
        if (!hit)
            return;
        if (m_touches.empty()) {
            // A new sequence: recognizers that finished the last one start over.
            std::vector<std::shared_ptr<GestureRecognizer>> keep;
            for (auto& recognizer : m_trackedRecognizers) {
                if (recognizer->isTerminal())
                    recognizer->resetAfterSequence();
                if (recognizer->isTracking() || recognizer->isPending())
                    keep.push_back(recognizer);
            }
            m_trackedRecognizers = std::move(keep);
        }
        int tapCount = 1;
        // Counts from where and when the last touch was lifted: after a lift at 10.0 s at (100,
        // 100), a touch at 10.3 s at (130, 120) is about 36 away and counts as the second tap,
        // while one at 10.4 s starts again at 1. A negative time means there is no tap to follow.
        if (m_lastTapTime >= 0 && now - m_lastTapTime <= 0.35
            && std::hypot(point.x - m_lastTapLocation.x, point.y - m_lastTapLocation.y) <= 45)
            tapCount = m_lastTapCount + 1;
        auto touch = std::make_shared<Touch>(identifier, this, hit, point, now, tapCount);
        ActiveTouch active { touch, {} };
        // Walks from the hit view up to the root, so recognizers on deeper views hear first. One
        // that is disabled or refused by its delegate now stays out for the whole touch.
        for (auto v = hit; v; v = v->superview()) {
            for (auto& recognizer : v->gestureRecognizers()) {
                if (!recognizer->isEnabled())
                    continue;
                if (auto delegate = recognizer->delegate(); delegate && !delegate->gestureRecognizerShouldReceiveTouch(*recognizer, *touch))
                    continue;
                active.recognizers.push_back(recognizer);
            }
        }
        // Stored before delivery, so that cancelViewTouches can find this touch if a recognizer
        // starts on its very first event.
        m_touches[identifier] = active;
        TouchList list { touch };
        for (auto& recognizer : active.recognizers) {
            if (std::find(m_trackedRecognizers.begin(), m_trackedRecognizers.end(), recognizer) == m_trackedRecognizers.end())
                m_trackedRecognizers.push_back(recognizer);
            recognizer->deliverTouchesBegan(list);
        }
        if (!touch->isDeliveryToViewCancelled())
            hit->touchesBegan(list);
        return;
    }

    // Nothing is stored for a touch that hit no view or has already ended or been cancelled, so
    // its later events stop here.
    auto it = m_touches.find(identifier);
    if (it == m_touches.end())
        return;
    // Works on a copy, and holds the view strongly below, because handlers may change m_touches or
    // remove the view in the middle of delivery.
    ActiveTouch active = it->second;
    auto touch = active.touch;
    touch->update(phase, point, now);
    TouchList list { touch };
    auto target = touch->view() ? touch->view()->shared_from_this() : nullptr;

    switch (phase) {
    case Touch::Phase::Moved:
        for (auto& recognizer : active.recognizers)
            recognizer->deliverTouchesMoved(list);
        if (!touch->isDeliveryToViewCancelled() && target)
            target->touchesMoved(list);
        break;
    case Touch::Phase::Ended:
        // Recognizers hear the end while the touch is still stored, so one that starts on the lift
        // can still cancel it for the view; the entry goes before the view is told.
        for (auto& recognizer : active.recognizers)
            recognizer->deliverTouchesEnded(list);
        m_touches.erase(identifier);
        if (!touch->isDeliveryToViewCancelled() && target)
            target->touchesEnded(list);
        m_lastTapTime = now;
        m_lastTapLocation = point;
        m_lastTapCount = touch->tapCount();
        break;
    case Touch::Phase::Cancelled:
        for (auto& recognizer : active.recognizers)
            recognizer->deliverTouchesCancelled(list);
        m_touches.erase(identifier);
        if (!touch->isDeliveryToViewCancelled() && target)
            target->touchesCancelled(list);
        // A cancelled touch breaks the run of taps, so the next one counts from 1.
        m_lastTapTime = -1;
        break;
    default:
        break;
    }
    finishSequenceIfIdle();
}

void Window::finishSequenceIfIdle()
{
    if (!m_touches.empty())
        return;
    // Iterates over a copy because entries are erased on the way. Recognizers that are not
    // terminal stay tracked into the next sequence.
    auto tracked = m_trackedRecognizers;
    for (auto& recognizer : tracked) {
        if (recognizer->isTerminal()) {
            recognizer->resetAfterSequence();
            std::erase(m_trackedRecognizers, recognizer);
        }
    }
}

void Window::gestureRecognizerDidStart(GestureRecognizer& started)
{
    if (started.cancelsTouchesInView())
        cancelViewTouches(started);
    // One recognizer wins the touches: the others that are still deciding fail, unless a delegate
    // lets them recognize alongside it.
    auto tracked = m_trackedRecognizers;
    for (auto& other : tracked) {
        // Only rivals that are still undecided and following touches are considered. Either
        // delegate's consent is enough to spare one, and a pending one is left alone too.
        if (other.get() == &started || other->state() != GestureRecognizer::State::Possible || !other->isTracking())
            continue;
        auto startedDelegate = started.delegate();
        auto otherDelegate = other->delegate();
        bool simultaneous = (startedDelegate && startedDelegate->gestureRecognizerShouldRecognizeSimultaneously(started, *other))
            || (otherDelegate && otherDelegate->gestureRecognizerShouldRecognizeSimultaneously(*other, started));
        if (!simultaneous && !other->isPending())
            other->transition(GestureRecognizer::State::Failed);
    }
}

void Window::cancelViewTouches(GestureRecognizer& recognizer)
{
    for (auto& [id, active] : m_touches) {
        bool tracks = std::any_of(active.recognizers.begin(), active.recognizers.end(), [&](auto& r) { return r.get() == &recognizer; });
        if (!tracks || active.touch->isDeliveryToViewCancelled())
            continue;
        // Marked before the view is told, so the view hears one cancellation and nothing more of
        // this touch, while recognizers go on receiving it.
        active.touch->setDeliveryToViewCancelled();
        if (auto* view = active.touch->view())
            view->touchesCancelled({ active.touch });
    }
}

void Window::gestureRecognizerDidFinish(GestureRecognizer& recognizer)
{
    // With fingers still down, the reset is left to finishSequenceIfIdle.
    if (!m_touches.empty())
        return;
    // Finished outside a touch sequence (a multi-tap timing out): start over at once.
    recognizer.resetAfterSequence();
    std::erase_if(m_trackedRecognizers, [&](auto& r) { return r.get() == &recognizer && !r->isTracking(); });
}

void Window::viewWillLeaveWindow(View& view)
{
    if (auto* responder = dynamic_cast<View*>(m_firstResponder); responder && responder->isDescendantOfView(&view))
        responder->resignFirstResponder();
}

// Whole gestures.

void Window::passTime(double seconds)
{
    auto& loop = RunLoop::main();
    // A virtual clock is moved forward by the given time; otherwise the loop really runs that
    // long.
    if (Clock::current().isVirtual())
        loop.advance(seconds);
    else
        loop.runFor(seconds);
}

void Window::tap(const Point& point)
{
    touchDown(point);
    passTime(0.05);
    touchUp(point);
    RunLoop::main().runUntilIdle();
}

void Window::doubleTap(const Point& point)
{
    tap(point);
    // The pause is well inside the 0.35 second limit in deliver, so the second touch gets a tap
    // count of 2.
    passTime(0.1);
    tap(point);
}

void Window::longPress(const Point& point, double seconds)
{
    touchDown(point);
    passTime(seconds);
    touchUp(point);
    RunLoop::main().runUntilIdle();
}

void Window::drag(const Point& from, const Point& to, double seconds, int steps)
{
    steps = std::max(1, steps);
    double start = Clock::current().now();
    // Timestamps are worked out from the start rather than read from the clock, so the speed stays
    // even however long each step takes. From (0, 0) to (100, 0) in 1 second and 4 steps, the
    // moves fall at x 25, 50, 75 and 100, a quarter second apart, and the lift repeats the last
    // point and time.
    touchDown(from, 0, start);
    for (int i = 1; i <= steps; ++i) {
        passTime(seconds / steps);
        double f = static_cast<double>(i) / steps;
        touchMove({ from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f }, 0, start + seconds * f);
    }
    touchUp(to, 0, start + seconds);
    RunLoop::main().runUntilIdle();
}

void Window::tapView(const View& view)
{
    Rect b = view.bounds();
    // The touch goes through hit testing like any other, so a view lying over the centre receives
    // it instead.
    tap(view.convertPointTo(b.center(), this));
}

// Keyboard input.

void Window::insertText(const std::string& text)
{
    // The cast gives null when there is no first responder or it takes no keys, and the input is
    // then dropped.
    if (auto* input = dynamic_cast<KeyInput*>(m_firstResponder))
        input->insertText(text);
}

void Window::deleteBackward()
{
    if (auto* input = dynamic_cast<KeyInput*>(m_firstResponder))
        input->deleteBackward();
}

void Window::pressReturn()
{
    if (auto* input = dynamic_cast<KeyInput*>(m_firstResponder))
        input->returnKeyPressed();
}

} // namespace qx
