/*
 * Converts between coordinates and the flat Mercator square, and measures on a sphere. The two
 * point conversions are inverses within the latitude limit, and the rectangle and region helpers
 * are built on them. Distances and bearings are worked out from latitudes and longitudes instead,
 * because the length of a map point changes with latitude. The functions keep no state; angles
 * come in and go out in degrees and are turned to radians inside.
 */
#include "platform/maps/MapGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace qx {

namespace {

    constexpr double radians(double degrees) { return degrees * std::numbers::pi / 180; }
    constexpr double degrees(double radians) { return radians * 180 / std::numbers::pi; }

} // namespace

MapPoint MapGeometry::mapPointForCoordinate(const LocationCoordinate2D& coordinate)
{
    // At a pole the sine would be 1 or -1 and the logarithm below infinite, so latitudes beyond
    // the limit land on the edge of the square.
    double latitude = std::clamp(coordinate.latitude, -maximumLatitude, maximumLatitude);
    double x = (coordinate.longitude + 180) / 360 * worldSize;
    double sine = std::sin(radians(latitude));
    // On the equator the sine is 0 and the logarithm 0, so y is half the world; northern latitudes
    // give a smaller y.
    double y = (0.5 - std::log((1 + sine) / (1 - sine)) / (4 * std::numbers::pi)) * worldSize;
    return { x, y };
}

LocationCoordinate2D MapGeometry::coordinateForMapPoint(const MapPoint& point)
{
    double longitude = point.x / worldSize * 360 - 180;
    // Runs from pi at the northern edge through 0 at the equator to -pi at the southern edge.
    double n = std::numbers::pi * (1 - 2 * point.y / worldSize);
    double latitude = degrees(std::atan(std::sinh(n)));
    return { latitude, longitude };
}

double MapGeometry::metersBetweenCoordinates(const LocationCoordinate2D& a, const LocationCoordinate2D& b)
{
    double dLatitude = radians(b.latitude - a.latitude);
    double dLongitude = radians(b.longitude - a.longitude);
    double h = std::sin(dLatitude / 2) * std::sin(dLatitude / 2)
        + std::cos(radians(a.latitude)) * std::cos(radians(b.latitude)) * std::sin(dLongitude / 2) * std::sin(dLongitude / 2);
    // Rounding can push h a hair past 1 for antipodal points, where asin would give NaN.
    h = std::clamp(h, 0.0, 1.0);
    return 2 * earthRadius * std::asin(std::sqrt(h));
}

double MapGeometry::metersBetweenMapPoints(const MapPoint& a, const MapPoint& b)
{
    return metersBetweenCoordinates(coordinateForMapPoint(a), coordinateForMapPoint(b));
}

double MapGeometry::metersPerMapPointAtLatitude(double latitude)
{
    // About 0.149 metres at the equator and half that at 60 degrees, as the cosine there is 0.5.
    // The clamp keeps the cosine above zero, so callers can divide by the result.
    return std::cos(radians(std::clamp(latitude, -maximumLatitude, maximumLatitude))) * 2 * std::numbers::pi * earthRadius / worldSize;
}

MapRect MapGeometry::boundingMapRect(std::span<const MapPoint> points)
{
    if (points.empty())
        return {};
    // Starting from the first point rather than from zero keeps the origin out of the rectangle.
    double minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
    for (auto& point : points) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    return { { minX, minY }, { maxX - minX, maxY - minY } };
}

MapRect MapGeometry::boundingMapRect(std::span<const LocationCoordinate2D> coordinates)
{
    std::vector<MapPoint> points;
    points.reserve(coordinates.size());
    for (auto& coordinate : coordinates)
        points.push_back(mapPointForCoordinate(coordinate));
    return boundingMapRect(points);
}

MapRect MapGeometry::mapRectForCircle(const LocationCoordinate2D& center, double radiusMeters)
{
    MapPoint middle = mapPointForCoordinate(center);
    // A negative radius counts as zero. The scale at the centre's latitude serves for the whole
    // circle: 100 metres on the equator is about 670 map points.
    double radius = std::max(0.0, radiusMeters) / metersPerMapPointAtLatitude(center.latitude);
    return { { middle.x - radius, middle.y - radius }, { 2 * radius, 2 * radius } };
}

MapRect MapGeometry::mapRectForRegion(const CoordinateRegion& region)
{
    LocationCoordinate2D northWest { region.center.latitude + region.span.latitudeDelta / 2, region.center.longitude - region.span.longitudeDelta / 2 };
    LocationCoordinate2D southEast { region.center.latitude - region.span.latitudeDelta / 2, region.center.longitude + region.span.longitudeDelta / 2 };
    MapPoint a = mapPointForCoordinate(northWest);
    MapPoint b = mapPointForCoordinate(southEast);
    // The north-west corner comes first because y grows southwards; a negative span would turn the
    // size negative, which standardizing undoes.
    return MapRect { a, { b.x - a.x, b.y - a.y } }.standardized();
}

CoordinateRegion MapGeometry::regionForMapRect(const MapRect& rect)
{
    MapRect standard = rect.standardized();
    LocationCoordinate2D northWest = coordinateForMapPoint(standard.origin);
    LocationCoordinate2D southEast = coordinateForMapPoint({ standard.maxX(), standard.maxY() });
    // This is the middle in map points, not the mean of the latitudes: for a rectangle from the
    // equator to 60 degrees north it lies near 35.3, not 30.
    LocationCoordinate2D center = coordinateForMapPoint(standard.center());
    return { center, { northWest.latitude - southEast.latitude, southEast.longitude - northWest.longitude } };
}

LocationCoordinate2D MapGeometry::coordinateAtDistance(const LocationCoordinate2D& start, double meters, double bearingDegrees)
{
    // The distance becomes an angle at the sphere's centre, which the formulas below need.
    double angular = meters / earthRadius;
    double bearing = radians(bearingDegrees);
    double latitude1 = radians(start.latitude);
    double longitude1 = radians(start.longitude);
    double latitude2 = std::asin(std::sin(latitude1) * std::cos(angular) + std::cos(latitude1) * std::sin(angular) * std::cos(bearing));
    double longitude2 = longitude1
        + std::atan2(std::sin(bearing) * std::sin(angular) * std::cos(latitude1), std::cos(angular) - std::sin(latitude1) * std::sin(latitude2));
    // Brings the longitude back to between -180 and 180 after crossing the date line: 190 becomes
    // -170.
    double longitude = std::remainder(degrees(longitude2), 360.0);
    return { degrees(latitude2), longitude };
}

double MapGeometry::bearingBetweenCoordinates(const LocationCoordinate2D& from, const LocationCoordinate2D& to)
{
    double latitude1 = radians(from.latitude);
    double latitude2 = radians(to.latitude);
    double dLongitude = radians(to.longitude - from.longitude);
    double y = std::sin(dLongitude) * std::cos(latitude2);
    double x = std::cos(latitude1) * std::sin(latitude2) - std::sin(latitude1) * std::cos(latitude2) * std::cos(dLongitude);
    double bearing = degrees(std::atan2(y, x));
    // The arctangent gives -180 to 180, so due west comes out as -90 and is returned as 270.
    return bearing < 0 ? bearing + 360 : bearing;
}

} // namespace qx
