/*
 * Holds a number within a range and moves it by one step for a tap on either half. Every change
 * keeps minimum ≤ value ≤ maximum, and only step() sends value-changed.
 */
#include "platform/ui/Stepper.h"

#include "platform/gfx/GraphicsContext.h"

#include <algorithm>

namespace qx {

// Only the frame's origin is used; the size is fixed.
Stepper::Stepper(const Rect& frame)
    : Control(Rect(frame.origin, defaultSize))
{
    setOpaque(false);
}

void Stepper::setValue(double value)
{
    m_value = std::clamp(value, m_minimum, m_maximum);
    setNeedsDisplay();
}

void Stepper::setMinimumValue(double minimum)
{
    m_minimum = minimum;
    // A minimum above the maximum pulls it up, since clamping needs an ordered range: setting 150
    // on 0 to 100 makes both ends, and the value, 150.
    m_maximum = std::max(m_maximum, minimum);
    setValue(m_value);
}

void Stepper::setMaximumValue(double maximum)
{
    m_maximum = maximum;
    m_minimum = std::min(m_minimum, maximum);
    setValue(m_value);
}

void Stepper::step(bool up)
{
    double next = m_value + (up ? m_step : -m_step);
    // From 95 with a step of 10 and a maximum of 100, the value stops at 100, or wraps to the
    // minimum exactly, without carrying the excess.
    if (next > m_maximum)
        next = m_wraps ? m_minimum : m_maximum;
    if (next < m_minimum)
        next = m_wraps ? m_maximum : m_minimum;
    // At a limit without wrapping nothing changes, so no event is sent.
    if (next == m_value)
        return;
    m_value = next;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventValueChanged);
}

void Stepper::endTracking(const Touch* touch)
{
    if (!touch || !isTouchInside())
        return;
    Point p = touch->locationInView(this);
    if (!bounds().contains(p))
        return;
    step(p.x >= bounds().width() / 2);
}

Rect Stepper::paintExtent() const
{
    // The signs keep their size in a control of any size.
    return View::paintExtent().insetBy(-8, -8);
}

void Stepper::draw(GraphicsContext& context, const Rect& rect)
{
    Color tint = tintColor();
    context.setStrokeColor(tint);
    context.setLineWidth(1);
    context.beginPath();
    context.addRoundedRect(rect.insetBy(0.5, 0.5), 4);
    context.strokePath();
    double mid = rect.midX();
    context.fillRect({ mid - 0.5, rect.y(), 1, rect.height() }, tint);
    // A sign fades when its half can no longer change the value.
    Color minus = m_value > m_minimum || m_wraps ? tint : tint.withAlpha(0.3);
    Color plus = m_value < m_maximum || m_wraps ? tint : tint.withAlpha(0.3);
    double cy = rect.midY();
    context.fillRect({ rect.x() + rect.width() / 4 - 7, cy - 0.5, 14, 1 }, minus);
    context.fillRect({ mid + rect.width() / 4 - 7, cy - 0.5, 14, 1 }, plus);
    context.fillRect({ mid + rect.width() / 4 - 0.5, cy - 7, 1, 14 }, plus);
}

} // namespace qx
