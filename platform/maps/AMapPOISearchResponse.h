#pragma once

#include "platform/maps/AMapPOI.h"
#include "platform/maps/AMapSearchObject.h"

#include <vector>

class AMapPOISearchResponse : public AMapSearchObject {
public:
    // Every match, over all pages; pois holds the asked page.
    int count { 0 };
    std::vector<AMapPOI> pois;
};
