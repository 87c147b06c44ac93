#pragma once

#include "platform/maps/MAOverlay.h"
#include "platform/maps/MapOverlayRenderer.h"

// Draws one overlay of the AMap map with its fill and stroke colours and line width.
class MAOverlayRenderer : public qx::MapOverlayRenderer {
public:
    explicit MAOverlayRenderer(std::shared_ptr<MAOverlay> overlay)
        : qx::MapOverlayRenderer(std::move(overlay))
    {
    }
};
