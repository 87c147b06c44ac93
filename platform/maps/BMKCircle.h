#pragma once

#include "platform/maps/BMKOverlay.h"

#include <memory>

// A circle of a radius in metres around a centre on the Baidu map.
class BMKCircle : public BMKOverlay {
public:
    // circleWithCenterCoordinate:radius:
    static std::shared_ptr<BMKCircle> circleWithCenterCoordinate(const qx::LocationCoordinate2D& center, double radius)
    {
        auto circle = std::shared_ptr<BMKCircle>(new BMKCircle);
        circle->setCircle(center, radius);
        return circle;
    }
    void setCoordinate(const qx::LocationCoordinate2D& center) { setCircle(center, radius()); }
    void setRadius(double radius) { setCircle(coordinate(), radius); }

private:
    BMKCircle()
        : BMKOverlay(Shape::Circle)
    {
    }
};
