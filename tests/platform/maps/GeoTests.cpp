/*
 * Checks the arithmetic under the maps: distances on the sphere, the Web Mercator plane of map
 * points, rectangles and regions, the shifts between the GPS, AMap and Baidu datums, and the
 * straight planned route. The first test compares distances with lengths worked out apart from the
 * code, and the later ones lean on that same distance to judge their results in metres instead of
 * degrees. Forward and inverse functions are mostly checked by chaining them and measuring how far
 * the result lands from where it began. No device, clock or run loop takes part, and the tests
 * share nothing but constants.
 */
#include "platform/maps/CoordinateTransform.h"
#include "platform/maps/DrivingRoute.h"
#include "platform/maps/MapGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace qx;

namespace {

const LocationCoordinate2D tiananmen { 39.9087, 116.3975 };
const LocationCoordinate2D peoplesSquare { 31.2304, 121.4737 };

double meters(const LocationCoordinate2D& a, const LocationCoordinate2D& b)
{
    return MapGeometry::metersBetweenCoordinates(a, b);
}

} // namespace

TEST(MapGeometryTest, DistancesMatchKnownValues)
{
    // A quarter of a great circle, pi * R / 2. Rows built from earthRadius test the formula
    // whatever the radius is, while the two city rows hold fixed metres and would notice a wrong
    // radius. Their tolerances are about 0.3% and 0.4% of the distance.
    double quarterMeridian = std::numbers::pi * MapGeometry::earthRadius / 2;
    struct Case {
        const char* name;
        LocationCoordinate2D from, to;
        double expected, tolerance;
    } cases[] = {
        { "one degree along the equator", { 0, 0 }, { 0, 1 }, 2 * std::numbers::pi * MapGeometry::earthRadius / 360, 0.01 },
        { "equator to pole", { 0, 30 }, { 90, 30 }, quarterMeridian, 0.01 },
        { "antipodes do not overflow", { 0, 0 }, { 0, 180 }, 2 * quarterMeridian, 0.01 },
        { "across the date line", { 0, 179.5 }, { 0, -179.5 }, 2 * std::numbers::pi * MapGeometry::earthRadius / 360, 0.01 },
        { "Beijing to Shanghai", tiananmen, peoplesSquare, 1068300, 3000 },
        { "London to Paris", { 51.5074, -0.1278 }, { 48.8566, 2.3522 }, 344000, 1500 },
        { "same point", tiananmen, tiananmen, 0, 1e-9 },
    };
    // Distance must not depend on direction. The date line row also needs the longitude difference
    // folded: 179.5 to -179.5 is one degree, not 359.
    for (auto& test : cases) {
        EXPECT_NEAR(meters(test.from, test.to), test.expected, test.tolerance) << test.name;
        EXPECT_NEAR(meters(test.to, test.from), test.expected, test.tolerance) << test.name << " (reversed)";
    }
}

TEST(MapGeometryTest, MapPointsFollowWebMercator)
{
    double world = MapGeometry::worldSize;
    // x grows linearly with longitude, so 90 degrees gives (90 + 180) / 360 = 0.75 of the world. y
    // is 0 at the northern latitude limit and the full world size at the southern one.
    struct Case {
        LocationCoordinate2D coordinate;
        MapPoint expected;
    } cases[] = {
        { { 0, 0 }, { world / 2, world / 2 } },
        { { 0, -180 }, { 0, world / 2 } },
        { { 0, 90 }, { world * 0.75, world / 2 } },
        { { MapGeometry::maximumLatitude, 0 }, { world / 2, 0 } },
        { { -MapGeometry::maximumLatitude, 0 }, { world / 2, world } },
    };
    for (auto& test : cases) {
        MapPoint point = MapGeometry::mapPointForCoordinate(test.coordinate);
        EXPECT_NEAR(point.x, test.expected.x, 1) << test.coordinate.latitude << "," << test.coordinate.longitude;
        EXPECT_NEAR(point.y, test.expected.y, 1) << test.coordinate.latitude << "," << test.coordinate.longitude;
    }
    // North is up: a northern point has the smaller y.
    EXPECT_LT(MapGeometry::mapPointForCoordinate(tiananmen).y, MapGeometry::mapPointForCoordinate(peoplesSquare).y);

    // The southern point has its y in the lower half of the world, so a sign error in the inverse
    // shows here. The limit is one millimetre on the ground.
    for (auto coordinate : { tiananmen, peoplesSquare, LocationCoordinate2D { -33.86, 151.21 } }) {
        MapPoint point = MapGeometry::mapPointForCoordinate(coordinate);
        EXPECT_LT(meters(MapGeometry::coordinateForMapPoint(point), coordinate), 0.001);
    }
    MapPoint a = MapGeometry::mapPointForCoordinate(tiananmen), b = MapGeometry::mapPointForCoordinate(peoplesSquare);
    // One fixed scale between map points and metres cannot pass: the projection stretches lengths
    // about 1.30 times at 39.9 degrees and about 1.17 times at 31.2 degrees.
    EXPECT_NEAR(MapGeometry::metersBetweenMapPoints(a, b), meters(tiananmen, peoplesSquare), 0.01);
}

TEST(MapGeometryTest, BoundingRectanglesAndCircles)
{
    std::vector<MapPoint> points { { 10, 40 }, { 30, 20 }, { 20, 50 } };
    // x runs from 10 to 30 and y from 20 to 50, though no single point holds both minima, so the
    // corner is (10, 20) and the size 20 by 30.
    EXPECT_EQ(MapGeometry::boundingMapRect(points), (MapRect { { 10, 20 }, { 20, 30 } }));
    EXPECT_EQ(MapGeometry::boundingMapRect(std::vector<MapPoint> { { 5, 6 } }), (MapRect { { 5, 6 }, { 0, 0 } }));
    // With no points there is no extent, and the result is a default rectangle.
    EXPECT_EQ(MapGeometry::boundingMapRect(std::vector<MapPoint> {}), MapRect {});

    // A rectangle given from its lower corner with a negative height covers the same area.
    MapRect flipped { { 10, 50 }, { 20, -30 } };
    // The far edge, 50 - 30 = 20, becomes the origin and the height turns to 30. The next check
    // shows that contains() copes without the caller standardizing first.
    EXPECT_EQ(flipped.standardized(), (MapRect { { 10, 20 }, { 20, 30 } }));
    EXPECT_TRUE(flipped.contains({ 15, 25 }));

    MapRect circle = MapGeometry::mapRectForCircle(peoplesSquare, 300);
    // From the centre to the right edge at the same y is one radius, not the diameter.
    LocationCoordinate2D east = MapGeometry::coordinateForMapPoint({ circle.maxX(), circle.center().y });
    EXPECT_NEAR(meters(peoplesSquare, east), 300, 1);
    EXPECT_NEAR(MapGeometry::mapPointForCoordinate(peoplesSquare).x, circle.center().x, 1e-6);

    CoordinateRegion region { peoplesSquare, { 0.02, 0.03 } };
    CoordinateRegion back = MapGeometry::regionForMapRect(MapGeometry::mapRectForRegion(region));
    EXPECT_NEAR(back.span.latitudeDelta, 0.02, 1e-9);
    EXPECT_NEAR(back.span.longitudeDelta, 0.03, 1e-9);
    // The looser bound leaves room for the projection: y is not linear in latitude, so the middle
    // of the rectangle is not quite the middle of the span. Here the two lie about 5e-7 degrees
    // apart.
    EXPECT_NEAR(back.center.latitude, peoplesSquare.latitude, 1e-5);
}

TEST(MapGeometryTest, DistanceAndBearingMoves)
{
    for (double bearing : { 0.0, 45.0, 90.0, 200.0 }) {
        LocationCoordinate2D moved = MapGeometry::coordinateAtDistance(peoplesSquare, 250, bearing);
        EXPECT_NEAR(meters(peoplesSquare, moved), 250, 0.01) << bearing;
        // The remainder folds the difference into -180 to 180, so a measured 359.999 for a bearing
        // of 0 counts as -0.001 instead of nearly a full turn.
        EXPECT_NEAR(std::remainder(MapGeometry::bearingBetweenCoordinates(peoplesSquare, moved) - bearing, 360.0), 0, 0.01) << bearing;
    }
}

TEST(CoordinateTransformTest, OffsetsInsideChinaAndNoneOutside)
{
    // The GPS position of Tiananmen shows on the AMap kit's maps about a few hundred metres away
    // and on Baidu's a further ~1 km: the published transforms move it north-east.
    LocationCoordinate2D gcj = CoordinateTransform::wgs84ToGcj02(tiananmen);
    double offset = meters(tiananmen, gcj);
    EXPECT_GT(offset, 100);
    EXPECT_LT(offset, 700);
    EXPECT_GT(gcj.longitude, tiananmen.longitude);
    EXPECT_GT(gcj.latitude, tiananmen.latitude);

    // The AMap kit's Tiananmen and the Baidu kit's are the same place in the two datums.
    LocationCoordinate2D amapTiananmen { 39.90923, 116.397428 };
    // Coordinates with three decimals fix a point only to within about 55 m north-south and 43 m
    // east-west here, up to 70 m together, so the match cannot be much closer than 80 m.
    EXPECT_LT(meters(CoordinateTransform::gcj02ToBd09(amapTiananmen), { 39.915, 116.404 }), 80);

    // Equality is exact, so points abroad must come back untouched and not merely close. The
    // second one shares its latitude range with the Chinese test places, and its longitude alone
    // puts it outside.
    for (LocationCoordinate2D abroad : { LocationCoordinate2D { 51.5074, -0.1278 }, LocationCoordinate2D { 35.68, 139.76 } }) {
        EXPECT_EQ(CoordinateTransform::wgs84ToGcj02(abroad), abroad);
        EXPECT_EQ(CoordinateTransform::gcj02ToWgs84(abroad), abroad);
    }
}

TEST(CoordinateTransformTest, RoundTripsStayWithinAMetre)
{
    using Transform = LocationCoordinate2D (*)(const LocationCoordinate2D&);
    struct Pair {
        const char* name;
        Transform forward, back;
    } pairs[] = {
        { "GPS and AMap", CoordinateTransform::wgs84ToGcj02, CoordinateTransform::gcj02ToWgs84 },
        { "AMap and Baidu", CoordinateTransform::gcj02ToBd09, CoordinateTransform::bd09ToGcj02 },
        { "GPS and Baidu", CoordinateTransform::wgs84ToBd09, CoordinateTransform::bd09ToWgs84 },
    };
    std::vector<LocationCoordinate2D> places { tiananmen, peoplesSquare, { 22.54, 114.06 }, { 45.75, 126.65 }, { 29.65, 91.13 }, { 18.25, 109.5 } };
    for (auto& pair : pairs) {
        for (auto& place : places) {
            // The shift itself changes from place to place, so an inverse that just subtracts the
            // shift found at the moved point leaves an error. The limit of 0.01 m is far below the
            // metre in the test's name.
            EXPECT_LT(meters(pair.back(pair.forward(place)), place), 0.01) << pair.name << " at " << place.latitude << "," << place.longitude;
            EXPECT_LT(meters(pair.forward(pair.back(place)), place), 0.01) << pair.name << " inverse first at " << place.latitude;
        }
    }
}

TEST(DrivingRouteTest, StraightRouteBetweenTheEnds)
{
    LocationCoordinate2D end = MapGeometry::coordinateAtDistance(peoplesSquare, 1234, 90);
    DrivingRoute route = DrivingRoute::plan(peoplesSquare, end);
    // Stops the test here if the list is short, since front() and back() need a filled list.
    // Thirteen points make twelve gaps, about 103 m each on average for 1234 m.
    ASSERT_GE(route.points.size(), 13u);
    EXPECT_EQ(route.points.front(), peoplesSquare);
    EXPECT_EQ(route.points.back(), end);
    EXPECT_NEAR(route.distance, 1234, 0.5);
    EXPECT_NEAR(route.duration, 1234 / DrivingRoute::speedMetersPerSecond, 0.5);
    EXPECT_NEAR(route.bearing, 90, 0.1);
    EXPECT_EQ(route.instruction, "从起点出发，行驶1234米，到达终点");

    // A long route is sampled coarser, never into an unbounded list.
    EXPECT_LE(DrivingRoute::plan(tiananmen, peoplesSquare).points.size(), 501u);
    // Equal ends still give a first and a last point, so code that draws or walks the route needs
    // no special case. The bearing is not checked, as there is no direction to speak of.
    DrivingRoute still = DrivingRoute::plan(tiananmen, tiananmen);
    EXPECT_EQ(still.points.size(), 2u);
    EXPECT_EQ(still.distance, 0);
}
