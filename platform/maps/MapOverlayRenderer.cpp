/*
 * Paints one overlay and tests taps against it, projecting its geometry through the MapView passed
 * in on each call. Since no projected points are kept, drawing and hit testing both follow the
 * map's current centre and zoom. A renderer without an overlay draws nothing and contains no
 * point.
 */
#include "platform/maps/MapOverlayRenderer.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/maps/MapOverlay.h"
#include "platform/maps/MapView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qx {

namespace {

    // How close to a line a tap must come to count as a tap on it, in points.
    constexpr double lineTapTolerance = 8;

    double distanceToSegment(const Point& p, const Point& a, const Point& b)
    {
        double dx = b.x - a.x, dy = b.y - a.y;
        double lengthSquared = dx * dx + dy * dy;
        // t is how far along the segment the nearest point lies, held to its ends. With a (0,0), b
        // (10,0) and p (14,3), 1.4 becomes 1 and the distance is 5. Equal ends give t = 0, which
        // avoids dividing by zero.
        double t = lengthSquared > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0) : 0;
        return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
    }

} // namespace

MapOverlayRenderer::MapOverlayRenderer(std::shared_ptr<MapOverlay> overlay)
    : m_overlay(std::move(overlay))
{
}

void MapOverlayRenderer::draw(GraphicsContext& context, const MapView& mapView) const
{
    if (!m_overlay)
        return;
    context.save();
    context.beginPath();
    if (m_overlay->shape() == MapOverlay::Shape::Circle) {
        MapRect rect = m_overlay->boundingMapRect();
        Point topLeft = mapView.pointForMapPoint(rect.origin);
        Point bottomRight = mapView.pointForMapPoint({ rect.maxX(), rect.maxY() });
        context.addEllipseInRect({ topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y });
        if (m_fillColor.alpha > 0) {
            context.setFillColor(m_fillColor);
            context.fillPath();
            // The ellipse is traced again so that the stroke below has a path of its own after the
            // fill.
            context.beginPath();
            context.addEllipseInRect({ topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y });
        }
    } else {
        auto& points = m_overlay->points();
        for (size_t index = 0; index < points.size(); ++index) {
            Point point = mapView.pointForMapPoint(points[index]);
            if (index)
                context.addLineTo(point);
            else
                context.moveTo(point);
        }
        context.setLineJoin(LineJoin::Round);
        context.setLineCap(LineCap::Round);
    }
    if (m_strokeColor.alpha > 0 && m_lineWidth > 0) {
        context.setStrokeColor(m_strokeColor);
        context.setLineWidth(m_lineWidth);
        context.strokePath();
    }
    context.restore();
}

bool MapOverlayRenderer::containsPoint(const Point& point, const MapView& mapView) const
{
    if (!m_overlay)
        return false;
    if (m_overlay->shape() == MapOverlay::Shape::Circle) {
        Point center = mapView.pointForCoordinate(m_overlay->coordinate());
        MapRect rect = m_overlay->boundingMapRect();
        // The radius is in metres, so it is measured on screen as half the projected width of the
        // bounding rectangle.
        double radius = (mapView.pointForMapPoint({ rect.maxX(), rect.center().y }).x - mapView.pointForMapPoint({ rect.minX(), rect.center().y }).x) / 2;
        return std::hypot(point.x - center.x, point.y - center.y) <= radius;
    }
    auto& points = m_overlay->points();
    // A wide line can be tapped over its whole width: at 30 points wide the tolerance is 15, not
    // 8.
    double tolerance = std::max(lineTapTolerance, m_lineWidth / 2);
    for (size_t index = 1; index < points.size(); ++index) {
        if (distanceToSegment(point, mapView.pointForMapPoint(points[index - 1]), mapView.pointForMapPoint(points[index])) <= tolerance)
            return true;
    }
    return false;
}

} // namespace qx
