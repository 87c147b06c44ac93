/*
 * Draws a wheel of twelve fading spokes whose lit spoke is worked out from the clock at each
 * drawing, so no step counter is kept. Starting and stopping change just the animating flag and
 * the hidden state. The style picks both the colour and the natural size.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/runtime/Clock.h"

#include <cmath>
#include <numbers>

namespace qx {

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : m_style(style)
    , m_color(style == ActivityIndicatorViewStyle::Gray ? Color::grayColor() : Color::whiteColor())
{
    setOpaque(false);
    setUserInteractionEnabled(false);
    Size size = sizeThatFits({});
    setFrame({ 0, 0, size.width, size.height });
    // Matches the initial state: not animating, and hidden when stopped.
    setHidden(true);
}

void ActivityIndicatorView::setStyle(ActivityIndicatorViewStyle style)
{
    m_style = style;
    // Replaces a colour given through setColor.
    m_color = style == ActivityIndicatorViewStyle::Gray ? Color::grayColor() : Color::whiteColor();
    setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    // While the wheel animates it stays shown, and the new setting takes effect in stopAnimating.
    if (!m_animating)
        setHidden(hides);
}

void ActivityIndicatorView::startAnimating()
{
    m_animating = true;
    setHidden(false);
}

void ActivityIndicatorView::stopAnimating()
{
    m_animating = false;
    if (m_hidesWhenStopped)
        setHidden(true);
}

Size ActivityIndicatorView::sizeThatFits(const Size&) const
{
    return m_style == ActivityIndicatorViewStyle::WhiteLarge ? Size(37, 37) : Size(20, 20);
}

void ActivityIndicatorView::draw(GraphicsContext& context, const Rect& rect)
{
    double radius = std::min(rect.width(), rect.height()) / 2;
    int lit = m_animating ? static_cast<int>(std::floor(Clock::current().now() * 12)) % 12 : 0;
    context.setLineCap(LineCap::Round);
    context.setLineWidth(radius / 4.5);
    for (int i = 0; i < 12; ++i) {
        double angle = i * std::numbers::pi / 6 - std::numbers::pi / 2;
        // Steps since this spoke was lit, 0 to 11. Adding 12 keeps the remainder from going
        // negative: with lit 2 and i 5 it is 9, drawn at 1 - 9/14, about 0.36 of the colour's
        // alpha.
        int age = (lit - i + 12) % 12;
        context.setStrokeColor(m_color.withAlpha(m_color.alpha * (1.0 - age / 14.0)));
        context.beginPath();
        context.moveTo({ rect.midX() + std::cos(angle) * radius * 0.5, rect.midY() + std::sin(angle) * radius * 0.5 });
        context.addLineTo({ rect.midX() + std::cos(angle) * radius * 0.9, rect.midY() + std::sin(angle) * radius * 0.9 });
        context.strokePath();
    }
}

} // namespace qx
