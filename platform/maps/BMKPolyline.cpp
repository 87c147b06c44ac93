/*
 * Builds polylines from map points or from coordinates, the latter by projecting each one first.
 */
#include "platform/maps/BMKPolyline.h"

std::shared_ptr<BMKPolyline> BMKPolyline::polylineWithPoints(const BMKMapPoint* points, size_t count)
{
    // The constructor is private, so std::make_shared could not reach it.
    auto polyline = std::shared_ptr<BMKPolyline>(new BMKPolyline);
    // A null array gives a polyline without points, whatever the count.
    if (points)
        polyline->setPoints(std::vector<qx::MapPoint>(points, points + count));
    return polyline;
}

std::shared_ptr<BMKPolyline> BMKPolyline::polylineWithCoordinates(const qx::LocationCoordinate2D* coordinates, size_t count)
{
    std::vector<qx::MapPoint> points;
    for (size_t index = 0; coordinates && index < count; ++index)
        points.push_back(BMKMapPointForCoordinate(coordinates[index]));
    return polylineWithPoints(points.data(), points.size());
}
