/*
 * Both factories end in the same place: coordinates are projected to map points one by one and
 * handed to the point factory, which stores them in the overlay's shared point list.
 */
#pragma once

#include "platform/maps/MAGeometry.h"
#include "platform/maps/MAOverlay.h"

#include <cstddef>
#include <memory>

// A line through points of the AMap map.
class MAPolyline : public MAOverlay {
public:
    // polylineWithPoints:count:
    static std::shared_ptr<MAPolyline> polylineWithPoints(const MAMapPoint* points, size_t count)
    {
        auto polyline = std::shared_ptr<MAPolyline>(new MAPolyline);
        // A null array leaves the line with no points, whatever the count says.
        if (points)
            polyline->setPoints(std::vector<qx::MapPoint>(points, points + count));
        return polyline;
    }
    // polylineWithCoordinates:count:
    static std::shared_ptr<MAPolyline> polylineWithCoordinates(const qx::LocationCoordinate2D* coordinates, size_t count)
    {
        std::vector<qx::MapPoint> points;
        for (size_t index = 0; coordinates && index < count; ++index)
            points.push_back(MAMapPointForCoordinate(coordinates[index]));
        // With no coordinates the vector is empty and the count is 0, so the line has no points.
        return polylineWithPoints(points.data(), points.size());
    }
    size_t pointCount() const { return points().size(); }

private:
    MAPolyline()
        : MAOverlay(Shape::Polyline)
    {
    }
};
