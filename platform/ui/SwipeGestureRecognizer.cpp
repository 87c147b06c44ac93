/*
 * Judges a stroke by the line from its start to the current point in window coordinates, on each
 * move and once more at the lift, until it reaches a final state.
 */
#include "platform/ui/SwipeGestureRecognizer.h"

#include <cmath>

namespace qx {

void SwipeGestureRecognizer::touchesMoved(const TouchList&)
{
    evaluate(false);
}

void SwipeGestureRecognizer::touchesEnded(const TouchList&)
{
    evaluate(true);
}

void SwipeGestureRecognizer::evaluate(bool final)
{
    if (state() != State::Possible)
        return;
    if (latestTouchTime() - startTime() > maximumDuration) {
        setState(State::Failed);
        return;
    }
    Point start = startLocationInWindow();
    Point now = currentLocationInWindow();
    double dx = now.x - start.x;
    double dy = now.y - start.y;
    bool horizontal = std::abs(dx) >= std::abs(dy);
    unsigned direction = horizontal ? (dx > 0 ? Right : Left) : (dy > 0 ? Down : Up);
    double along = horizontal ? std::abs(dx) : std::abs(dy);
    double across = horizontal ? std::abs(dy) : std::abs(dx);
    // With dx 60 and dy 20 the stroke counts, as 20 <= 30; with dy 40 it stays undecided until a
    // later move, the lift or the time limit.
    if (along >= minimumDistance && across <= along / 2) {
        if (m_direction & direction)
            setState(State::Ended);
        else
            setState(State::Failed);
        return;
    }
    if (final)
        setState(State::Failed);
}

} // namespace qx
