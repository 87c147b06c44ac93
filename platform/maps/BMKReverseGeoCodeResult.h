#pragma once

#include "platform/maps/BMKAddressComponent.h"
#include "platform/maps/BMKPoiInfo.h"

#include <vector>

struct BMKReverseGeoCodeResult {
    std::string address;
    qx::LocationCoordinate2D location;
    BMKAddressComponent addressDetail;
    // The places near the position, nearest first.
    std::vector<BMKPoiInfo> poiList;
};
