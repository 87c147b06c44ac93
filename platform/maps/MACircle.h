#pragma once

#include "platform/maps/MAOverlay.h"

#include <memory>

// A circle of a radius in metres around a centre on the AMap map.
class MACircle : public MAOverlay {
public:
    // circleWithCenterCoordinate:radius:
    static std::shared_ptr<MACircle> circleWithCenterCoordinate(const qx::LocationCoordinate2D& center, double radius)
    {
        auto circle = std::shared_ptr<MACircle>(new MACircle);
        circle->setCircle(center, radius);
        return circle;
    }
    void setCoordinate(const qx::LocationCoordinate2D& center) { setCircle(center, radius()); }
    void setRadius(double radius) { setCircle(coordinate(), radius); }

private:
    MACircle()
        : MAOverlay(Shape::Circle)
    {
    }
};
