/*
 * The answer to a driving route search, holding zero or more routes.
 */
#pragma once

#include "platform/maps/BMKDrivingRouteLine.h"

#include <vector>

struct BMKDrivingRouteResult {
    std::vector<BMKDrivingRouteLine> routes;
};
