#pragma once

#include "platform/base/Value.h"
#include "platform/maps/MapGeometry.h"

// The Baidu kit's geometry functions, in its own datum (BD-09).

using BMKMapPoint = qx::MapPoint;
using BMKMapSize = qx::MapSize;
using BMKMapRect = qx::MapRect;

BMKMapPoint BMKMapPointForCoordinate(const qx::LocationCoordinate2D&);
qx::LocationCoordinate2D BMKCoordinateForMapPoint(const BMKMapPoint&);
double BMKMetersBetweenMapPoints(const BMKMapPoint&, const BMKMapPoint&);

// The datums the kit converts from.
enum BMK_COORD_TYPE {
    BMK_COORDTYPE_COMMON = 0,
    BMK_COORDTYPE_GPS = 1,
};

// Converts a coordinate of the given datum to the kit's, handed back encoded as the kit hands it:
// a dictionary of "x" (longitude) and "y" (latitude), each Base64 text of the decimal number.
qx::Value BMKConvertBaiduCoorFrom(const qx::LocationCoordinate2D&, BMK_COORD_TYPE);
// Reads such a dictionary back; an invalid one gives the coordinate (0, 0).
qx::LocationCoordinate2D BMKCoorDictionaryDecode(const qx::Value&);
