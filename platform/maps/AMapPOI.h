#pragma once

#include "platform/maps/AMapGeoPoint.h"

#include <string>

// A place the AMap search kit returns, in the kit's datum.
struct AMapPOI {
    std::string uid;
    std::string name;
    std::string type;
    AMapGeoPoint location;
    std::string address;
    std::string province;
    std::string city;
    std::string district;
    // Metres from the position searched around.
    int distance { 0 };
};
