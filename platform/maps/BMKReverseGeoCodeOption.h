/*
 * Holds the position for which a reverse geocoding request wants an address.
 */
#pragma once

#include "platform/maps/LocationCoordinate2D.h"

struct BMKReverseGeoCodeOption {
    qx::LocationCoordinate2D reverseGeoPoint;
};
