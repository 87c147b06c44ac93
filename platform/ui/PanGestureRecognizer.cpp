/*
 * Turns a finger's window positions into a drag with a translation and a velocity. Touches that
 * begin, move or end add a timed sample, and the first move that reaches the threshold takes the
 * state from Possible to Began; a touch that lifts before that fails. Translation is measured from
 * m_origin and velocity from the oldest kept sample to the newest, both in the window, and they
 * are converted to a view's coordinates only when asked for.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include "platform/ui/View.h"

#include <cmath>

namespace qx {

void PanGestureRecognizer::touchesBegan(const TouchList&)
{
    m_samples.clear();
    addSample();
}

void PanGestureRecognizer::touchesMoved(const TouchList&)
{
    addSample();
    Point now = currentLocationInWindow();
    if (state() == State::Possible) {
        Point start = startLocationInWindow();
        // A move of 6 across and 8 down is exactly 10 and already begins the pan.
        if (std::hypot(now.x - start.x, now.y - start.y) < hysteresis)
            return;
        // The translation counts from the point of recognition, so content does not jump by the
        // threshold when it starts to follow the finger.
        m_origin = now;
        setState(State::Began);
        return;
    }
    if (state() == State::Began || state() == State::Changed)
        setState(State::Changed);
}

void PanGestureRecognizer::touchesEnded(const TouchList&)
{
    addSample();
    if (state() == State::Began || state() == State::Changed)
        setState(State::Ended);
    else if (state() == State::Possible)
        setState(State::Failed);
}

void PanGestureRecognizer::reset()
{
    m_samples.clear();
    m_origin = {};
}

void PanGestureRecognizer::addSample()
{
    double time = latestTouchTime();
    m_samples.emplace_back(time, currentLocationInWindow());
    // Two samples stay however old they are, so a finger that moves rarely still yields a
    // velocity.
    while (m_samples.size() > 2 && time - m_samples.front().first > 0.1)
        m_samples.pop_front();
}

Point PanGestureRecognizer::vectorInView(const Point& vector, const View* view) const
{
    if (!view)
        return vector;
    // Converting the zero point too and subtracting it removes the view's own offset, which a
    // direction must not pick up.
    Point a = view->convertPointFrom({ 0, 0 }, nullptr);
    Point b = view->convertPointFrom(vector, nullptr);
    return { b.x - a.x, b.y - a.y };
}

Point PanGestureRecognizer::vectorInWindow(const Point& vector, const View* view) const
{
    if (!view)
        return vector;
    Point a = view->convertPointTo({ 0, 0 }, nullptr);
    Point b = view->convertPointTo(vector, nullptr);
    return { b.x - a.x, b.y - a.y };
}

Point PanGestureRecognizer::translationInView(const View* view) const
{
    if (state() == State::Possible || state() == State::Failed)
        return {};
    Point now = currentLocationInWindow();
    return vectorInView({ now.x - m_origin.x, now.y - m_origin.y }, view);
}

void PanGestureRecognizer::setTranslation(const Point& translation, const View* view)
{
    Point inWindow = vectorInWindow(translation, view);
    Point now = currentLocationInWindow();
    // Moves the origin so that translationInView gives this value now: with the finger at x 100, a
    // translation of 30 puts it at 70.
    m_origin = { now.x - inWindow.x, now.y - inWindow.y };
}

Point PanGestureRecognizer::velocityInView(const View* view) const
{
    if (m_samples.size() < 2)
        return {};
    auto& first = m_samples.front();
    auto& last = m_samples.back();
    double dt = last.first - first.first;
    // Samples that share one time stamp would divide by zero.
    if (dt <= 0)
        return {};
    return vectorInView({ (last.second.x - first.second.x) / dt, (last.second.y - first.second.y) / dt }, view);
}

} // namespace qx

namespace qx {

Point PanGestureRecognizer::movementInWindow() const
{
    Point now = currentLocationInWindow();
    Point start = startLocationInWindow();
    return { now.x - start.x, now.y - start.y };
}

} // namespace qx
