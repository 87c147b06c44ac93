/*
 * A plain value of a street, a number and a distance that starts at zero.
 */
#pragma once

#include <string>

struct AMapStreetNumber {
    std::string street;
    std::string number;
    int distance { 0 };
};
