/*
 * Holds an address in parts; the reverse search here leaves citycode and adcode empty.
 */
#pragma once

#include "platform/maps/AMapStreetNumber.h"

#include <string>

struct AMapAddressComponent {
    std::string province;
    std::string city;
    std::string citycode;
    std::string district;
    std::string adcode;
    std::string township;
    AMapStreetNumber streetNumber;
};
