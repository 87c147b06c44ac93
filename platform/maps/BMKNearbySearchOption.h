#pragma once

#include "platform/maps/LocationCoordinate2D.h"

#include <string>

struct BMKNearbySearchOption {
    qx::LocationCoordinate2D location;
    // Metres.
    int radius { 0 };
    // 0 by relevance, 1 by distance (nearest first).
    int sortType { 0 };
    int pageIndex { 0 };
    int pageCapacity { 10 };
    std::string keyword;
};
