/*
 * Draws a ringed dot sized from its view's width and asks for a redraw when either colour is
 * replaced.
 */
#include "workflow/QXRotundityView.h"

#include "foundation/UIViewHMCurve.h"

using namespace qx;

QXRotundityView::QXRotundityView(const Rect& frame, const Color& lineColor, std::optional<Color> fillColor)
    : View(frame)
    , m_lineColor(lineColor)
    , m_fillColor(std::move(fillColor))
{
    setBackgroundColor(Color::clearColor());
}

void QXRotundityView::setLineColor(const Color& color)
{
    m_lineColor = color;
    setNeedsDisplay();
}

void QXRotundityView::setFillColor(std::optional<Color> color)
{
    m_fillColor = std::move(color);
    setNeedsDisplay();
}

void QXRotundityView::draw(GraphicsContext& context, const Rect&)
{
    Rect box = bounds();
    // A 20-point width gives a radius of 10 - 3 = 7, which leaves room for the 3-point ring inside
    // the view. The height is not considered.
    drawCircleWithCenter(context, box.center(), static_cast<float>(box.width() / 2 - 3), 3, m_lineColor, m_fillColor.value_or(Color::clearColor()));
}
