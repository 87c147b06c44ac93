#pragma once

#include "platform/maps/MapOverlay.h"

// Whatever the Baidu map view draws under its annotations.
class BMKOverlay : public qx::MapOverlay {
protected:
    using qx::MapOverlay::MapOverlay;
};
