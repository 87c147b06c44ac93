/*
 * Draws basic shapes into a graphics context. Each drawing function first sets the line width and
 * colours, then starts a fresh path, adds its geometry and fills or strokes it. Rectangles share
 * the outline builder, while lines and polygons share the open-line builder. Since the context is
 * not saved or restored, the settings of one call remain until something changes them.
 */
#include "foundation/UIViewHMCurve.h"

#include "platform/gfx/GraphicsContext.h"

#include <numbers>

namespace {

// For shapes that are only stroked; the context's fill colour stays as it was.
void setUp(qx::GraphicsContext& context, double lineWidth, const qx::Color& lineColor)
{
    context.setLineWidth(lineWidth);
    context.setStrokeColor(lineColor);
}

void setUp(qx::GraphicsContext& context, double lineWidth, const qx::Color& lineColor, const qx::Color& fillColor)
{
    setUp(context, lineWidth, lineColor);
    context.setFillColor(fillColor);
}

void fillAndStroke(qx::GraphicsContext& context, const qx::Path& path)
{
    // Starting a new path keeps segments added earlier to the context out of this shape.
    context.beginPath();
    context.addPath(path);
    context.fillAndStrokePath();
}

qx::Path openLine(const std::vector<qx::Point>& points)
{
    qx::Path path;
    // No points give an empty path, which also keeps front() from being called on an empty vector.
    // A single point gives a move without a segment.
    if (points.empty())
        return path;
    path.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        path.addLineTo(points[i]);
    return path;
}

} // namespace

qx::Path pathwithFrame(const qx::Rect& frame, float withRadius)
{
    double x = frame.x();
    double y = frame.y();
    double w = frame.size.width;
    double h = frame.size.height;
    double r = withRadius;
    qx::Path path;
    // Square corners are built without arcs; a negative radius would otherwise push the starting
    // point outside the rectangle.
    if (r <= 0) {
        path.moveTo({ x, y });
        path.addLineTo({ x + w, y });
        path.addLineTo({ x + w, y + h });
        path.addLineTo({ x, y + h });
        path.closeSubpath();
        return path;
    }
    // The outline starts after the top-left corner and goes round by way of the top-right. For a
    // 100 by 50 frame at 0, 0 with radius 10, it starts at (10, 0), runs to (90, 0) and curves
    // round the corner (100, 0) to (100, 10). The straight edges keep their direction as long as
    // the radius is at most half the shorter side.
    path.moveTo({ x + r, y });
    path.addLineTo({ x + w - r, y });
    path.addArcToPoint({ x + w, y }, { x + w, y + r }, r);
    path.addLineTo({ x + w, y + h - r });
    path.addArcToPoint({ x + w, y + h }, { x + w - r, y + h }, r);
    path.addLineTo({ x + r, y + h });
    path.addArcToPoint({ x, y + h }, { x, y + h - r }, r);
    path.addLineTo({ x, y + r });
    path.addArcToPoint({ x, y }, { x + r, y }, r);
    path.closeSubpath();
    return path;
}

void drawRectangleWithRect(qx::GraphicsContext& context, const qx::Rect& rect, double lineWidth, const qx::Color& lineColor,
    const qx::Color& fillColor)
{
    // The zero radius leads pathwithFrame into its square-corner branch.
    drawRectangleWithRect(context, rect, 0.0f, lineWidth, lineColor, fillColor);
}

void drawRectangleWithRect(qx::GraphicsContext& context, const qx::Rect& rect, float radius, double lineWidth, const qx::Color& lineColor,
    const qx::Color& fillColor)
{
    setUp(context, lineWidth, lineColor, fillColor);
    fillAndStroke(context, pathwithFrame(rect, radius));
}

void drawPolygonWithPoints(qx::GraphicsContext& context, const std::vector<qx::Point>& points, double lineWidth,
    const qx::Color& lineColor, const qx::Color& fillColor)
{
    setUp(context, lineWidth, lineColor, fillColor);
    qx::Path path = openLine(points);
    // Filling closes the shape by itself; the outline stays open, without a closing segment.
    context.beginPath();
    // The same path is added once for each pass, because beginPath before the stroke starts from
    // nothing again.
    context.addPath(path);
    context.fillPath();
    context.beginPath();
    context.addPath(path);
    context.strokePath();
}

void drawCircleWithCenter(qx::GraphicsContext& context, qx::Point center, float radius, double lineWidth, const qx::Color& lineColor,
    const qx::Color& fillColor)
{
    setUp(context, lineWidth, lineColor, fillColor);
    // Minus a quarter turn in radians, the topmost point with y growing downwards. The arc runs
    // from there through a full turn, to about 4.712, and so ends where it began.
    const double top = -1.5707963;
    context.beginPath();
    context.addArc(center, radius, top, top + 2 * std::numbers::pi, true);
    context.closePath();
    context.fillAndStrokePath();
}

void drawCurveFrom(qx::GraphicsContext& context, qx::Point from, qx::Point to, qx::Point controlPoint1, qx::Point controlPoint2,
    double lineWidth, const qx::Color& lineColor)
{
    setUp(context, lineWidth, lineColor);
    context.beginPath();
    context.moveTo(from);
    context.addCurveTo(controlPoint1, controlPoint2, to);
    context.strokePath();
}

void drawArcFromCenter(qx::GraphicsContext& context, qx::Point center, float radius, float startAngle, float endAngle, bool clockwise,
    double lineWidth, const qx::Color& lineColor)
{
    setUp(context, lineWidth, lineColor);
    context.beginPath();
    // No centre point is added and the path is not closed, so just the curve itself is stroked.
    context.addArc(center, radius, startAngle, endAngle, clockwise);
    context.strokePath();
}

void drawSectorFromCenter(qx::GraphicsContext& context, qx::Point center, float radius, float startAngle, float endAngle,
    bool clockwise, double lineWidth, const qx::Color& lineColor, const qx::Color& fillColor)
{
    setUp(context, lineWidth, lineColor, fillColor);
    context.beginPath();
    // Starting at the centre makes the arc join on with the first radius; closing the path then
    // draws the second one back to the centre.
    context.moveTo(center);
    context.addArc(center, radius, startAngle, endAngle, clockwise);
    context.closePath();
    context.fillAndStrokePath();
}

void drawLineFrom(qx::GraphicsContext& context, qx::Point from, qx::Point to, double lineWidth, const qx::Color& lineColor)
{
    drawLinesWithPoints(context, { from, to }, lineWidth, lineColor);
}

void drawLinesWithPoints(qx::GraphicsContext& context, const std::vector<qx::Point>& points, double lineWidth, const qx::Color& lineColor)
{
    setUp(context, lineWidth, lineColor);
    context.beginPath();
    // The points are joined in order and the last is not linked to the first; an empty list
    // strokes nothing.
    context.addPath(openLine(points));
    context.strokePath();
}
