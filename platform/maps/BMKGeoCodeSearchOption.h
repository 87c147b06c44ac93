/*
 * The geoCode request: the address must not be empty, the city may be.
 */
#pragma once

#include <string>

struct BMKGeoCodeSearchOption {
    std::string city;
    std::string address;
};
