#pragma once

#include "platform/maps/AMapGeoPoint.h"
#include "platform/maps/AMapSearchObject.h"

#include <string>

class AMapPOIAroundSearchRequest : public AMapSearchObject {
public:
    AMapGeoPoint location;
    int radius { 3000 };
    // Places a page, and the page wanted (counted from 1).
    int offset { 20 };
    int page { 1 };
    // Kinds of place, "|"-separated.
    std::string types;
    // 0 nearest first.
    int sortrule { 0 };
    bool requireExtension { false };
    std::string keywords;
};
