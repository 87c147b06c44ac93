#pragma once

#include "platform/maps/MapGeometry.h"

#include <vector>

namespace qx {

// An area or a line drawn on a MapView under the annotations: a circle of a radius in metres
// around a centre, or a line through map points. Each kit's overlay kinds derive from it and
// choose the shape; a MapOverlayRenderer draws it.
class MapOverlay {
public:
    enum class Shape {
        Circle,
        Polyline,
    };

    virtual ~MapOverlay() = default;

    Shape shape() const { return m_shape; }
    // The circle's centre, or the middle of the line's bounding rectangle.
    LocationCoordinate2D coordinate() const;
    double radius() const { return m_radius; }
    const std::vector<MapPoint>& points() const { return m_points; }
    MapRect boundingMapRect() const;

protected:
    explicit MapOverlay(Shape shape)
        : m_shape(shape)
    {
    }
    void setCircle(const LocationCoordinate2D& center, double radiusMeters)
    {
        m_center = center;
        m_radius = radiusMeters;
    }
    void setPoints(std::vector<MapPoint> points) { m_points = std::move(points); }

private:
    Shape m_shape;
    LocationCoordinate2D m_center;
    double m_radius { 0 };
    std::vector<MapPoint> m_points;
};

} // namespace qx
