/*
 * The answer to geoCode: a BD-09 position and its formatted address, both left at their defaults
 * on an error.
 */
#pragma once

#include "platform/maps/LocationCoordinate2D.h"

#include <string>

struct BMKGeoCodeResult {
    qx::LocationCoordinate2D location;
    std::string address;
};
