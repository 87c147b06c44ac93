/*
 * Joins the address found at a position with the places around it.
 */
#pragma once

#include "platform/maps/AMapAddressComponent.h"
#include "platform/maps/AMapPOI.h"

#include <vector>

struct AMapReGeocode {
    std::string formattedAddress;
    AMapAddressComponent addressComponent;
    std::vector<AMapPOI> pois;
};
