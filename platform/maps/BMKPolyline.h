/*
 * Declares the polyline overlay, whose points live in the base class and are filled in by the two
 * factories.
 */
#pragma once

#include "platform/maps/BMKGeometry.h"
#include "platform/maps/BMKOverlay.h"

#include <cstddef>
#include <memory>

// A line through points of the Baidu map.
class BMKPolyline : public BMKOverlay {
public:
    // polylineWithPoints:count:
    static std::shared_ptr<BMKPolyline> polylineWithPoints(const BMKMapPoint* points, size_t count);
    // polylineWithCoordinates:count:
    static std::shared_ptr<BMKPolyline> polylineWithCoordinates(const qx::LocationCoordinate2D* coordinates, size_t count);
    size_t pointCount() const { return points().size(); }

private:
    // Private so that each polyline starts out owned by a shared_ptr from a factory.
    BMKPolyline()
        : BMKOverlay(Shape::Polyline)
    {
    }
};
