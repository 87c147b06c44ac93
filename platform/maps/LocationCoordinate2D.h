#pragma once

#include <cmath>

namespace qx {

// A point on the Earth in degrees. Which datum the numbers are in (GPS, the AMap kit's or the Baidu
// kit's) is known only from where they came from; CoordinateTransform moves them between datums.
struct LocationCoordinate2D {
    double latitude { 0 };
    double longitude { 0 };

    constexpr bool operator==(const LocationCoordinate2D&) const = default;

    bool isValid() const
    {
        return std::isfinite(latitude) && std::isfinite(longitude) && latitude >= -90 && latitude <= 90
            && longitude >= -180 && longitude <= 180;
    }
};

// A span of latitude and longitude around a centre, as the map regions use it.
struct CoordinateSpan {
    double latitudeDelta { 0 };
    double longitudeDelta { 0 };
    constexpr bool operator==(const CoordinateSpan&) const = default;
};

struct CoordinateRegion {
    LocationCoordinate2D center;
    CoordinateSpan span;
    constexpr bool operator==(const CoordinateRegion&) const = default;
};

} // namespace qx
