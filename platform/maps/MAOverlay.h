#pragma once

#include "platform/maps/MapOverlay.h"

// Whatever the AMap map view draws under its annotations.
class MAOverlay : public qx::MapOverlay {
protected:
    using qx::MapOverlay::MapOverlay;
};
