/*
 * Draws a progress bar: setProgress clamps the value and asks for a redraw, and draw paints the
 * track first and the filled part over it.
 */
#include "platform/ui/ProgressView.h"

#include "platform/gfx/GraphicsContext.h"

#include <algorithm>

namespace qx {

ProgressView::ProgressView(ProgressViewStyle style)
    : View(Rect(0, 0, 100, 2))
    , m_style(style)
{
    setOpaque(false);
    setUserInteractionEnabled(false);
    if (style == ProgressViewStyle::Bar)
        m_trackTint = Color::clearColor();
}

void ProgressView::setProgress(double progress, bool)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    setNeedsDisplay();
}

void ProgressView::draw(GraphicsContext& context, const Rect& rect)
{
    if (!m_trackTint.isClear())
        context.fillRect(rect, m_trackTint);
    // With a progress of 0.25, a rect 100 wide is filled for 25 points.
    context.fillRect({ rect.x(), rect.y(), rect.width() * m_progress, rect.height() }, progressTintColor());
}

} // namespace qx
