#pragma once

#include "platform/maps/BMKGeometry.h"
#include "platform/maps/BMKRouteNode.h"

#include <vector>

// One step of a driving route. The field names are the kit's, "entrace" included.
struct BMKDrivingStep {
    BMKRouteNode entrace;
    std::string entraceInstruction;
    BMKRouteNode exit;
    std::string exitInstruction;
    std::string instruction;
    // The heading at the entrance in twelfths of a circle (0 north, 3 east), clockwise.
    int direction { 0 };
    int distance { 0 };
    int pointsCount { 0 };
    std::vector<BMKMapPoint> points;
};
