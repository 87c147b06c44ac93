/*
 * Runs the AMap-style kit through key registration, reverse geocoding, address lookup, paged place
 * search, map view settings and distance arithmetic. The fixture owns one search object and a
 * recording delegate, which turns callbacks into short texts and keeps the responses or failed
 * requests beside them. A test sends its requests, moves the clock with advance, and then compares
 * the texts, so the order of answers is checked as well as their content. The shared Geocoder
 * supplies the places and can be switched to failing or refusing, which the kit reports under
 * different error codes.
 */
#include "MapViewTestSupport.h"

#include "platform/maps/AMapGeocodeSearchResponse.h"
#include "platform/maps/AMapPOISearchResponse.h"
#include "platform/maps/AMapReGeocodeSearchResponse.h"
#include "platform/maps/AMapSearchAPI.h"
#include "platform/maps/AMapSearchDelegate.h"
#include "platform/maps/AMapSearchServices.h"
#include "platform/maps/CoordinateTransform.h"
#include "platform/maps/MAGeometry.h"
#include "platform/maps/MAMapServices.h"
#include "platform/maps/MAMapView.h"
#include "platform/maps/MAMapViewDelegate.h"

#include <string>
#include <vector>

using namespace qx;

namespace {

// GPS coordinates: they go through amapPoint before entering a request, while
// Geocoder::placesAround takes them unconverted.
const LocationCoordinate2D museum { 31.2283, 121.4703 };
const LocationCoordinate2D square { 31.2317, 121.4695 };

// Requests carry GCJ-02 positions. Inside mainland China that datum is typically hundreds of
// metres away from GPS, enough to miss the 100 metre radius used below.
AMapGeoPoint amapPoint(const LocationCoordinate2D& gps)
{
    auto coordinate = CoordinateTransform::wgs84ToGcj02(gps);
    return AMapGeoPoint::locationWithLatitude(coordinate.latitude, coordinate.longitude);
}

// A request of the application's own kind, as a screen tags its lookups.
class TaggedRequest : public AMapReGeocodeSearchRequest {
public:
    int tag { 0 };
};

// Lists are kept per kind, so an index into regeocodes counts only reverse geocoding answers.
// Clearing events between phases leaves the other lists filled.
class SearchDelegate : public AMapSearchDelegate {
public:
    void onReGeocodeSearchDone(const std::shared_ptr<AMapReGeocodeSearchRequest>& request, const std::shared_ptr<AMapReGeocodeSearchResponse>& response) override
    {
        // The cast succeeds only if the kit returns the caller's own object and not a base-class
        // copy. A plain request is recorded as -1, which no test uses as a tag.
        auto tagged = std::dynamic_pointer_cast<TaggedRequest>(request);
        events.push_back("regeocode tag=" + std::to_string(tagged ? tagged->tag : -1));
        regeocodes.push_back(response);
    }
    void onGeocodeSearchDone(const std::shared_ptr<AMapGeocodeSearchRequest>&, const std::shared_ptr<AMapGeocodeSearchResponse>& response) override
    {
        events.push_back("geocode count=" + std::to_string(response->count));
        geocodes.push_back(response);
    }
    void onPOISearchDone(const std::shared_ptr<AMapPOIAroundSearchRequest>& request, const std::shared_ptr<AMapPOISearchResponse>& response) override
    {
        // The row count is the size of this one page; the response's count field holds the total
        // over all pages.
        events.push_back("poi page=" + std::to_string(request->page) + " rows=" + std::to_string(response->pois.size()));
        pois.push_back(response);
    }
    void AMapSearchRequest(const std::shared_ptr<AMapSearchObject>& request, const MapServiceError& error) override
    {
        events.push_back("fail code=" + std::to_string(error.code));
        failed.push_back(request);
    }
    std::vector<std::string> events;
    std::vector<std::shared_ptr<AMapReGeocodeSearchResponse>> regeocodes;
    std::vector<std::shared_ptr<AMapGeocodeSearchResponse>> geocodes;
    std::vector<std::shared_ptr<AMapPOISearchResponse>> pois;
    std::vector<std::shared_ptr<AMapSearchObject>> failed;
};

class AMapKitTest : public MapViewTest {
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        m_delegate = std::make_shared<SearchDelegate>();
        m_search.setDelegate(m_delegate);
    }

    AMapSearchAPI m_search;
    std::shared_ptr<SearchDelegate> m_delegate;
};

} // namespace

TEST_F(AMapKitTest, KeysAreRecorded)
{
    const std::string key = "0123456789abcdef0123456789abcdef";
    MAMapServices::sharedServices().setApiKey(key);
    AMapSearchServices::sharedServices().setApiKey(key);
    EXPECT_EQ(MAMapServices::sharedServices().apiKey(), key);
    EXPECT_EQ(AMapSearchServices::sharedServices().apiKey(), key);
    // The log is compared as a whole, so an extra call or a swapped order fails too.
    EXPECT_EQ(MapKitCallLog::shared().entries(), (std::vector<std::string> { "MAMapServices setApiKey " + key, "AMapSearchServices setApiKey " + key }));
    // The services are shared objects that outlive the test. The checks above are EXPECT and not
    // ASSERT, so a mismatch still reaches these resets.
    MAMapServices::sharedServices().reset();
    AMapSearchServices::sharedServices().reset();
}

TEST_F(AMapKitTest, ReverseGeocodeKeepsTheApplicationsRequest)
{
    auto request = std::make_shared<TaggedRequest>();
    request->tag = 1;
    request->location = amapPoint(museum);
    request->radius = 100;
    m_search.AMapReGoecodeSearch(request);
    advance(1);
    // ASSERT, because the next line indexes regeocodes and must not run on an empty list.
    ASSERT_EQ(m_delegate->events, std::vector<std::string> { "regeocode tag=1" });
    auto& regeocode = m_delegate->regeocodes[0]->regeocode;
    EXPECT_EQ(regeocode.formattedAddress, "上海市黄浦区南京东路街道人民大道201号");
    EXPECT_EQ(regeocode.addressComponent.township, "南京东路街道");
    EXPECT_EQ(regeocode.addressComponent.streetNumber.street, "人民大道");
    EXPECT_EQ(regeocode.addressComponent.streetNumber.number, "201号");
    ASSERT_FALSE(regeocode.pois.empty());
    for (auto& poi : regeocode.pois)
        EXPECT_LE(poi.distance, 100) << poi.name;

    // Far from every known place the answer comes with empty texts; a request without a position
    // fails; so does every request while the service is down, naming the request.
    m_delegate->events.clear();
    // A plain request, not a TaggedRequest, so its answer is recorded with tag -1.
    auto nowhere = std::make_shared<AMapReGeocodeSearchRequest>();
    nowhere->location = AMapGeoPoint::locationWithLatitude(10, 100);
    m_search.AMapReGoecodeSearch(nowhere);
    auto empty = std::make_shared<AMapReGeocodeSearchRequest>();
    m_search.AMapReGoecodeSearch(empty);
    advance(1);
    // Switched on only after the two earlier requests have been answered, so just the third one
    // meets the failure.
    Geocoder::shared().setFailing(true);
    m_search.AMapReGoecodeSearch(request);
    advance(1);
    // The request without a position was sent second but is reported first: it is rejected without
    // waiting for the latency that a real lookup takes.
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "fail code=1", "regeocode tag=-1", "fail code=2" }));
    // The first phase's response is still at index 0, hence back().
    EXPECT_TRUE(m_delegate->regeocodes.back()->regeocode.formattedAddress.empty());
    ASSERT_EQ(m_delegate->failed.size(), 2u);
    // Shared pointers compare by address, so this proves that the same request objects come back.
    EXPECT_EQ(m_delegate->failed[0], empty);
    EXPECT_EQ(m_delegate->failed[1], request);
}

TEST_F(AMapKitTest, GeocodeAndPlacesAround)
{
    auto geocode = std::make_shared<AMapGeocodeSearchRequest>();
    geocode->city = "上海市";
    geocode->address = "福州路343号";
    m_search.AMapGeocodeSearch(geocode);
    // An address that matches nothing is a normal answer with count 0, not a failure.
    auto unknown = std::make_shared<AMapGeocodeSearchRequest>();
    unknown->address = "无此路";
    m_search.AMapGeocodeSearch(unknown);
    advance(1);
    ASSERT_EQ(m_delegate->events, (std::vector<std::string> { "geocode count=1", "geocode count=0" }));
    auto location = m_delegate->geocodes[0]->geocodes.at(0).location;
    // The expected point is given in GPS and converted, so a location returned in the wrong datum
    // would miss the one centimetre limit by far.
    EXPECT_LT(MapGeometry::metersBetweenCoordinates(location.coordinate(), CoordinateTransform::wgs84ToGcj02({ 31.2338, 121.4785 })), 0.01);

    m_delegate->events.clear();
    // The expected order comes straight from the gazetteer. At least four places are needed so
    // that page two, at three rows a page, has a first row to inspect.
    auto all = Geocoder::shared().placesAround(square, 1000);
    ASSERT_GE(all.size(), 4u);
    for (int page : { 1, 2 }) {
        // Each page gets its own request object, since the delegate reads the page number from the
        // request when the answer arrives.
        auto request = std::make_shared<AMapPOIAroundSearchRequest>();
        request->location = amapPoint(square);
        request->radius = 1000;
        request->offset = 3;
        request->page = page;
        request->requireExtension = true;
        m_search.AMapPOIAroundSearch(request);
    }
    // Pages count from 1 here, so page 0 is rejected. It is sent last yet becomes events[0], ahead
    // of both real pages.
    auto pageZero = std::make_shared<AMapPOIAroundSearchRequest>();
    pageZero->location = amapPoint(square);
    pageZero->page = 0;
    m_search.AMapPOIAroundSearch(pageZero);
    advance(1);
    ASSERT_EQ(m_delegate->pois.size(), 2u);
    EXPECT_EQ(m_delegate->events[0], "fail code=1") << "a page from 1 is wanted";
    EXPECT_EQ(m_delegate->pois[0]->count, static_cast<int>(all.size()));
    EXPECT_EQ(m_delegate->pois[0]->pois.size(), 3u);
    // With 4 places page two holds 1 row, with 5 it holds 2, and from 6 on it is full with 3.
    EXPECT_EQ(m_delegate->pois[1]->pois.size(), std::min<size_t>(3, all.size() - 3));
    // Page one takes indexes 0 to 2, so page two opens with index 3.
    EXPECT_EQ(m_delegate->pois[1]->pois[0].name, all[3].place.name);
    EXPECT_EQ(m_delegate->pois[0]->pois[0].province, "上海市");
    EXPECT_LE(m_delegate->pois[0]->pois[0].distance, m_delegate->pois[0]->pois[1].distance);
}

TEST_F(AMapKitTest, MapViewSettingsAndGeometry)
{
    auto map = View::make<MAMapView>(Rect(0, 0, 320, 568));
    map->setShowsCompass(false);
    map->setShowsScale(false);
    EXPECT_FALSE(map->showsCompass() || map->showsScale());
    Size logo = map->logoSize();
    // The point is worked out from the logo's own size: for a logo 40 wide, x is 320 - 40 + 20 =
    // 300. The setter must keep it exactly.
    map->setLogoCenter({ 320 - logo.width + 20, 568 - logo.height - 45 });
    EXPECT_EQ(map->logoCenter(), Point(320 - logo.width + 20, 568 - logo.height - 45));
    // 25 is above the maximum and is clamped to 20, which is readable at once without moving the
    // clock.
    map->setZoomLevel(25, true);
    EXPECT_EQ(map->zoomLevel(), 20);

    MAMapPoint a = MAMapPointForCoordinate(amapPoint(square).coordinate());
    MAMapPoint b = MAMapPointForCoordinate(amapPoint(museum).coordinate());
    // The map points come from GCJ-02 and the reference distance from GPS. Over these roughly 390
    // metres the two agree to within a metre, because the datum shift is nearly equal at both
    // ends.
    EXPECT_NEAR(MAMetersBetweenMapPoints(a, b), MapGeometry::metersBetweenCoordinates(square, museum), 1);
}

TEST_F(AMapKitTest, ARefusingServiceFailsEveryRequestAtOnce)
{
    // Refusing differs from failing: the request is turned away before it is sent and reports code
    // 3, where a failing service gives code 2.
    Geocoder::shared().setRefusing(true);
    auto reverse = std::make_shared<AMapReGeocodeSearchRequest>();
    reverse->location = AMapGeoPoint::locationWithLatitude(31.23, 121.47);
    auto around = std::make_shared<AMapPOIAroundSearchRequest>();
    around->location = reverse->location;
    around->radius = 300;
    around->offset = 15;
    around->page = 1;
    m_search.AMapReGoecodeSearch(reverse);
    m_search.AMapPOIAroundSearch(around);
    // No time is advanced here, so failures that waited for the service's latency would not have
    // arrived yet.
    runUntilIdle();
    ASSERT_EQ(m_delegate->failed.size(), 2u) << "no latency: the request never left";
    EXPECT_EQ(m_delegate->failed[0], reverse);
    EXPECT_EQ(m_delegate->failed[1], around);
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "fail code=3", "fail code=3" }));
    // Ties the literal 3 in the texts above to the kit's constant at compile time.
    static_assert(AMapSearchAPI::refusedError == 3);
    // Moves past the latency to show that no late answer follows the failures.
    advance(1);
    EXPECT_TRUE(m_delegate->regeocodes.empty());
    EXPECT_TRUE(m_delegate->pois.empty());
}
