#pragma once

#include "platform/maps/LocationCoordinate2D.h"

namespace qx {

// One fix of the device's position: where, how sure, and when (seconds since 1970 on the clock).
// A negative horizontal accuracy marks a fix without a usable position, as the platform marks it.
struct Location {
    LocationCoordinate2D coordinate;
    double altitude { 0 };
    double horizontalAccuracy { 5 };
    double verticalAccuracy { -1 };
    double course { -1 };
    double speed { -1 };
    double timestamp { 0 };

    bool operator==(const Location&) const = default;
    double distanceFromLocation(const Location&) const;
};

} // namespace qx
