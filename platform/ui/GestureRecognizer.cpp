/*
 * Runs the state machine that gesture recognizers share. Touches arrive through the deliver
 * methods, which update the tracked touches and call the virtual hooks; a hook reports progress
 * through setState. setState may refuse a start, or hold it while a required recognizer is
 * undecided; transition then makes the change and tells the window, the dependents and the
 * actions. resetAfterSequence readies the recognizer for the next touches.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace qx {

GestureRecognizer::GestureRecognizer() = default;

GestureRecognizer::GestureRecognizer(Action action)
{
    addAction(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(const void* target, Action action)
{
    // An empty function is dropped here, as calling it in performActions would throw.
    if (action)
        m_actions.emplace_back(target, std::move(action));
}

void GestureRecognizer::removeTarget(const void* target)
{
    // Actions from addAction carry a null target, so clearing the whole list is the only way to
    // remove them.
    if (!target) {
        m_actions.clear();
        return;
    }
    std::erase_if(m_actions, [&](auto& entry) { return entry.first == target; });
}

void GestureRecognizer::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (!enabled) {
        // A gesture under way is cancelled, which its actions hear. One still undecided fails
        // silently, which releases the recognizers waiting for it.
        if (m_state == State::Began || m_state == State::Changed)
            setState(State::Cancelled);
        else if (m_state == State::Possible && m_tracking)
            setState(State::Failed);
    }
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other)
{
    if (!other || other.get() == this)
        return;
    // The link is kept on both sides: this one asks its requirements whether they block, and they
    // notify their dependents. Both ends are weak, so neither keeps the other alive. The
    // recognizer must already be held by a shared_ptr, or weak_from_this gives an empty link.
    m_requiredToFail.push_back(other);
    other->m_dependents.push_back(weak_from_this());
}

Point GestureRecognizer::currentLocationInWindow() const
{
    if (m_touches.empty())
        return m_startLocation;
    double x = 0, y = 0;
    for (auto& touch : m_touches) {
        x += touch->locationInWindow().x;
        y += touch->locationInWindow().y;
    }
    // Touches at (10, 20) and (30, 40) give (20, 30).
    return { x / m_touches.size(), y / m_touches.size() };
}

Point GestureRecognizer::locationInView(const View* view) const
{
    Point p = currentLocationInWindow();
    if (!view)
        return p;
    return view->convertPointFrom(p, nullptr);
}

void GestureRecognizer::deliverTouchesBegan(const TouchList& touches)
{
    // A pending recognizer has made its decision and only waits, so further touches must not alter
    // it.
    if (!m_enabled || isPending() || isTerminal() || !m_view)
        return;
    // Only the first touch of a sequence sets the start; a second finger joins without moving it.
    // The latest time restarts too, since noteTouchTimes can only raise it.
    if (!m_tracking) {
        m_tracking = true;
        m_startLocation = touches.front()->locationInWindow();
        m_startTime = touches.front()->timestamp();
        m_latestTouchTime = m_startTime;
    }
    noteTouchTimes(touches);
    for (auto& touch : touches) {
        // A touch listed twice would count twice in the centroid.
        if (std::find(m_touches.begin(), m_touches.end(), touch) == m_touches.end())
            m_touches.push_back(touch);
    }
    touchesBegan(touches);
}

void GestureRecognizer::deliverTouchesMoved(const TouchList& touches)
{
    if (!m_enabled || isPending() || isTerminal() || !m_view)
        return;
    noteTouchTimes(touches);
    touchesMoved(touches);
}

void GestureRecognizer::deliverTouchesEnded(const TouchList& touches)
{
    if (!m_enabled || isPending() || isTerminal() || !m_view)
        return;
    noteTouchTimes(touches);
    // The hook runs while the ended touches are still listed, so an action it triggers can read
    // their location and number.
    touchesEnded(touches);
    // The location stays readable in the action of a recognizer that ends now, and afterwards.
    for (auto& touch : touches) {
        // With no touches left, currentLocationInWindow returns m_startLocation, so the last touch
        // leaves its final place there.
        if (m_touches.size() == 1)
            m_startLocation = touch->locationInWindow();
        std::erase(m_touches, touch);
    }
}

void GestureRecognizer::deliverTouchesCancelled(const TouchList& touches)
{
    if (!m_enabled || isPending() || isTerminal() || !m_view)
        return;
    noteTouchTimes(touches);
    touchesCancelled(touches);
    for (auto& touch : touches)
        std::erase(m_touches, touch);
}

void GestureRecognizer::noteTouchTimes(const TouchList& touches)
{
    for (auto& touch : touches)
        m_latestTouchTime = std::max(m_latestTouchTime, touch->timestamp());
}

void GestureRecognizer::touchesEnded(const TouchList&)
{
    if (m_state == State::Possible)
        setState(State::Failed);
}

void GestureRecognizer::touchesCancelled(const TouchList&)
{
    if (m_state == State::Began || m_state == State::Changed)
        setState(State::Cancelled);
    else if (m_state == State::Possible)
        setState(State::Failed);
}

// Asks the delegate, then the recognizer's own view, then each touched view; the first refusal
// decides.
bool GestureRecognizer::shouldBegin()
{
    if (!m_view)
        return false;
    if (auto delegate = m_delegate.lock(); delegate && !delegate->gestureRecognizerShouldBegin(*this))
        return false;
    if (!m_view->gestureRecognizerShouldBegin(*this))
        return false;
    // The view that was touched may keep its own touches: a control keeps its taps from the
    // recognizers of its superviews.
    for (auto& touch : m_touches) {
        if (auto* touched = touch->view(); touched && touched != m_view && !touched->gestureRecognizerShouldBegin(*this))
            return false;
    }
    return true;
}

bool GestureRecognizer::hasBlockingRequirement() const
{
    for (auto& weak : m_requiredToFail) {
        auto other = weak.lock();
        // A requirement holds this one back only while it is undecided and following touches. One
        // that is gone, has failed or was never touched does not block.
        if (other && other->m_state == State::Possible && other->m_tracking && other->m_view)
            return true;
    }
    return false;
}

void GestureRecognizer::setState(State state)
{
    // Changed may repeat, as each move is news to the actions; any other repeated state is
    // dropped.
    if (state == m_state && state != State::Changed)
        return;
    bool starting = m_state == State::Possible && (state == State::Began || state == State::Ended);
    if (starting) {
        if (!shouldBegin()) {
            transition(State::Failed);
            return;
        }
        if (hasBlockingRequirement()) {
            // The state stays Possible meanwhile; requirementDidFail replays the held state later.
            m_pendingState = state;
            return;
        }
    }
    transition(state);
}

void GestureRecognizer::transition(State state)
{
    // An action may release the last owner, and members are still used after it. This throws if no
    // shared_ptr owns the recognizer.
    auto protect = shared_from_this();
    // Worked out before m_state is overwritten, as it depends on the old state.
    bool starting = m_state == State::Possible && (state == State::Began || state == State::Ended);
    m_state = state;
    m_pendingState = State::Possible;
    if (starting) {
        if (auto* window = m_view ? m_view->window() : nullptr)
            window->gestureRecognizerDidStart(*this);
        // Walks a copy, because what a dependent runs may change the list.
        auto dependents = m_dependents;
        for (auto& weak : dependents) {
            if (auto dependent = weak.lock())
                dependent->requirementDidSucceed();
        }
    }
    if (state != State::Failed && state != State::Possible)
        performActions();
    if (state == State::Failed) {
        auto dependents = m_dependents;
        for (auto& weak : dependents) {
            if (auto dependent = weak.lock())
                dependent->requirementDidFail();
        }
    }
    if (isTerminal()) {
        if (auto* window = m_view ? m_view->window() : nullptr)
            window->gestureRecognizerDidFinish(*this);
    }
}

void GestureRecognizer::requirementDidFail()
{
    // With several requirements, each failure asks again and only the last one lets the
    // recognition through.
    if (!isPending() || hasBlockingRequirement())
        return;
    State pending = m_pendingState;
    m_pendingState = State::Possible;
    // Goes through setState again, so shouldBegin has the chance to refuse at this later time.
    setState(pending);
    // A recognition that was held back arrives after its touches ended: it is over at once.
    if (pending == State::Began && m_touches.empty())
        setState(State::Ended);
}

void GestureRecognizer::requirementDidSucceed()
{
    if (m_state == State::Possible && (m_tracking || isPending())) {
        m_pendingState = State::Possible;
        transition(State::Failed);
    }
}

void GestureRecognizer::performActions()
{
    // A recognizer whose view has gone (its actions may point into the view) stays silent.
    if (!m_view)
        return;
    // Copied so that an action may add or remove targets while the others run.
    auto actions = m_actions;
    for (auto& [target, action] : actions)
        action(*this);
}

void GestureRecognizer::resetAfterSequence()
{
    // A held recognition outlasts its touches; resetting now would leave a Possible state with its
    // tracking lost before the requirement is settled.
    if (isPending())
        return;
    m_state = State::Possible;
    m_tracking = false;
    m_touches.clear();
    reset();
}

RunLoop::TimerId GestureRecognizer::scheduleTimer(double seconds, std::function<void()> task)
{
    // The timer does not keep the recognizer alive, and the task is skipped once it has gone.
    // While the task runs, the lock holds it.
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    return RunLoop::main().postAfter(seconds, [weak, task = std::move(task)] {
        if (auto self = weak.lock())
            task();
    });
}

void GestureRecognizer::cancelTimer(RunLoop::TimerId& id)
{
    if (id)
        RunLoop::main().cancel(id);
    // Zero means no timer, so cancelling twice does nothing.
    id = 0;
}

} // namespace qx
