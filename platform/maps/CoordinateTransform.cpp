/*
 * Converts coordinates between WGS-84, GCJ-02 and BD-09. GCJ-02 is the middle link: the direct
 * WGS-84 to BD-09 conversions chain two transforms through it, in opposite order for the way back.
 * The forward transforms are closed formulas, and the inverses search for the input whose forward
 * image is the given point. An inverse therefore follows its forward transform: change a forward
 * formula and the inverse adapts.
 */
#include "platform/maps/CoordinateTransform.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace qx {

namespace {

    constexpr double pi = std::numbers::pi;
    // The ellipsoid of the GCJ-02 offset: semi-major axis and first eccentricity squared.
    constexpr double krasovskyA = 6378245.0;
    constexpr double krasovskyEE = 0.00669342162296594323;
    // Scales degrees so that the BD-09 sine and cosine terms repeat every 360 / 3000 = 0.12
    // degrees.
    constexpr double baiduXPi = pi * 3000.0 / 180.0;

    // Northward offset in metres for a point x degrees east of 105 and y degrees north of 35; at
    // that origin it is -100. x is negative farther west, hence the absolute value under the root.
    double offsetLatitude(double x, double y)
    {
        double result = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::abs(x));
        result += (20.0 * std::sin(6.0 * x * pi) + 20.0 * std::sin(2.0 * x * pi)) * 2.0 / 3.0;
        result += (20.0 * std::sin(y * pi) + 40.0 * std::sin(y / 3.0 * pi)) * 2.0 / 3.0;
        result += (160.0 * std::sin(y / 12.0 * pi) + 320.0 * std::sin(y * pi / 30.0)) * 2.0 / 3.0;
        return result;
    }

    // Eastward counterpart of offsetLatitude with the same arguments, also in metres; 300 at the
    // origin.
    double offsetLongitude(double x, double y)
    {
        double result = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::abs(x));
        result += (20.0 * std::sin(6.0 * x * pi) + 20.0 * std::sin(2.0 * x * pi)) * 2.0 / 3.0;
        result += (20.0 * std::sin(x * pi) + 40.0 * std::sin(x / 3.0 * pi)) * 2.0 / 3.0;
        result += (150.0 * std::sin(x / 12.0 * pi) + 300.0 * std::sin(x / 30.0 * pi)) * 2.0 / 3.0;
        return result;
    }

    // Inverts a forward transform near the identity by fixed-point refinement: each step moves the
    // guess by how far its image missed the target. The offsets vary slowly, so a few steps reach
    // well below a millimetre.
    LocationCoordinate2D invert(const LocationCoordinate2D& target, LocationCoordinate2D guess,
        const std::function<LocationCoordinate2D(const LocationCoordinate2D&)>& forward)
    {
        // With a constant offset of 0.002 and a target of 31.000, the first image is 31.002, so
        // the guess becomes 30.998 and the next image hits the target. The limit of 30 ends the
        // loop even when the guess does not settle.
        for (int step = 0; step < 30; ++step) {
            LocationCoordinate2D image = forward(guess);
            double dLatitude = image.latitude - target.latitude;
            double dLongitude = image.longitude - target.longitude;
            guess.latitude -= dLatitude;
            guess.longitude -= dLongitude;
            // 1e-10 degrees is about a hundredth of a millimetre on the ground. The correction is
            // applied before this test, so the last refinement is kept.
            if (std::abs(dLatitude) < 1e-10 && std::abs(dLongitude) < 1e-10)
                break;
        }
        return guess;
    }

} // namespace

// A plain rectangle in degrees, not the border; points exactly on its edges count as inside.
bool CoordinateTransform::isOutOfChina(const LocationCoordinate2D& coordinate)
{
    return coordinate.longitude < 72.004 || coordinate.longitude > 137.8347 || coordinate.latitude < 0.8293 || coordinate.latitude > 55.8271;
}

LocationCoordinate2D CoordinateTransform::wgs84ToGcj02(const LocationCoordinate2D& coordinate)
{
    if (isOutOfChina(coordinate))
        return coordinate;
    double dLatitude = offsetLatitude(coordinate.longitude - 105.0, coordinate.latitude - 35.0);
    double dLongitude = offsetLongitude(coordinate.longitude - 105.0, coordinate.latitude - 35.0);
    double radLatitude = coordinate.latitude / 180.0 * pi;
    double magic = std::sin(radLatitude);
    magic = 1 - krasovskyEE * magic * magic;
    double sqrtMagic = std::sqrt(magic);
    // Turns metres into degrees using the ellipsoid's radius of curvature along the meridian at
    // this latitude. At 35 north, 105 east, -100 m becomes about -0.0009 degrees.
    dLatitude = (dLatitude * 180.0) / ((krasovskyA * (1 - krasovskyEE)) / (magic * sqrtMagic) * pi);
    // Along the parallel the radius shrinks with the cosine of the latitude, so at the same point
    // 300 m becomes about 0.0033 degrees.
    dLongitude = (dLongitude * 180.0) / (krasovskyA / sqrtMagic * std::cos(radLatitude) * pi);
    return { coordinate.latitude + dLatitude, coordinate.longitude + dLongitude };
}

LocationCoordinate2D CoordinateTransform::gcj02ToWgs84(const LocationCoordinate2D& coordinate)
{
    if (isOutOfChina(coordinate))
        return coordinate;
    // The offset is small, so the target itself serves as the first guess.
    return invert(coordinate, coordinate, wgs84ToGcj02);
}

LocationCoordinate2D CoordinateTransform::gcj02ToBd09(const LocationCoordinate2D& coordinate)
{
    double x = coordinate.longitude, y = coordinate.latitude;
    // Treats longitude and latitude as plane x and y, disturbs the radius and the angle slightly,
    // then shifts the result. (0, 0) comes out as (0.006, 0.0065). There is no isOutOfChina test
    // here, so points abroad are shifted too.
    double z = std::sqrt(x * x + y * y) + 0.00002 * std::sin(y * baiduXPi);
    double theta = std::atan2(y, x) + 0.000003 * std::cos(x * baiduXPi);
    // Latitude comes first in the struct, hence the sine (y) before the cosine (x).
    return { z * std::sin(theta) + 0.006, z * std::cos(theta) + 0.0065 };
}

LocationCoordinate2D CoordinateTransform::bd09ToGcj02(const LocationCoordinate2D& coordinate)
{
    // The published inverse is itself an approximation (a few centimetres off); refining it
    // against the forward transform makes the round trip exact.
    double x = coordinate.longitude - 0.0065, y = coordinate.latitude - 0.006;
    double z = std::sqrt(x * x + y * y) - 0.00002 * std::sin(y * baiduXPi);
    double theta = std::atan2(y, x) - 0.000003 * std::cos(x * baiduXPi);
    LocationCoordinate2D guess { z * std::sin(theta), z * std::cos(theta) };
    return invert(coordinate, guess, gcj02ToBd09);
}

LocationCoordinate2D CoordinateTransform::wgs84ToBd09(const LocationCoordinate2D& coordinate)
{
    return gcj02ToBd09(wgs84ToGcj02(coordinate));
}

LocationCoordinate2D CoordinateTransform::bd09ToWgs84(const LocationCoordinate2D& coordinate)
{
    // Undoes the steps of wgs84ToBd09 in reverse order, as BD-09 was laid on top of GCJ-02.
    return gcj02ToWgs84(bd09ToGcj02(coordinate));
}

} // namespace qx
