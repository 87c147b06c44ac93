#pragma once

#include "platform/maps/LocationCoordinate2D.h"

#include <string>

// A labelled place of the Baidu map's base layer that a tap hit.
struct BMKMapPoi {
    std::string text;
    qx::LocationCoordinate2D pt;
    std::string uid;
};
