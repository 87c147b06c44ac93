#pragma once

#include "platform/maps/LocationCoordinate2D.h"

#include <string>

// One end of a route to plan.
struct BMKPlanNode {
    qx::LocationCoordinate2D pt;
    std::string name;
    std::string cityName;
};
