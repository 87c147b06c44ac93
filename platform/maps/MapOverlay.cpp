/*
 * Derives an overlay's coordinate and bounding rectangle from its shape: a circle uses its centre
 * and radius, a line its map points.
 */
#include "platform/maps/MapOverlay.h"

namespace qx {

LocationCoordinate2D MapOverlay::coordinate() const
{
    if (m_shape == Shape::Circle)
        return m_center;
    return MapGeometry::coordinateForMapPoint(boundingMapRect().center());
}

MapRect MapOverlay::boundingMapRect() const
{
    if (m_shape == Shape::Circle)
        return MapGeometry::mapRectForCircle(m_center, m_radius);
    return MapGeometry::boundingMapRect(m_points);
}

} // namespace qx
