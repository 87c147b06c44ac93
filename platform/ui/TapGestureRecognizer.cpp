/*
 * Counts taps over several touch sequences: a press records where it landed, a lift adds to
 * m_taps, and reaching m_tapsRequired ends the gesture, while movement, distance or the timer
 * fails it.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

namespace qx {

static double distance(const Point& a, const Point& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

void TapGestureRecognizer::touchesBegan(const TouchList& touches)
{
    cancelTimer(m_timer);
    Point location = touches.front()->locationInWindow();
    if (m_taps > 0 && distance(location, startLocationInWindow()) > allowableDistanceBetweenTaps) {
        setState(State::Failed);
        return;
    }
    m_tapStart = location;
}

void TapGestureRecognizer::touchesMoved(const TouchList& touches)
{
    if (distance(touches.front()->locationInWindow(), m_tapStart) > allowableMovement)
        setState(State::Failed);
}

void TapGestureRecognizer::touchesEnded(const TouchList& touches)
{
    // More touches are tracked than lifted in this event, so the tap is not counted yet.
    if (numberOfTouches() > touches.size())
        return;
    if (static_cast<int>(numberOfTouches()) < m_touchesRequired) {
        setState(State::Failed);
        return;
    }
    if (++m_taps >= m_tapsRequired) {
        setState(State::Ended);
        return;
    }
    // With two taps required, the first lift starts a 0.35 second wait, which the next
    // touchesBegan cancels.
    m_timer = scheduleTimer(maximumTapInterval, [this] {
        m_timer = 0;
        if (state() == State::Possible)
            setState(State::Failed);
    });
}

void TapGestureRecognizer::reset()
{
    cancelTimer(m_timer);
    m_taps = 0;
}

} // namespace qx
