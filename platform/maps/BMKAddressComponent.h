/*
 * Address parts as text; reverseGeoCode fills them by position, so the field order matters.
 */
#pragma once

#include <string>

struct BMKAddressComponent {
    std::string province;
    std::string city;
    std::string district;
    std::string streetName;
    std::string streetNumber;
};
