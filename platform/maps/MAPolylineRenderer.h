/*
 * Narrows the general overlay renderer to polylines at construction; the drawing is all inherited.
 */
#pragma once

#include "platform/maps/MAOverlayRenderer.h"
#include "platform/maps/MAPolyline.h"

class MAPolylineRenderer : public MAOverlayRenderer {
public:
    // initWithPolyline:
    explicit MAPolylineRenderer(std::shared_ptr<MAPolyline> polyline)
        : MAOverlayRenderer(std::move(polyline))
    {
    }
};
