#pragma once

#include "platform/maps/LocationCoordinate2D.h"

namespace qx {

// The three datums a coordinate can be in: GPS (WGS-84), the offset datum of mainland Chinese
// maps that the AMap kit uses (GCJ-02), and the Baidu kit's further offset datum (BD-09). The
// forward transforms are the usual published formulas; the inverses are found by refining the
// forward one until it lands on the input, so a round trip stays within millimetres.
// Coordinates outside mainland China are not offset by GCJ-02.
class CoordinateTransform {
public:
    static bool isOutOfChina(const LocationCoordinate2D&);

    static LocationCoordinate2D wgs84ToGcj02(const LocationCoordinate2D&);
    static LocationCoordinate2D gcj02ToWgs84(const LocationCoordinate2D&);
    static LocationCoordinate2D gcj02ToBd09(const LocationCoordinate2D&);
    static LocationCoordinate2D bd09ToGcj02(const LocationCoordinate2D&);
    static LocationCoordinate2D wgs84ToBd09(const LocationCoordinate2D&);
    static LocationCoordinate2D bd09ToWgs84(const LocationCoordinate2D&);
};

} // namespace qx
