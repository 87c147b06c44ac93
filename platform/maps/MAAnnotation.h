#pragma once

#include "platform/maps/MapAnnotation.h"

// Whatever the AMap map view can mark: point annotations, the user's position, and the
// application's own kinds.
class MAAnnotation : public qx::MapAnnotation { };
