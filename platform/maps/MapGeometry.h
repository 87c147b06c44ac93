#pragma once

#include "platform/maps/LocationCoordinate2D.h"

#include <cstddef>
#include <span>

namespace qx {

// Flat map coordinates on the Web Mercator projection. The whole world is a square of
// MapGeometry::worldSize map points; x grows eastwards from 180° W and y grows southwards from the
// northern edge, so a map point maps to a screen point by a plain scale and offset.
struct MapPoint {
    double x { 0 };
    double y { 0 };
    constexpr bool operator==(const MapPoint&) const = default;
};

struct MapSize {
    double width { 0 };
    double height { 0 };
    constexpr bool operator==(const MapSize&) const = default;
};

// A rectangle of map points. A negative size extends the other way, as with screen rectangles;
// standardized() gives the same area with a non-negative size.
struct MapRect {
    MapPoint origin;
    MapSize size;
    constexpr bool operator==(const MapRect&) const = default;

    double minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
    double maxX() const { return size.width < 0 ? origin.x : origin.x + size.width; }
    double minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }
    double maxY() const { return size.height < 0 ? origin.y : origin.y + size.height; }
    MapPoint center() const { return { (minX() + maxX()) / 2, (minY() + maxY()) / 2 }; }
    MapRect standardized() const { return { { minX(), minY() }, { maxX() - minX(), maxY() - minY() } }; }
    bool isEmpty() const { return size.width == 0 || size.height == 0; }
    bool contains(const MapPoint& point) const { return point.x >= minX() && point.x <= maxX() && point.y >= minY() && point.y <= maxY(); }
    bool intersects(const MapRect& other) const
    {
        return minX() <= other.maxX() && other.minX() <= maxX() && minY() <= other.maxY() && other.minY() <= maxY();
    }
    MapRect insetBy(double dx, double dy) const
    {
        MapRect rect = standardized();
        return { { rect.origin.x + dx, rect.origin.y + dy }, { rect.size.width - 2 * dx, rect.size.height - 2 * dy } };
    }
};

// Spherical geometry shared by both map kits.
class MapGeometry {
public:
    // 2^28 map points across the world: at zoom level 20 one map point is one screen point.
    static constexpr double worldSize = 268435456.0;
    // The equatorial radius, in metres, that both kits measure distances with.
    static constexpr double earthRadius = 6378137.0;
    // Web Mercator stops short of the poles.
    static constexpr double maximumLatitude = 85.05112878;

    static MapPoint mapPointForCoordinate(const LocationCoordinate2D&);
    static LocationCoordinate2D coordinateForMapPoint(const MapPoint&);

    // Great-circle distance (haversine) in metres.
    static double metersBetweenCoordinates(const LocationCoordinate2D&, const LocationCoordinate2D&);
    static double metersBetweenMapPoints(const MapPoint&, const MapPoint&);
    // How many metres one map point spans at the latitude of the point.
    static double metersPerMapPointAtLatitude(double latitude);

    // The smallest rectangle holding every point; the zero rectangle for no points.
    static MapRect boundingMapRect(std::span<const MapPoint>);
    static MapRect boundingMapRect(std::span<const LocationCoordinate2D>);
    // The map rectangle of a circle of the radius around the centre.
    static MapRect mapRectForCircle(const LocationCoordinate2D& center, double radiusMeters);
    static MapRect mapRectForRegion(const CoordinateRegion&);
    static CoordinateRegion regionForMapRect(const MapRect&);

    // The coordinate reached from the start after the distance on the bearing (degrees from north,
    // clockwise), and the bearing from one coordinate to another.
    static LocationCoordinate2D coordinateAtDistance(const LocationCoordinate2D& start, double meters, double bearingDegrees);
    static double bearingBetweenCoordinates(const LocationCoordinate2D& from, const LocationCoordinate2D& to);
};

} // namespace qx
