/*
 * Drives the Baidu-style kit through start-up, location fixes, geocoding, place and route
 * searches, coordinate conversion and taps on the map view. The delegates mostly record: each
 * search callback stores its result in the list for its kind and its code in one common list, so
 * the order of mixed answers can be compared. A test makes its calls, lets the run loop or the
 * clock move on, and then reads those records. Positions start as GPS and are converted to BD-09
 * for the kit. A search call returns false when nothing was sent, and then no callback follows.
 */
#include "MapViewTestSupport.h"

#include "platform/maps/BMKCircle.h"
#include "platform/maps/BMKCircleView.h"
#include "platform/maps/BMKGeneralDelegate.h"
#include "platform/maps/BMKGeoCodeSearch.h"
#include "platform/maps/BMKGeoCodeSearchDelegate.h"
#include "platform/maps/BMKGeometry.h"
#include "platform/maps/BMKLocationService.h"
#include "platform/maps/BMKLocationServiceDelegate.h"
#include "platform/maps/BMKMapManager.h"
#include "platform/maps/BMKMapPoi.h"
#include "platform/maps/BMKMapView.h"
#include "platform/maps/BMKMapViewDelegate.h"
#include "platform/maps/BMKPinAnnotationView.h"
#include "platform/maps/BMKPoiSearch.h"
#include "platform/maps/BMKPoiSearchDelegate.h"
#include "platform/maps/BMKPointAnnotation.h"
#include "platform/maps/BMKPolyline.h"
#include "platform/maps/BMKRouteSearch.h"
#include "platform/maps/BMKRouteSearchDelegate.h"
#include "platform/maps/BMKSearchErrorCode.h"
#include "platform/maps/CoordinateTransform.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <optional>
#include <string>
#include <vector>

using namespace qx;

namespace {

// Places of the built-in gazetteer, in GPS coordinates.
const LocationCoordinate2D museumPoint { 31.2283, 121.4703 };
const LocationCoordinate2D squarePoint { 31.2317, 121.4695 };

class GeneralDelegate : public BMKGeneralDelegate {
public:
    void onGetNetworkState(int error) override { network = error; }
    void onGetPermissionState(int error) override { permission = error; }
    // Optional so that "not answered yet" can be told apart from the success value 0.
    std::optional<int> network, permission;
};

class LocationDelegate : public BMKLocationServiceDelegate {
public:
    // Stores the coordinate by value, so earlier fixes stay as they were when the service moves on
    // to a new location.
    void didUpdateBMKUserLocation(const BMKUserLocation& location) override { fixes.push_back(location.location()->coordinate); }
    void didFailToLocateUserWithError(const LocationError& error) override { errors.push_back(error); }
    std::vector<LocationCoordinate2D> fixes;
    std::vector<LocationError> errors;
};

// One object serves all three search kinds. Every callback adds a result even when it carries an
// error, so the result lists also grow on failures, and clearing codes does not empty them.
class BaiduSearchDelegate : public BMKGeoCodeSearchDelegate, public BMKPoiSearchDelegate, public BMKRouteSearchDelegate {
public:
    void onGetGeoCodeResult(BMKGeoCodeSearch&, const BMKGeoCodeResult& result, int errorCode) override
    {
        geoCodes.push_back(result);
        codes.push_back(errorCode);
    }
    void onGetReverseGeoCodeResult(BMKGeoCodeSearch&, const BMKReverseGeoCodeResult& result, int errorCode) override
    {
        reverse.push_back(result);
        codes.push_back(errorCode);
    }
    void onGetPoiResult(BMKPoiSearch&, const BMKPoiResult& result, int errorCode) override
    {
        pois.push_back(result);
        codes.push_back(errorCode);
    }
    void onGetDrivingRouteResult(BMKRouteSearch&, const BMKDrivingRouteResult& result, int errorCode) override
    {
        routes.push_back(result);
        codes.push_back(errorCode);
    }
    std::vector<BMKGeoCodeResult> geoCodes;
    std::vector<BMKReverseGeoCodeResult> reverse;
    std::vector<BMKPoiResult> pois;
    std::vector<BMKDrivingRouteResult> routes;
    std::vector<int> codes;
};

class MapDelegate : public BMKMapViewDelegate {
public:
    // The callbacks share the name mapView and are told apart by their parameter types alone. The
    // two taking a shared pointer supply views; the ones taking references report taps.
    std::shared_ptr<BMKAnnotationView> mapView(BMKMapView& mapView, const std::shared_ptr<BMKAnnotation>& annotation) override
    {
        // A view is taken from the reuse pool first and built only when the pool has none. Both
        // places must use the same identifier, or a view would never be found again.
        auto view = mapView.dequeueReusableAnnotationViewWithIdentifier("annotation");
        if (!view)
            view = std::make_shared<BMKPinAnnotationView>(annotation, "annotation");
        view->setCanShowCallout(true);
        // The custom view is wrapped in a paopao view, which the map then uses as the callout; the
        // tap test checks that nesting.
        auto bubble = View::make<View>(Rect(0, 0, 100, 40));
        view->setPaopaoView(std::make_shared<BMKActionPaopaoView>(bubble));
        return view;
    }
    std::shared_ptr<BMKOverlayView> mapView(BMKMapView&, const std::shared_ptr<BMKOverlay>& overlay) override
    {
        auto circle = std::dynamic_pointer_cast<BMKCircle>(overlay);
        // Only circles get a view here; other overlays are answered with null.
        if (!circle)
            return nullptr;
        auto view = std::make_shared<BMKCircleView>(circle);
        view->setFillColor(Color(1, 0, 0, 0.3));
        return view;
    }
    // Each tap callback leaves its own word, so the event list shows which one a tap reached and
    // in what order.
    void mapView(BMKMapView&, BMKAnnotationView&) override { events.push_back("select"); }
    void mapView(BMKMapView&, const LocationCoordinate2D&) override { events.push_back("blank"); }
    void mapView(BMKMapView&, BMKOverlayView&) override { events.push_back("overlay"); }
    void mapView(BMKMapView&, const BMKMapPoi& poi) override { events.push_back("poi " + poi.text); }
    std::vector<std::string> events;
};

using BaiduKitTest = MapViewTest;

} // namespace

TEST_F(BaiduKitTest, ManagerAndActiveStateAreRecorded)
{
    auto manager = std::make_shared<BMKMapManager>();
    auto delegate = std::make_shared<GeneralDelegate>();
    const std::string key = "AbCdEfGhIjKlMnOpQrStUv12";
    EXPECT_TRUE(manager->start(key, delegate));
    EXPECT_EQ(manager->key(), key);
    EXPECT_TRUE(manager->isStarted());
    EXPECT_EQ(manager->generalDelegate(), delegate);
    // Tests whether the optional is set at all, not whether its value is 0.
    EXPECT_FALSE(delegate->permission) << "the kit answers on the run loop";
    runUntilIdle();
    EXPECT_EQ(delegate->network, 0);
    EXPECT_EQ(delegate->permission, 0);

    auto other = std::make_shared<BMKMapManager>();
    // An empty key is refused straight away through the return value.
    EXPECT_FALSE(other->start("", delegate));
    // A malformed key is still accepted by start. Its rejection comes later, through the
    // permission callback, so a true result does not mean that the key is valid.
    EXPECT_TRUE(other->start("short-key", delegate));
    runUntilIdle();
    // The same delegate is used again, so this value has replaced the 0 left by the first manager.
    EXPECT_EQ(delegate->permission, BMKMapManager::permissionKeyError);

    // The background state belongs to the class and not to one map view. Pairing the two calls
    // leaves it switched off at the end of the test.
    BMKMapView::willBackGround();
    EXPECT_TRUE(BMKMapView::isInBackground());
    BMKMapView::didForeGround();
    EXPECT_FALSE(BMKMapView::isInBackground());
    // The refused start with the empty key is logged too: calls are recorded whatever their
    // outcome.
    EXPECT_EQ(MapKitCallLog::shared().entries(), (std::vector<std::string> { "BMKMapManager start key=" + key + " delegate=yes", "BMKMapManager start key= delegate=yes", "BMKMapManager start key=short-key delegate=yes", "BMKMapView willBackGround", "BMKMapView didForeGround" }));
}

TEST_F(BaiduKitTest, LocationServiceGivesFixesInTheKitsDatum)
{
    auto& device = LocationDevice::shared();
    // Authorization is in place before the service starts, so the test meets no permission error.
    device.setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
    BMKLocationService service;
    auto delegate = std::make_shared<LocationDelegate>();
    service.setDelegate(delegate);
    service.setDistanceFilter(10);
    service.startUserLocationService();
    device.setCoordinate(squarePoint);
    runUntilIdle();
    // Five metres is under the filter of 10 and gives no fix. The next position is 20 metres from
    // the last reported one and passes, which makes two fixes in all.
    device.setCoordinate(MapGeometry::coordinateAtDistance(squarePoint, 5, 0));
    device.setCoordinate(MapGeometry::coordinateAtDistance(squarePoint, 20, 0));
    runUntilIdle();
    ASSERT_EQ(delegate->fixes.size(), 2u);
    // The device is fed GPS, while the delegate must receive BD-09.
    EXPECT_LT(MapGeometry::metersBetweenCoordinates(delegate->fixes[0], CoordinateTransform::wgs84ToBd09(squarePoint)), 0.01);

    // The map view shows the fix handed to it.
    auto map = View::make<BMKMapView>(Rect(0, 0, 320, 400));
    map->setShowsUserLocation(true);
    map->updateLocationData(service.userLocation());
    // Centring on the second fix, the latest one, should put the user's dot in the middle of the
    // 320 by 400 view, at 160, 200.
    map->setCenterCoordinate(delegate->fixes[1]);
    runUntilIdle();
    auto dot = map->viewForAnnotation(std::static_pointer_cast<BMKAnnotation>(map->userLocation()));
    ASSERT_TRUE(dot);
    EXPECT_NEAR(dot->center().x, 160, 0.5);
    EXPECT_NEAR(dot->center().y, 200, 0.5);

    // An error goes to its own callback and adds no fix.
    device.failWithError({ LocationError::Code::LocationUnknown, "no signal" });
    runUntilIdle();
    ASSERT_EQ(delegate->errors.size(), 1u);
    service.stopUserLocationService();
    // The museum is hundreds of metres away, far beyond the distance filter, so only the stop can
    // explain why no third fix arrives.
    device.setCoordinate(museumPoint);
    runUntilIdle();
    EXPECT_EQ(delegate->fixes.size(), 2u);
    EXPECT_EQ(MapKitCallLog::shared().entries(), (std::vector<std::string> { "BMKLocationService start distanceFilter=10", "BMKLocationService stop" }));
}

TEST_F(BaiduKitTest, GeocodingAnswersWithErrorCodes)
{
    auto delegate = std::make_shared<BaiduSearchDelegate>();
    BMKGeoCodeSearch search;
    search.setDelegate(delegate);
    LocationCoordinate2D baiduMuseum = CoordinateTransform::wgs84ToBd09(museumPoint);
    // True only means that the search was sent; its outcome comes later through the delegate.
    EXPECT_TRUE(search.reverseGeoCode({ baiduMuseum }));
    EXPECT_TRUE(search.geoCode({ "上海市", "福州路343号" }));
    // The coordinate 0, 0 counts as no position at all, although it is a valid place on the globe.
    EXPECT_FALSE(search.reverseGeoCode({ { 0, 0 } })) << "no position, nothing sent";
    // Latitude must lie within -90 to 90, so 95 is rejected before sending.
    EXPECT_FALSE(search.reverseGeoCode({ { 95, 10 } }));
    EXPECT_FALSE(search.geoCode({ "上海市", "" }));
    // The two steps bracket the latency: nothing has arrived after 0.05, and both answers are
    // there by 0.11.
    advance(0.05);
    EXPECT_TRUE(delegate->codes.empty()) << "answers take the service's latency";
    advance(0.06);
    // Five calls were made but only two were sent, so only two codes may appear.
    ASSERT_EQ(delegate->codes, (std::vector<int> { BMKSearchNoError, BMKSearchNoError }));
    auto& reverse = delegate->reverse[0];
    EXPECT_EQ(reverse.address, "上海市黄浦区南京东路街道人民大道201号");
    EXPECT_EQ(reverse.addressDetail.district, "黄浦区");
    EXPECT_EQ(reverse.addressDetail.streetName, "人民大道");
    EXPECT_EQ(reverse.addressDetail.streetNumber, "201号");
    // The queried position is echoed back exactly. The places in the list have been converted from
    // GPS, so they are compared within a centimetre instead.
    EXPECT_EQ(reverse.location, baiduMuseum);
    ASSERT_FALSE(reverse.poiList.empty());
    // The query is the museum's own position, so the museum itself must head the list.
    EXPECT_EQ(reverse.poiList[0].name, "上海博物馆");
    EXPECT_LT(MapGeometry::metersBetweenCoordinates(reverse.poiList[0].pt, baiduMuseum), 0.01);
    EXPECT_LT(MapGeometry::metersBetweenCoordinates(delegate->geoCodes[0].location, CoordinateTransform::wgs84ToBd09({ 31.2338, 121.4785 })), 0.01);

    delegate->codes.clear();
    search.geoCode({ "上海市", "无此路" });
    // Far from every known place this kit answers with a not-found code, where the AMap-style one
    // returns an answer with empty texts.
    search.reverseGeoCode({ { 10, 100 } });
    advance(1);
    // Set after the two earlier searches have been answered, so only the last one meets the
    // network error.
    Geocoder::shared().setFailing(true);
    search.geoCode({ "上海市", "福州路" });
    runUntilIdle();
    advance(1);
    EXPECT_EQ(delegate->codes, (std::vector<int> { BMKSearchResultNotFound, BMKSearchResultNotFound, BMKSearchNetworkError }));

    // A searcher gone before its answer leaves nothing behind to call.
    Geocoder::shared().setFailing(false);
    delegate->codes.clear();
    {
        BMKGeoCodeSearch shortLived;
        shortLived.setDelegate(delegate);
        shortLived.reverseGeoCode({ baiduMuseum });
    }
    advance(1);
    // The delegate is still alive, so the silence shows that the pending answer went away with its
    // searcher.
    EXPECT_TRUE(delegate->codes.empty());
}

TEST_F(BaiduKitTest, NearbySearchPagesNearestFirst)
{
    auto delegate = std::make_shared<BaiduSearchDelegate>();
    BMKPoiSearch search;
    search.setDelegate(delegate);
    BMKNearbySearchOption option;
    option.location = CoordinateTransform::wgs84ToBd09(squarePoint);
    option.radius = 1000;
    option.sortType = 1;
    option.pageCapacity = 2;
    // Pages count from 0 here. The one option object is changed between calls before any answer
    // arrives, so each search has to keep the page index it was given.
    for (int page : { 0, 1, 9 }) {
        option.pageIndex = page;
        EXPECT_TRUE(search.poiSearchNearBy(option));
    }
    // A zero radius is refused, so no fourth code is expected.
    option.radius = 0;
    EXPECT_FALSE(search.poiSearchNearBy(option));
    advance(1);
    // Page 9 at two rows a page would begin at row 18, past the end of the list, and counts as not
    // found instead of as an empty success.
    ASSERT_EQ(delegate->codes, (std::vector<int> { BMKSearchNoError, BMKSearchNoError, BMKSearchResultNotFound }));
    auto all = Geocoder::shared().placesAround(squarePoint, 1000);
    EXPECT_EQ(delegate->pois[0].totalPoiNum, static_cast<int>(all.size()));
    // Rounds up, so 4 places make 2 pages and 5 places make 3.
    EXPECT_EQ(delegate->pois[0].pageNum, static_cast<int>((all.size() + 1) / 2));
    // A full second page needs at least four places within the radius.
    ASSERT_EQ(delegate->pois[1].poiInfoList.size(), 2u);
    EXPECT_EQ(delegate->pois[0].poiInfoList[0].name, all[0].place.name);
    // Page 1 begins at row 1 * 2 = 2, just after the two rows of page 0.
    EXPECT_EQ(delegate->pois[1].poiInfoList[0].name, all[2].place.name);
    EXPECT_EQ(delegate->pois[1].pageIndex, 1);
    // Three searches were sent, yet four are logged: the refused one with radius 0 is recorded as
    // well.
    EXPECT_EQ(MapKitCallLog::shared().entriesWithPrefix("BMKPoiSearch").size(), 4u);
}

TEST_F(BaiduKitTest, DrivingRouteStepsJoinIntoAPolyline)
{
    auto delegate = std::make_shared<BaiduSearchDelegate>();
    BMKRouteSearch search;
    search.setDelegate(delegate);
    LocationCoordinate2D from = CoordinateTransform::wgs84ToBd09(squarePoint);
    // Measured from the converted start point, so both ends are already in the kit's datum.
    // Bearing 90 is due east.
    LocationCoordinate2D to = MapGeometry::coordinateAtDistance(from, 950, 90);
    BMKDrivingRoutePlanOption option;
    option.from.pt = from;
    option.to.pt = to;
    EXPECT_TRUE(search.drivingSearch(option));
    // Latitude 200 cannot exist, so this search is refused and only the first one yields a code.
    option.to.pt = { 200, 0 };
    EXPECT_FALSE(search.drivingSearch(option));
    advance(1);
    ASSERT_EQ(delegate->codes, std::vector<int> { BMKSearchNoError });
    ASSERT_EQ(delegate->routes[0].routes.size(), 1u);
    auto& step = delegate->routes[0].routes[0].steps.at(0);
    EXPECT_EQ(step.entrace.location, from);
    // A quarter turn reads as 3, so the unit is 30 degrees: 90 / 30 = 3.
    EXPECT_EQ(step.direction, 3) << "east is a quarter turn";
    EXPECT_EQ(step.pointsCount, static_cast<int>(step.points.size()));
    // The first and last points must span the whole trip, within half a metre of the 950 asked
    // for.
    EXPECT_NEAR(BMKMetersBetweenMapPoints(step.points.front(), step.points.back()), 950, 0.5);
    // Relies on the step's points lying next to each other in memory, as a vector guarantees.
    auto line = BMKPolyline::polylineWithPoints(step.points.data(), step.points.size());
    EXPECT_EQ(line->pointCount(), step.points.size());
}

TEST_F(BaiduKitTest, RawGPSConvertsThroughTheEncodedDictionary)
{
    Value encoded = BMKConvertBaiduCoorFrom(squarePoint, BMK_COORDTYPE_GPS);
    ASSERT_TRUE(encoded.isDictionary());
    // Finding any character other than digits and the dot proves that the text is not a plain
    // decimal number.
    EXPECT_NE(encoded["x"].stringValue().find_first_not_of("0123456789."), std::string::npos) << "the numbers travel encoded";
    EXPECT_LT(MapGeometry::metersBetweenCoordinates(BMKCoorDictionaryDecode(encoded), CoordinateTransform::wgs84ToBd09(squarePoint)), 0.01);
    // Malformed input gives the default coordinate, never a half-read one. In the last three
    // entries y stays the same and only x varies, including a number where text is expected.
    for (Value bad : { Value(), Value::dictionary({ { "x", "bm90IGEgbnVtYmVy" }, { "y", "MzE=" } }), Value::dictionary({ { "x", "%%%" }, { "y", "MzE=" } }),
             Value::dictionary({ { "x", 12 }, { "y", "MzE=" } }) })
        EXPECT_EQ(BMKCoorDictionaryDecode(bad), LocationCoordinate2D {}) << bad.description();
}

TEST_F(BaiduKitTest, MapViewTapsReachTheKitsCallbacks)
{
    auto map = View::make<BMKMapView>(Rect(0, 0, 320, 480));
    auto delegate = std::make_shared<MapDelegate>();
    map->setDelegate(delegate);
    // Taps are sent through the window, so the map has to be part of it to receive them.
    m_window->addSubview(map);
    LocationCoordinate2D centre = CoordinateTransform::wgs84ToBd09(squarePoint);
    map->setCenterCoordinate(centre);
    map->setZoomLevel(16);
    auto pin = std::make_shared<BMKPointAnnotation>();
    // The pin stands 100 metres north of the centre and the circle, 50 metres in radius, 150
    // metres south of it, so their tap areas stay apart.
    pin->setCoordinate(MapGeometry::coordinateAtDistance(centre, 100, 0));
    map->addAnnotation(pin);
    map->addOverlay(BMKCircle::circleWithCenterCoordinate(MapGeometry::coordinateAtDistance(centre, 150, 180), 50));
    runUntilIdle();

    // Goes from coordinate to point in the map to point in the window, with dy as a shift in
    // screen units.
    auto tapAt = [&](const LocationCoordinate2D& coordinate, double dy = 0) {
        Point point = map->pointForCoordinate(coordinate);
        m_window->tap(map->convertPointTo({ point.x, point.y + dy }, nullptr));
        // Waits just longer than the double-tap interval, so that each tap counts as a single one
        // and does not join up with the next.
        advance(TapGestureRecognizer::maximumTapInterval + 0.01);
    };
    // Eight units above the coordinate, to hit the body of the pin and not just its tip.
    tapAt(pin->coordinate(), -8);
    auto view = map->viewForAnnotation(std::static_pointer_cast<BMKAnnotation>(pin));
    ASSERT_TRUE(view);
    EXPECT_EQ(map->calloutView(), view->paopaoView()) << "the paopao view is the callout";
    ASSERT_TRUE(view->paopaoView()->customView());
    EXPECT_EQ(view->paopaoView()->customView()->superview(), view->paopaoView());
    tapAt(MapGeometry::coordinateAtDistance(centre, 150, 180));
    // 120 metres west of the centre is clear of both the pin and the circle, so it should count as
    // blank map.
    tapAt(MapGeometry::coordinateAtDistance(centre, 120, 270));
    // The gazetteer's places show as labels of the base map and answer taps as places.
    tapAt(CoordinateTransform::wgs84ToBd09({ 31.2283, 121.4703 }), 3);
    // Four taps must give exactly four events, so a tap that reaches one callback must not also be
    // reported by another.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "select", "overlay", "blank", "poi 上海博物馆" }));
}

TEST_F(BaiduKitTest, ARefusingServiceSendsNoSearch)
{
    auto delegate = std::make_shared<BaiduSearchDelegate>();
    BMKGeoCodeSearch geocoder;
    BMKPoiSearch places;
    BMKRouteSearch routes;
    geocoder.setDelegate(delegate);
    places.setDelegate(delegate);
    routes.setDelegate(delegate);
    LocationCoordinate2D baiduSquare = CoordinateTransform::wgs84ToBd09(squarePoint);
    // The options are complete and valid, so refusal is the only reason for the false results
    // below; the same place search succeeds once refusing is off.
    BMKNearbySearchOption nearby;
    nearby.location = baiduSquare;
    nearby.radius = 300;
    nearby.pageCapacity = 15;
    BMKDrivingRoutePlanOption drive;
    drive.from.pt = baiduSquare;
    drive.to.pt = CoordinateTransform::wgs84ToBd09(museumPoint);

    // A failing service accepts the search and later answers with a network error. A refusing one
    // makes the call itself return false and sends no answer.
    Geocoder::shared().setRefusing(true);
    EXPECT_FALSE(geocoder.reverseGeoCode({ baiduSquare }));
    EXPECT_FALSE(geocoder.geoCode({ "上海市", "福州路343号" }));
    EXPECT_FALSE(places.poiSearchNearBy(nearby));
    EXPECT_FALSE(routes.drivingSearch(drive));
    advance(1);
    EXPECT_TRUE(delegate->codes.empty()) << "a search not sent is never answered";

    Geocoder::shared().setRefusing(false);
    // The same search object works again without being set up anew, and the single code below
    // belongs to this search alone.
    EXPECT_TRUE(places.poiSearchNearBy(nearby));
    advance(1);
    EXPECT_EQ(delegate->codes, (std::vector<int> { BMKSearchNoError }));
}
