/*
 * Turns the distance between the first two active touches into a scale. touchesBegan stores the
 * starting distance, touchesMoved divides the present distance by it, and touchesEnded ends a
 * running pinch or fails one that never began. A starting distance of 0, as reset leaves it, makes
 * touchesMoved return before it divides.
 */
#include "platform/ui/PinchGestureRecognizer.h"

#include <cmath>

namespace qx {

double PinchGestureRecognizer::distance() const
{
    if (numberOfTouches() < 2)
        return 0;
    auto& touches = activeTouches();
    Point a = touches[0]->locationInWindow();
    Point b = touches[1]->locationInWindow();
    return std::hypot(a.x - b.x, a.y - b.y);
}

void PinchGestureRecognizer::setScale(double scale)
{
    // Later scales count from the present distance.
    double now = distance();
    // Solves now / start = scale for the start: with the fingers 200 points apart, setting 2 makes
    // the start 100, so spreading them to 300 reports 3.
    if (now > 0 && scale > 0)
        m_startDistance = now / scale;
    m_scale = scale;
}

void PinchGestureRecognizer::touchesBegan(const TouchList&)
{
    if (numberOfTouches() == 2)
        m_startDistance = distance();
}

void PinchGestureRecognizer::touchesMoved(const TouchList&)
{
    if (numberOfTouches() < 2 || m_startDistance <= 0)
        return;
    double now = distance();
    if (state() == State::Possible) {
        if (std::abs(now - m_startDistance) < hysteresis)
            return;
        m_scale = now / m_startDistance;
        setState(State::Began);
        return;
    }
    if (state() == State::Began || state() == State::Changed) {
        m_scale = now / m_startDistance;
        setState(State::Changed);
    }
}

void PinchGestureRecognizer::touchesEnded(const TouchList&)
{
    if (state() == State::Began || state() == State::Changed)
        setState(State::Ended);
    else if (state() == State::Possible && numberOfTouches() <= 1)
        setState(State::Failed);
}

void PinchGestureRecognizer::reset()
{
    m_startDistance = 0;
    m_scale = 1;
}

} // namespace qx
