#pragma once

#include "platform/maps/LocationCoordinate2D.h"

#include <string>
#include <vector>

namespace qx {

// A driving route between two positions, standing in for the vendors' route planning: no road data
// is at hand, so the route is the straight line, sampled about every 100 m, driven at an even
// 30 km/h. It has one step, from the start towards the end.
struct DrivingRoute {
    static constexpr double sampleSpacing = 100;
    static constexpr double speedMetersPerSecond = 30000.0 / 3600.0;

    std::vector<LocationCoordinate2D> points;
    double distance { 0 };
    double duration { 0 };
    // Degrees from north, clockwise, of the way from start to end.
    double bearing { 0 };
    std::string instruction;

    static DrivingRoute plan(const LocationCoordinate2D& from, const LocationCoordinate2D& to);
};

} // namespace qx
