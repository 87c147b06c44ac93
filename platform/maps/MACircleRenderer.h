/*
 * Narrows the general AMap overlay renderer to circles, adding no behaviour of its own.
 */
#pragma once

#include "platform/maps/MACircle.h"
#include "platform/maps/MAOverlayRenderer.h"

class MACircleRenderer : public MAOverlayRenderer {
public:
    // initWithCircle:
    explicit MACircleRenderer(std::shared_ptr<MACircle> circle)
        : MAOverlayRenderer(std::move(circle))
    {
    }
};
