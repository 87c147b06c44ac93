#pragma once

#include "platform/maps/AMapGeoPoint.h"
#include "platform/maps/AMapSearchObject.h"

class AMapReGeocodeSearchRequest : public AMapSearchObject {
public:
    AMapGeoPoint location;
    // Metres around the position within which places are listed.
    int radius { 1000 };
    bool requireExtension { false };
};
