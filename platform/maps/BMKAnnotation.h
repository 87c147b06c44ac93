#pragma once

#include "platform/maps/MapAnnotation.h"

// Whatever the Baidu map view can mark: point annotations, the user's position, and the
// application's own kinds.
class BMKAnnotation : public qx::MapAnnotation { };
