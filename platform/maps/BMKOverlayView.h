#pragma once

#include "platform/maps/BMKOverlay.h"
#include "platform/maps/MapOverlayRenderer.h"

// Draws one overlay of the Baidu map with its fill and stroke colours and line width.
class BMKOverlayView : public qx::MapOverlayRenderer {
public:
    explicit BMKOverlayView(std::shared_ptr<BMKOverlay> overlay)
        : qx::MapOverlayRenderer(std::move(overlay))
    {
    }
};
