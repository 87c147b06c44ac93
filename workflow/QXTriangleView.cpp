/*
 * Works out its three corners from the current bounds at each draw, so the arrow follows the size
 * of the view.
 */
#include "workflow/QXTriangleView.h"

#include "foundation/UIViewHMCurve.h"

using namespace qx;

QXTriangleView::QXTriangleView(const Rect& frame, double lineWidth, const Color& lineColor, const Color& fillColor)
    : View(frame)
    , m_lineWidth(lineWidth)
    , m_lineColor(lineColor)
    , m_fillColor(fillColor)
{
    setBackgroundColor(Color::clearColor());
}

void QXTriangleView::draw(GraphicsContext& context, const Rect&)
{
    double width = bounds().width();
    double height = bounds().height();
    // The base corners lie 0.2 outside both sides: a view 10 wide gets a base from -0.2 to 10.2.
    drawPolygonWithPoints(context, { Point(width / 2, 0), Point(-0.2, height), Point(width + 0.2, height) }, m_lineWidth, m_lineColor, m_fillColor);
}
