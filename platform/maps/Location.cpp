/*
 * Measures the distance in metres between two fixes from their coordinates alone.
 */
#include "platform/maps/Location.h"

#include "platform/maps/MapGeometry.h"

namespace qx {

double Location::distanceFromLocation(const Location& other) const
{
    return MapGeometry::metersBetweenCoordinates(coordinate, other.coordinate);
}

} // namespace qx
