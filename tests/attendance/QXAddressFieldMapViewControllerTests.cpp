/*
 * Drives the address field's map screen on both map services against a fake geocoder, a fake
 * location device and a virtual clock. A test shows the screen with a stored address value,
 * advances the main run loop so that the answers arrive, then checks the destination, the user's
 * position, the arrival button and the value handed back. That value is one string of seven parts
 * joined by bars: country, province, city, district, detail, postcode and "latitude,longitude".
 * The clock, run loop, animator, geocoder and location device are shared by the whole process, so
 * the fixture resets them around each test. The last tests cover the place callout and how the
 * Baidu screen ties its delegate and location service to being visible.
 */
#include "attendance/QXBDAddressFieldMapViewController.h"
#include "attendance/QXGDAddressFieldMapViewController.h"
#include "attendance/QXMapPaopaoView.h"
#include "platform/maps/BMKAnnotationView.h"
#include "platform/maps/BMKPointAnnotation.h"
#include "platform/maps/MapCalloutView.h"
#include "platform/maps/CoordinateTransform.h"
#include "platform/maps/Geocoder.h"
#include "platform/maps/LocationDevice.h"
#include "platform/maps/BMKMapView.h"
#include "platform/maps/MapGeometry.h"
#include "platform/maps/MapKitCallLog.h"
#include "platform/maps/MapView.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace qx;

namespace {

// Holds the window, the root controller that the screens are presented on, and the values handed
// back through the chosen block. A test that shows several screens reuses one root, so each screen
// has to be gone before the next is presented.
class AddressMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setCurrent(std::make_shared<VirtualClock>(1000));
        RunLoop::main().reset();
        RunLoop::main().adoptCurrentThread();
        Animator::shared().reset();
        m_window = std::make_shared<Window>();
        m_window->makeKeyAndVisible();
        m_root = std::make_shared<ViewController>();
        m_window->setRootViewController(m_root);
        Geocoder::shared().reset();
        LocationDevice::shared().reset();
        // The coordinates here are WGS-84; the expectations convert them to the datum of the
        // service under test. The two places lie in different cities, so a mix-up of destination
        // and user shows in the province and district. An address that matches neither place
        // cannot be geocoded.
        Place office { "张江大厦", "上海市", "上海市", "浦东新区", "张江镇", "祖冲之路", "88号", "201203", "商务住宅", { 31.2036, 121.5906 } };
        Place station { "北京站", "北京市", "北京市", "东城区", "", "毛家湾胡同", "13号", "100005", "交通设施", { 39.9029, 116.4270 } };
        Geocoder::shared().setPlaces({ office, station });
    }

    void TearDown() override
    {
        // The window goes first, while the shared services and the virtual clock are still in
        // place for anything its release sets off.
        m_window.reset();
        Geocoder::shared().reset();
        LocationDevice::shared().reset();
        Animator::shared().reset();
        RunLoop::main().reset();
        Clock::reset();
    }

    // Shows the screen over the root and lets the location and search answers arrive.
    std::vector<Value> present(const std::shared_ptr<QXAddressFieldMapViewController>& screen, const std::string& oldValue)
    {
        // Values from an earlier screen in the same test must not count, or the second service in
        // a loop would find two values where one is expected.
        m_chosen.clear();
        screen->setTitle("地址");
        screen->setAddressValue(Value(oldValue));
        // The block captures the fixture by raw pointer, so it must not be called once the fixture
        // is gone.
        screen->setAddressChosenBlock([this](const Value& value) { m_chosen.push_back(value); });
        m_root->presentViewController(screen, false);
        screen->loadViewIfNeeded();
        RunLoop::main().advance(1);
        // This copy is taken before a test calls arrive(), so the tests read m_chosen afterwards
        // instead of using the result.
        return m_chosen;
    }

    std::shared_ptr<Window> m_window;
    std::shared_ptr<ViewController> m_root;
    std::vector<Value> m_chosen;
};

// Splits at each bar and keeps empty parts, so n bars give n + 1 parts: "a||b" gives "a", "" and
// "b", and an empty text gives one empty part. Unlike the screen's own partsOf, it does not pad to
// seven, which lets a test notice a value with the wrong number of parts.
std::vector<std::string> partsOf(const Value& value)
{
    std::vector<std::string> parts;
    std::string text = value.stringValue();
    size_t start = 0;
    while (true) {
        size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            return parts;
        start = bar + 1;
    }
}

} // namespace

TEST_F(AddressMapTest, BothServicesHandBackTheUsersReverseGeocodedPlaceWithTheOldPostcode)
{
    // The services differ in two ways that reach the stored value: AMap's detail starts with the
    // town, Baidu's does not, and each has its own datum, BD-09 for Baidu and GCJ-02 for AMap.
    struct Case {
        std::shared_ptr<QXAddressFieldMapViewController> screen;
        const char* detail;
        LocationCoordinate2D (*datum)(const LocationCoordinate2D&);
    } cases[] = {
        { std::make_shared<QXBDAddressFieldMapViewController>(), "祖冲之路88号", &CoordinateTransform::wgs84ToBd09 },
        { std::make_shared<QXGDAddressFieldMapViewController>(), "张江镇祖冲之路88号", &CoordinateTransform::wgs84ToGcj02 },
    };
    for (auto& c : cases) {
        // Roughly 15 metres from the office, so the reverse geocode should name the office while
        // the coordinates remain distinguishable from the office's own. It is set before the
        // screen appears, so that the position arrives in the one run loop step that present()
        // makes.
        LocationDevice::shared().setCoordinate({ 31.2037, 121.5907 });
        present(c.screen, "中国|北京市|北京市|东城区|毛家湾胡同13号|100005|39.9029,116.4270");
        // The stored coordinates mark the destination; the button waits for the user's position.
        ASSERT_TRUE(c.screen->destination());
        // The tight tolerance shows that stored coordinates are used as they are: a datum
        // conversion would move them by far more than 1e-9 degrees.
        EXPECT_NEAR(c.screen->destination()->latitude, 39.9029, 1e-9);
        EXPECT_EQ(c.screen->destinationSubtitle(), "中国北京市北京市东城区毛家湾胡同13号");
        ASSERT_TRUE(c.screen->userCoordinate());
        EXPECT_TRUE(c.screen->arriveButton()->isEnabled());
        EXPECT_EQ(c.screen->arriveButton()->currentTitle(), "我已到达[地址]");
        // The pictures stay in the build folder for a person to look at.
        std::filesystem::create_directories("snapshots");
        m_window->layoutNow();
        EXPECT_TRUE(Renderer::writeSnapshot(*m_window, "snapshots/" + c.screen->className() + ".png"));
        c.screen->arrive();
        RunLoop::main().advance(1);
        // An assertion rather than an expectation, because the lines below index into m_chosen.
        ASSERT_EQ(m_chosen.size(), 1u) << c.screen->className();
        auto parts = partsOf(m_chosen[0]);
        ASSERT_EQ(parts.size(), 7u) << m_chosen[0].stringValue();
        EXPECT_EQ(parts[0], "中国");
        EXPECT_EQ(parts[1], "上海市");
        EXPECT_EQ(parts[3], "浦东新区");
        EXPECT_EQ(parts[4], c.detail) << c.screen->className();
        // The postcode comes from the old value, not from the place found, whose own postcode is
        // 201203.
        EXPECT_EQ(parts[5], "100005");
        // The coordinates are the user's own, in the service's datum.
        LocationCoordinate2D expected = c.datum({ 31.2037, 121.5907 });
        auto comma = parts[6].find(',');
        // The tolerance of 1e-5 degrees, about a metre, leaves room for the rounding to six
        // decimals in the stored text. Were the comma missing, comma + 1 would wrap to 0 and both
        // checks would read the same number, so the longitude check would fail.
        EXPECT_NEAR(std::strtod(parts[6].substr(0, comma).c_str(), nullptr), expected.latitude, 1e-5) << parts[6];
        EXPECT_NEAR(std::strtod(parts[6].substr(comma + 1).c_str(), nullptr), expected.longitude, 1e-5) << parts[6];
        // Arriving also closes the screen, which frees the root for the next case.
        EXPECT_EQ(m_root->presentedViewController(), nullptr);
    }
}

// Five parts carry no coordinates, so the destination has to come from a geocode of the address,
// and its answer is in the service's datum. The helper checks at the end show that a bar or comma
// inside a place's detail becomes its full-width form; otherwise "科技园|A座" would split into two
// parts and shift the postcode and coordinates.
TEST_F(AddressMapTest, WithoutCoordinatesTheCityIsGeocodedAndWithoutAPositionNothingIsHandedBack)
{
    auto screen = std::make_shared<QXBDAddressFieldMapViewController>();
    present(screen, "中国|上海市|上海市|浦东新区|祖冲之路88号");
    ASSERT_TRUE(screen->destination());
    EXPECT_NEAR(screen->destination()->latitude, CoordinateTransform::wgs84ToBd09({ 31.2036, 121.5906 }).latitude, 1e-5);
    EXPECT_FALSE(screen->userCoordinate());
    EXPECT_FALSE(screen->arriveButton()->isEnabled());
    // Called directly, past the disabled button, to show that arrive() itself hands nothing back
    // without a position.
    screen->arrive();
    RunLoop::main().advance(1);
    EXPECT_TRUE(m_chosen.empty());

    // A value of other than seven parts gives no postcode.
    EXPECT_EQ(QXAddressFieldMapViewController::addressValueForPlace({ "广东省", "深圳市", "南山区", "科技园|A座,3楼", { 22.5, 113.9 } }, "中国|广东"),
        "中国|广东省|深圳市|南山区|科技园｜A座，3楼||22.500000,113.900000");
    // Six bars make the last text the seventh part. It counts as a coordinate only if it holds
    // numbers within range: "abc,def" is refused, as is a latitude of 95.5, while the southern
    // latitude -33.9 is accepted.
    EXPECT_FALSE(QXAddressFieldMapViewController::trailingCoordinate("中国|广东|||||abc,def"));
    EXPECT_FALSE(QXAddressFieldMapViewController::trailingCoordinate("中国|||||| 95.5,10"));
    EXPECT_TRUE(QXAddressFieldMapViewController::trailingCoordinate("中国||||||-33.9,151.2"));
}

TEST_F(AddressMapTest, ShortValuesReadAsEmptyPartsAndNameNoDestination)
{
    // Two parts are padded with empty ones to seven, so callers can index the postcode and
    // coordinates of a short value.
    EXPECT_EQ(QXAddressFieldMapViewController::partsOf("中国|上海市").size(), 7u);
    EXPECT_EQ(QXAddressFieldMapViewController::addressTextOf("中国|上海市"), "中国上海市");
    // Only the first five parts make up the address text; empty ones vanish, and the postcode and
    // coordinates are left out.
    EXPECT_EQ(QXAddressFieldMapViewController::addressTextOf("中国||上海市|浦东新区|祖冲之路88号|201203|31.2,121.5"), "中国上海市浦东新区祖冲之路88号");

    // Only the country: nothing to look up, and the destination button has nowhere to go.
    for (auto screen : std::initializer_list<std::shared_ptr<QXAddressFieldMapViewController>> {
             std::make_shared<QXBDAddressFieldMapViewController>(), std::make_shared<QXGDAddressFieldMapViewController>() }) {
        SCOPED_TRACE(screen->className());
        present(screen, "中国|||||");
        EXPECT_FALSE(screen->geocodesearchSuccess());
        EXPECT_FALSE(screen->destination());
        // The root must be free again before the other service's screen can be presented on it.
        m_root->dismissViewControllerAnimated(false);
        RunLoop::main().advance(1);
    }
}

TEST_F(AddressMapTest, AnAddressTheServiceCannotPlaceLeavesNoDestinationToJumpTo)
{
    for (auto screen : std::initializer_list<std::shared_ptr<QXAddressFieldMapViewController>> {
             std::make_shared<QXBDAddressFieldMapViewController>(), std::make_shared<QXGDAddressFieldMapViewController>() }) {
        SCOPED_TRACE(screen->className());
        // The value is well formed, but the district and road match neither place the fixture
        // registered, so the lookup itself fails, unlike a value that names nothing to look up.
        present(screen, "中国|上海市|上海市|无名区|无名路1号");
        EXPECT_FALSE(screen->geocodesearchSuccess());
        EXPECT_FALSE(screen->destination());
        m_root->dismissViewControllerAnimated(false);
        RunLoop::main().advance(1);
    }
}

TEST_F(AddressMapTest, TheDestinationsAnswerNeverBecomesTheArrival)
{
    // No position yet: the destination's reverse geocode (an address of its own) is answered, and
    // the arrival stays off because no answer for the user has come.
    for (auto screen : std::initializer_list<std::shared_ptr<QXAddressFieldMapViewController>> {
             std::make_shared<QXBDAddressFieldMapViewController>(), std::make_shared<QXGDAddressFieldMapViewController>() }) {
        SCOPED_TRACE(screen->className());
        present(screen, "中国|上海市|上海市|浦东新区|祖冲之路88号|201203|31.2036,121.5906");
        ASSERT_TRUE(screen->destination());
        // The success flag reports the destination's lookup and is true here without any position,
        // so it cannot stand for the user's own address.
        EXPECT_TRUE(screen->geocodesearchSuccess());
        EXPECT_FALSE(screen->userCoordinate());
        EXPECT_TRUE(screen->userAddress().empty());
        EXPECT_FALSE(screen->arriveButton()->isEnabled());
        m_root->dismissViewControllerAnimated(false);
        RunLoop::main().advance(1);
    }
}

TEST_F(AddressMapTest, AFieldThatMayNotBeEditedHasNoArrivalBar)
{
    auto screen = std::make_shared<QXGDAddressFieldMapViewController>();
    // Set before present() loads the view, since the arrival bar is absent from the loaded screen.
    screen->setIsEditable(false);
    present(screen, "中国|上海市|上海市|浦东新区|祖冲之路88号");
    EXPECT_FALSE(screen->arrivalBar());
    ASSERT_TRUE(screen->locationButton());
    // Counted up from the bottom of a screen 568 points high: the location button's top is at 468
    // and the destination button's at 428.
    EXPECT_EQ(screen->locationButton()->frame(), Rect(0, 568 - 100, 50, 50));
    EXPECT_EQ(screen->destinationButton()->frame(), Rect(0, 568 - 140, 50, 50));
}

TEST_F(AddressMapTest, PlaceCalloutLaysOutAroundTheAddress)
{
    auto callout = QXMapPaopaoView::create();
    BMKPointAnnotation place;
    place.setTitle("客户地址");
    place.setSubtitle("上海市浦东新区");
    place.setCoordinate({ -31.192686, -121.448532 });
    callout->refreshWithAnnotation(place);
    // One short line of address: the coordinates start at 50 and the callout is 100 high.
    EXPECT_EQ(callout->frame(), Rect(0, 0, 320 - 100, 100));
    EXPECT_EQ(callout->latitudeLabel()->frame(), Rect(50, 50, 320 - 160, 25));
    // "N" and "E" whatever the sign, with the six decimals that the field stores.
    EXPECT_EQ(callout->latitudeLabel()->text(), "-31.192686 N");
    EXPECT_EQ(callout->longitudeLabel()->text(), "-121.448532 E");
    EXPECT_EQ(callout->titleLabel()->text(), "客户地址");
}

TEST_F(AddressMapTest, BaiduLocationMarkSwapsItsBubbleForThePlaceCalloutWhereTheBubbleStood)
{
    auto screen = std::make_shared<QXBDAddressFieldMapViewController>();
    LocationDevice::shared().setCoordinate({ 31.2037, 121.5907 });
    present(screen, "中国|上海市|上海市|浦东新区|祖冲之路88号");
    auto map = std::static_pointer_cast<QXAddressFieldMapViewController>(screen)->mapView();
    auto mark = map->userLocationAnnotation();
    // Measured before the selection, because selecting changes what the mark describes, and a
    // bubble built from the new texts could have another height.
    double bubbleHeight = MapCalloutView::create(mark->title(), mark->subtitle())->bounds().height();

    map->selectAnnotation(mark, false);
    auto view = std::dynamic_pointer_cast<BMKAnnotationView>(map->viewForAnnotation(mark.get()));
    ASSERT_TRUE(view);
    auto callout = screen->userLocationPaopaoView();
    ASSERT_TRUE(callout);
    EXPECT_EQ(callout->addressLabel()->text(), screen->userLocationAnnotation()->subtitle());
    // The kit's bubble is gone; the place callout stands where it stood, raised by half its own
    // height less 20 points.
    auto paopao = view->paopaoView();
    ASSERT_TRUE(paopao);
    EXPECT_EQ(paopao->superview().get(), view.get());
    EXPECT_FALSE(map->calloutView()->superview());
    EXPECT_DOUBLE_EQ(paopao->center().x, view->bounds().midX());
    // In the view's coordinates, negative is above its top edge. With a bubble 40 high and a
    // callout 100 high, the centre would be at -20 - (50 - 20) = -50.
    EXPECT_DOUBLE_EQ(paopao->center().y, -bubbleHeight / 2 - (callout->frame().height() / 2 - 20));
    // The view now shows the screen's own annotation, while the map goes on listing the kit's mark
    // as the selected one.
    EXPECT_EQ(view->annotation(), screen->userLocationAnnotation());

    // Deselecting takes the callout away; the mark, which now describes the user's place, can still
    // be selected and shows the same callout.
    map->deselectAnnotation(mark, false);
    EXPECT_FALSE(paopao->superview());
    m_window->layoutNow();
    // The tap takes a window point, so the view's centre is converted first. Going through the
    // window also tests that the mark still receives touches, which selectAnnotation would not
    // show.
    m_window->tap(view->convertPointTo(Point(view->bounds().midX(), view->bounds().midY()), nullptr));
    RunLoop::main().advance(1);
    ASSERT_EQ(map->selectedAnnotations().size(), 1u);
    EXPECT_EQ(map->selectedAnnotations().front(), mark);
    EXPECT_EQ(paopao->superview().get(), view.get());
    EXPECT_EQ(screen->userLocationPaopaoView(), callout);
}

TEST_F(AddressMapTest, BaiduListensToItsMapAndLocatesOnlyWhileOnScreen)
{
    const LocationCoordinate2D start { 31.2037, 121.5907 };
    LocationDevice::shared().setCoordinate(start);
    auto screen = std::make_shared<QXBDAddressFieldMapViewController>();
    // Entries left by earlier tests would upset the start and stop counts below.
    MapKitCallLog::shared().clear();
    present(screen, "中国|上海市|上海市|浦东新区|祖冲之路88号");
    auto map = std::dynamic_pointer_cast<BMKMapView>(std::static_pointer_cast<QXAddressFieldMapViewController>(screen)->mapView());
    ASSERT_TRUE(map);
    EXPECT_EQ(map->delegate().get(), static_cast<BMKMapViewDelegate*>(screen.get()));
    auto placed = screen->userLocationAnnotation()->coordinate();
    EXPECT_NE(placed.latitude, 0);

    // Counted before the screen is covered, so the later check asks for exactly one more start,
    // however many the first showing made.
    size_t starts = MapKitCallLog::shared().entriesWithPrefix("BMKLocationService start").size();

    // Another screen covers it: the map's delegate is cleared and the location service stops.
    auto cover = std::make_shared<ViewController>();
    screen->presentViewController(cover, false);
    RunLoop::main().advance(1);
    EXPECT_FALSE(map->delegate());
    EXPECT_EQ(MapKitCallLog::shared().entriesWithPrefix("BMKLocationService stop").size(), 1u);
    // A move of 300 metres due east changes the longitude by about 0.003 degrees and leaves the
    // latitude almost alone, which is why the final check compares longitudes.
    LocationDevice::shared().setCoordinate(MapGeometry::coordinateAtDistance(start, 300, 90));
    RunLoop::main().advance(1);
    EXPECT_EQ(screen->userLocationAnnotation()->coordinate(), placed) << "no fix reaches a covered screen";

    // Shown again, it listens and locates again, from the position where the user now is.
    cover->dismissViewControllerAnimated(false);
    RunLoop::main().advance(1);
    EXPECT_EQ(map->delegate().get(), static_cast<BMKMapViewDelegate*>(screen.get()));
    EXPECT_EQ(MapKitCallLog::shared().entriesWithPrefix("BMKLocationService start").size(), starts + 1);
    EXPECT_GT(screen->userLocationAnnotation()->coordinate().longitude, placed.longitude);
}
