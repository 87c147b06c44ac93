#pragma once

#include "platform/maps/LocationCoordinate2D.h"

#include <string>

// A place the Baidu kit's searches return, at pt in the kit's datum.
struct BMKPoiInfo {
    std::string name;
    std::string uid;
    std::string address;
    std::string city;
    std::string phone;
    qx::LocationCoordinate2D pt;
};
