#pragma once

#include "platform/maps/LocationCoordinate2D.h"

// A position as the AMap search kit takes and gives it.
struct AMapGeoPoint {
    double latitude { 0 };
    double longitude { 0 };

    // locationWithLatitude:longitude:
    static AMapGeoPoint locationWithLatitude(double latitude, double longitude) { return { latitude, longitude }; }
    qx::LocationCoordinate2D coordinate() const { return { latitude, longitude }; }
    bool operator==(const AMapGeoPoint&) const = default;
};
