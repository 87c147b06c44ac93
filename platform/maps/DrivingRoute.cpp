/*
 * Computes a straight-line route: length and bearing from MapGeometry, the duration from the even
 * speed, and the points by linear interpolation in degrees.
 */
#include "platform/maps/DrivingRoute.h"

#include "platform/maps/MapGeometry.h"

#include <algorithm>
#include <cmath>

namespace qx {

DrivingRoute DrivingRoute::plan(const LocationCoordinate2D& from, const LocationCoordinate2D& to)
{
    DrivingRoute route;
    route.distance = MapGeometry::metersBetweenCoordinates(from, to);
    route.duration = route.distance / speedMetersPerSecond;
    route.bearing = MapGeometry::bearingBetweenCoordinates(from, to);
    // Enough samples that the line bends with the Earth, but never an unbounded number.
    int segments = std::clamp(static_cast<int>(std::ceil(route.distance / sampleSpacing)), 1, 500);
    // Both ends are included, so there is one point more than segments: 1234 m gives 13 segments
    // and 14 points. Identical ends still give one segment, which keeps the division valid and
    // yields two equal points. From 50 km on, the spacing grows instead of the count.
    for (int index = 0; index <= segments; ++index) {
        double fraction = static_cast<double>(index) / segments;
        route.points.push_back({ from.latitude + (to.latitude - from.latitude) * fraction, from.longitude + (to.longitude - from.longitude) * fraction });
    }
    route.instruction = "从起点出发，行驶" + std::to_string(static_cast<long long>(std::lround(route.distance))) + "米，到达终点";
    return route;
}

} // namespace qx
