#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Touch.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {

class GestureRecognizerDelegate;
class View;

// Turns the touches on a view (and its subviews) into a gesture. A recognizer receives the touches
// before the view does; once it recognizes, it may cancel the view's touches. A recognizer that
// must wait for another to fail holds its recognition until the other fails, and fails itself when
// the other succeeds.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    enum class State {
        Possible,
        Began,
        Changed,
        Ended,
        Cancelled,
        Failed,
    };
    static constexpr State Recognized = State::Ended;

    using Action = std::function<void(GestureRecognizer&)>;

    GestureRecognizer();
    explicit GestureRecognizer(Action);
    virtual ~GestureRecognizer();

    virtual std::string className() const { return "GestureRecognizer"; }

    // Actions run when the state becomes began, changed, ended (recognized) or cancelled. The target
    // names the owner, so removeTarget can take its actions away again; it is never dereferenced.
    void addTarget(const void* target, Action);
    void addAction(Action action) { addTarget(nullptr, std::move(action)); }
    // A null target removes every action.
    void removeTarget(const void* target);

    State state() const { return m_state; }
    View* view() const { return m_view; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool);
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { m_delegate = std::move(delegate); }

    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>&);

    // Where the gesture is: the centroid of its touches, in the view's coordinates (null: window).
    Point locationInView(const View*) const;
    size_t numberOfTouches() const { return m_touches.size(); }

    // Called by the window.
    void setView(View* view) { m_view = view; }
    void deliverTouchesBegan(const TouchList&);
    void deliverTouchesMoved(const TouchList&);
    void deliverTouchesEnded(const TouchList&);
    void deliverTouchesCancelled(const TouchList&);
    bool isTracking() const { return m_tracking; }
    bool isPending() const { return m_pendingState != State::Possible; }
    bool isTerminal() const { return m_state == State::Ended || m_state == State::Cancelled || m_state == State::Failed; }
    void resetAfterSequence();

protected:
    virtual void touchesBegan(const TouchList&) { }
    virtual void touchesMoved(const TouchList&) { }
    // By default a recognizer that has not recognized by the time its touches end fails.
    virtual void touchesEnded(const TouchList&);
    virtual void touchesCancelled(const TouchList&);
    virtual void reset() { }

    void setState(State);
    Point startLocationInWindow() const { return m_startLocation; }
    const TouchList& activeTouches() const { return m_touches; }
    Point currentLocationInWindow() const;
    // When the gesture's first touch went down, and when the latest touch delivered to it happened,
    // on the touches' own stamps (not the clock's time at delivery).
    double startTime() const { return m_startTime; }
    double latestTouchTime() const { return m_latestTouchTime; }
    RunLoop::TimerId scheduleTimer(double seconds, std::function<void()>);
    void cancelTimer(RunLoop::TimerId&);

private:
    friend class Window;
    bool shouldBegin();
    bool hasBlockingRequirement() const;
    void requirementDidFail();
    void requirementDidSucceed();
    void performActions();
    void transition(State);
    void noteTouchTimes(const TouchList&);

    View* m_view { nullptr };
    std::vector<std::pair<const void*, Action>> m_actions;
    std::weak_ptr<GestureRecognizerDelegate> m_delegate;
    std::vector<std::weak_ptr<GestureRecognizer>> m_requiredToFail;
    std::vector<std::weak_ptr<GestureRecognizer>> m_dependents;
    TouchList m_touches;
    Point m_startLocation;
    double m_startTime { 0 };
    double m_latestTouchTime { 0 };
    State m_state { State::Possible };
    State m_pendingState { State::Possible };
    bool m_enabled { true };
    bool m_cancelsTouchesInView { true };
    bool m_tracking { false };
};

} // namespace qx
