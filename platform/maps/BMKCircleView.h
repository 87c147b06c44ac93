/*
 * Ties an overlay view to a circle by handing the circle on to the base class.
 */
#pragma once

#include "platform/maps/BMKCircle.h"
#include "platform/maps/BMKOverlayView.h"

class BMKCircleView : public BMKOverlayView {
public:
    // initWithCircle:
    explicit BMKCircleView(std::shared_ptr<BMKCircle> circle)
        : BMKOverlayView(std::move(circle))
    {
    }
};
