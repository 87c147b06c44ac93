#pragma once

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Path.h"

#include <vector>

namespace qx {
class GraphicsContext;
}

// Shapes for views that draw themselves, drawn into the context that the view's draw() receives.
// Each sets the context's line width and stroke colour (and fill colour where there is one) and
// leaves them set afterwards, as the drawing code that calls them expects. Angles are in radians;
// clockwise is as it looks on the screen.

void drawRectangleWithRect(qx::GraphicsContext&, const qx::Rect&, double lineWidth, const qx::Color& lineColor, const qx::Color& fillColor);
void drawRectangleWithRect(qx::GraphicsContext&, const qx::Rect&, float radius, double lineWidth, const qx::Color& lineColor,
    const qx::Color& fillColor);
// Filled as a closed shape and stroked as an open line through the points in order.
void drawPolygonWithPoints(qx::GraphicsContext&, const std::vector<qx::Point>&, double lineWidth, const qx::Color& lineColor,
    const qx::Color& fillColor);
void drawCircleWithCenter(qx::GraphicsContext&, qx::Point center, float radius, double lineWidth, const qx::Color& lineColor,
    const qx::Color& fillColor);
void drawCurveFrom(qx::GraphicsContext&, qx::Point from, qx::Point to, qx::Point controlPoint1, qx::Point controlPoint2, double lineWidth,
    const qx::Color& lineColor);
void drawArcFromCenter(qx::GraphicsContext&, qx::Point center, float radius, float startAngle, float endAngle, bool clockwise,
    double lineWidth, const qx::Color& lineColor);
// The arc with the two radii to its ends, filled and stroked.
void drawSectorFromCenter(qx::GraphicsContext&, qx::Point center, float radius, float startAngle, float endAngle, bool clockwise,
    double lineWidth, const qx::Color& lineColor, const qx::Color& fillColor);
void drawLineFrom(qx::GraphicsContext&, qx::Point from, qx::Point to, double lineWidth, const qx::Color& lineColor);
void drawLinesWithPoints(qx::GraphicsContext&, const std::vector<qx::Point>&, double lineWidth, const qx::Color& lineColor);

// The outline of the rectangle, its corners rounded by tangent arcs of the radius; a radius of 0
// or less gives the four corners.
qx::Path pathwithFrame(const qx::Rect&, float withRadius);
