#pragma once

#include "platform/maps/LocationCoordinate2D.h"

#include <string>

namespace qx {

// Something a MapView marks at a coordinate: each kit's annotation kinds derive from it. The map
// reads the coordinate whenever it lays out, so an annotation may move by changing it.
class MapAnnotation {
public:
    virtual ~MapAnnotation() = default;
    virtual LocationCoordinate2D coordinate() const = 0;
    virtual std::string title() const { return {}; }
    virtual std::string subtitle() const { return {}; }
};

} // namespace qx
