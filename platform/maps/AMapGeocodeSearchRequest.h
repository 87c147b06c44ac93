/*
 * Asks where an address lies; the search rejects an empty address.
 */
#pragma once

#include "platform/maps/AMapSearchObject.h"

#include <string>

class AMapGeocodeSearchRequest : public AMapSearchObject {
public:
    std::string address;
    std::string city;
};
