/*
 * Gives the shared map geometry its AMap names, through type aliases and thin forwards to
 * MapGeometry. Nothing here converts between datums, so a GPS position has to be converted before
 * it is passed in.
 */
#pragma once

#include "platform/maps/MapGeometry.h"

// The AMap kit's geometry functions, in its own datum (GCJ-02).

using MAMapPoint = qx::MapPoint;
using MAMapSize = qx::MapSize;
using MAMapRect = qx::MapRect;

inline MAMapPoint MAMapPointForCoordinate(const qx::LocationCoordinate2D& coordinate)
{
    return qx::MapGeometry::mapPointForCoordinate(coordinate);
}

inline qx::LocationCoordinate2D MACoordinateForMapPoint(const MAMapPoint& point)
{
    return qx::MapGeometry::coordinateForMapPoint(point);
}

inline double MAMetersBetweenMapPoints(const MAMapPoint& a, const MAMapPoint& b)
{
    return qx::MapGeometry::metersBetweenMapPoints(a, b);
}

inline MAMapRect MAMapRectMake(double x, double y, double width, double height)
{
    return { { x, y }, { width, height } };
}
