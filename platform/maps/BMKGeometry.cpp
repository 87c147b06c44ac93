/*
 * Passes map-point work to the shared MapGeometry and converts coordinates to BD-09 in the form of
 * a dictionary of encoded numbers. Encoding and decoding mirror each other: a number becomes
 * ten-decimal text and then Base64, and the way back checks each stage.
 */
#include "platform/maps/BMKGeometry.h"

#include "platform/base/Base64.h"
#include "platform/maps/CoordinateTransform.h"

#include <charconv>
#include <cmath>
#include <cstdio>

BMKMapPoint BMKMapPointForCoordinate(const qx::LocationCoordinate2D& coordinate)
{
    return qx::MapGeometry::mapPointForCoordinate(coordinate);
}

qx::LocationCoordinate2D BMKCoordinateForMapPoint(const BMKMapPoint& point)
{
    return qx::MapGeometry::coordinateForMapPoint(point);
}

double BMKMetersBetweenMapPoints(const BMKMapPoint& a, const BMKMapPoint& b)
{
    return qx::MapGeometry::metersBetweenMapPoints(a, b);
}

namespace {

// The text keeps ten decimals, so 106.5 is encoded as "106.5000000000".
std::string encodeNumber(double value)
{
    char text[40];
    int length = std::snprintf(text, sizeof text, "%.10f", value);
    return qx::Base64::encode(std::string_view(text, static_cast<size_t>(length)));
}

std::optional<double> decodeNumber(const qx::Value& value)
{
    if (!value.isString())
        return std::nullopt;
    auto text = qx::Base64::decode(value.asString());
    if (!text || text->empty())
        return std::nullopt;
    double number = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
    // The whole text must be one finite number: "12.5abc" stops early at the "a", and from_chars
    // itself would accept "inf" and "nan".
    if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

} // namespace

qx::Value BMKConvertBaiduCoorFrom(const qx::LocationCoordinate2D& coordinate, BMK_COORD_TYPE type)
{
    // Any type other than GPS, BMK_COORDTYPE_COMMON included, is taken as GCJ-02.
    qx::LocationCoordinate2D baidu = type == BMK_COORDTYPE_GPS ? qx::CoordinateTransform::wgs84ToBd09(coordinate) : qx::CoordinateTransform::gcj02ToBd09(coordinate);
    return qx::Value::dictionary({ { "x", encodeNumber(baidu.longitude) }, { "y", encodeNumber(baidu.latitude) } });
}

qx::LocationCoordinate2D BMKCoorDictionaryDecode(const qx::Value& dictionary)
{
    if (!dictionary.isDictionary())
        return {};
    auto longitude = decodeNumber(dictionary["x"]);
    auto latitude = decodeNumber(dictionary["y"]);
    if (!longitude || !latitude)
        return {};
    // Latitude comes first in the struct, although "x", the longitude, is read first; swapping
    // them would still compile.
    qx::LocationCoordinate2D coordinate { *latitude, *longitude };
    return coordinate.isValid() ? coordinate : qx::LocationCoordinate2D {};
}
