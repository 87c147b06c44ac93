/*
 * Lets a timer race the finger: if it fires while the state is still Possible the press begins,
 * whereas a move too far or an early lift fails it, and once begun, moves of any length only
 * report Changed.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

#include <cmath>

namespace qx {

void LongPressGestureRecognizer::touchesBegan(const TouchList&)
{
    // Another finger landing while the timer runs does not restart the wait.
    if (m_timer)
        return;
    m_timer = scheduleTimer(m_minimumPressDuration, [this] {
        m_timer = 0;
        if (state() == State::Possible)
            setState(State::Began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const TouchList&)
{
    if (state() == State::Possible) {
        Point start = startLocationInWindow();
        Point now = currentLocationInWindow();
        // Straight-line distance from the start: 6 across and 8 down makes 10, still within the
        // default.
        if (std::hypot(now.x - start.x, now.y - start.y) > m_allowableMovement) {
            cancelTimer(m_timer);
            setState(State::Failed);
        }
        return;
    }
    if (state() == State::Began || state() == State::Changed)
        setState(State::Changed);
}

void LongPressGestureRecognizer::touchesEnded(const TouchList&)
{
    cancelTimer(m_timer);
    if (state() == State::Began || state() == State::Changed)
        setState(State::Ended);
    else if (state() == State::Possible)
        setState(State::Failed);
}

void LongPressGestureRecognizer::touchesCancelled(const TouchList& touches)
{
    cancelTimer(m_timer);
    GestureRecognizer::touchesCancelled(touches);
}

void LongPressGestureRecognizer::reset()
{
    cancelTimer(m_timer);
}

} // namespace qx
