#pragma once

#include "platform/maps/AMapReGeocode.h"
#include "platform/maps/AMapSearchObject.h"

class AMapReGeocodeSearchResponse : public AMapSearchObject {
public:
    // Empty texts when nothing is known at the position.
    AMapReGeocode regeocode;
};
