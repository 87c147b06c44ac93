/*
 * Carries one address match: its texts and its position in GCJ-02.
 */
#pragma once

#include "platform/maps/AMapGeoPoint.h"

#include <string>

struct AMapGeocode {
    std::string formattedAddress;
    std::string province;
    std::string city;
    std::string district;
    std::string township;
    AMapGeoPoint location;
};
