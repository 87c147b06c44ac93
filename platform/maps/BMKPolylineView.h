/*
 * Narrows the general overlay view to polylines; the drawing is inherited from the base classes.
 */
#pragma once

#include "platform/maps/BMKOverlayView.h"
#include "platform/maps/BMKPolyline.h"

class BMKPolylineView : public BMKOverlayView {
public:
    // initWithPolyline:
    explicit BMKPolylineView(std::shared_ptr<BMKPolyline> polyline)
        : BMKOverlayView(std::move(polyline))
    {
    }
};
