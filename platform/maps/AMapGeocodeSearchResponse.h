/*
 * Carries the matches for an address; count equals the list's size.
 */
#pragma once

#include "platform/maps/AMapGeocode.h"
#include "platform/maps/AMapSearchObject.h"

#include <vector>

class AMapGeocodeSearchResponse : public AMapSearchObject {
public:
    int count { 0 };
    std::vector<AMapGeocode> geocodes;
};
