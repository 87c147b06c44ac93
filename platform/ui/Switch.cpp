/*
 * Draws the track and knob as vector shapes and flips the state when a touch ends inside. Both
 * ways of changing m_on request a redraw, but only the touch sends an action, so code calling
 * setOn() gets no event back.
 */
#include "platform/ui/Switch.h"

#include "platform/gfx/GraphicsContext.h"

namespace qx {

Switch::Switch(const Rect& frame)
    : Control(Rect(frame.origin, defaultSize))
{
    setOpaque(false);
}

void Switch::setOn(bool on, bool)
{
    m_on = on;
    setNeedsDisplay();
}

void Switch::endTracking(const Touch* touch)
{
    // A null touch or a release outside leaves the state as it was and sends nothing.
    if (!touch || !isTouchInside())
        return;
    m_on = !m_on;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventValueChanged);
}

Rect Switch::paintExtent() const
{
    // The track has its own size whatever the bounds, and the knob casts a shadow.
    Rect b = bounds();
    return View::paintExtent().united(Rect(b.origin, defaultSize).insetBy(-8, -8));
}

void Switch::draw(GraphicsContext& context, const Rect& rect)
{
    Rect track { rect.x(), rect.y(), defaultSize.width, defaultSize.height };
    double radius = track.height() / 2;
    context.beginPath();
    context.addRoundedRect(track, radius);
    if (m_on) {
        context.setFillColor(isEnabled() ? m_onTintColor : m_onTintColor.withAlpha(0.5));
        context.fillPath();
    } else {
        context.setFillColor(Color::whiteColor());
        context.setStrokeColor(Color::fromWhite(0.9));
        context.setLineWidth(1.5);
        context.fillAndStrokePath();
    }
    double thumb = track.height() - 4;
    // The thumb is 31 - 4 = 27 points wide, so the knob sits at x + 2 when off and at x + 51 - 2 -
    // 27 = x + 22 when on.
    Rect knob { m_on ? track.maxX() - 2 - thumb : track.x() + 2, track.y() + 2, thumb, thumb };
    context.save();
    context.setShadow({ 0, 2 }, 3, Color::fromWhite(0, 0.25));
    context.setFillColor(m_thumbTintColor);
    context.fillEllipse(knob);
    context.restore();
}

} // namespace qx
