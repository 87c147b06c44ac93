/*
 * Tests the map view the way an application uses it: annotations and overlays go in, taps and
 * drags pass through the window, and delegate events, view frames and rendered pixels come out.
 * Results arrive at different times. An unanimated region change is reported inside the call,
 * annotation views are made when the run loop turns, and animations and taps need the clock to
 * move. The recording delegate both supplies the pins and renderers and keeps the record, so its
 * counters show when a view was made and when it was reused.
 */
#include "MapViewTestSupport.h"

#include "platform/gfx/Image.h"
#include "platform/maps/CoordinateTransform.h"
#include "platform/maps/MACircle.h"
#include "platform/maps/MACircleRenderer.h"
#include "platform/maps/MAMapView.h"
#include "platform/maps/MAMapViewDelegate.h"
#include "platform/maps/MAPinAnnotationView.h"
#include "platform/maps/MAPointAnnotation.h"
#include "platform/maps/MAPolyline.h"
#include "platform/maps/MAPolylineRenderer.h"
#include "platform/maps/MapCalloutView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>
#include <string>
#include <vector>

using namespace qx;

namespace {

const LocationCoordinate2D center { 31.2304, 121.4737 };

// The title doubles as the annotation's name in the recorded select and deselect events.
std::shared_ptr<MAPointAnnotation> pointAt(const LocationCoordinate2D& coordinate, std::string title = {})
{
    auto annotation = std::make_shared<MAPointAnnotation>();
    annotation->setCoordinate(coordinate);
    annotation->setTitle(std::move(title));
    return annotation;
}

// Records what the map tells it, and answers with reused pins and the renderers it is given.
class MapRecordingDelegate : public MAMapViewDelegate {
public:
    std::shared_ptr<MAAnnotationView> mapView(MAMapView& mapView, const std::shared_ptr<MAAnnotation>& annotation) override
    {
        // The user's position comes through the same callback. Null leaves it to the map to supply
        // its own dot, and returning before the counter keeps viewRequests a count of pins.
        if (std::dynamic_pointer_cast<MAUserLocation>(annotation))
            return nullptr;
        ++viewRequests;
        auto view = mapView.dequeueReusableAnnotationViewWithIdentifier("pin");
        // A view is made only when none with this identifier waits for reuse, so viewsMade
        // standing still while requests grow proves reuse. The new view must carry the same
        // identifier, or it could not be found again.
        if (!view) {
            ++viewsMade;
            view = std::make_shared<MAPinAnnotationView>(annotation, "pin");
        }
        // Set after both branches, so a new pin and a reused one open a callout alike.
        view->setCanShowCallout(true);
        return view;
    }
    std::shared_ptr<MAOverlayRenderer> mapView(MAMapView&, const std::shared_ptr<MAOverlay>& overlay) override
    {
        if (auto circle = std::dynamic_pointer_cast<MACircle>(overlay)) {
            auto renderer = std::make_shared<MACircleRenderer>(circle);
            // The pixel checks below look for this pure red and for the pure blue of the lines.
            renderer->setFillColor(Color::redColor());
            return renderer;
        }
        if (auto line = std::dynamic_pointer_cast<MAPolyline>(overlay)) {
            auto renderer = std::make_shared<MAPolylineRenderer>(line);
            renderer->setStrokeColor(Color(0, 0, 1));
            renderer->setLineWidth(6);
            return renderer;
        }
        return nullptr;
    }
    // One number per callback: the length of the list tells how often the map announced views, and
    // each entry how many came together.
    void mapView(MAMapView&, const std::vector<std::shared_ptr<MAAnnotationView>>& views) override { addedBatches.push_back(views.size()); }
    void mapView(MAMapView&, MAAnnotationView& view) override { events.push_back("select " + view.annotation()->title()); }
    void mapViewDidDeselectAnnotationView(MAMapView&, MAAnnotationView& view) override { events.push_back("deselect " + view.annotation()->title()); }
    void mapView(MAMapView&, const LocationCoordinate2D& coordinate) override
    {
        events.push_back("tap");
        tapped = coordinate;
    }
    void mapView(MAMapView&, MAUserLocation& location, bool updating) override { fixes.push_back(location.coordinate()); }
    void mapView(MAMapView&, const LocationError& error) override { events.push_back("fail"); }
    void mapViewRegionWillChangeAnimated(MAMapView&, bool animated) override { events.push_back(animated ? "will animated" : "will"); }
    void mapViewRegionDidChangeAnimated(MAMapView&, bool animated) override { events.push_back(animated ? "did animated" : "did"); }

    int viewRequests { 0 };
    int viewsMade { 0 };
    std::vector<size_t> addedBatches;
    std::vector<std::string> events;
    std::vector<LocationCoordinate2D> fixes;
    LocationCoordinate2D tapped;
};

class MapViewBehaviourTest : public MapViewTest {
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        // The map sits at the window's origin, so map points and window points have the same
        // numbers and a test can drag at a point it computed in the map.
        m_map = View::make<MAMapView>(Rect(0, 0, 320, 480));
        m_delegate = std::make_shared<MapRecordingDelegate>();
        m_map->setDelegate(m_delegate);
        m_map->setCenterCoordinate(center);
        m_map->setZoomLevel(16);
        m_window->addSubview(m_map);
        runUntilIdle();
        // Centring and zooming have already told the delegate. Clearing leaves each test with its
        // own events alone.
        m_delegate->events.clear();
    }

    // Gestures are sent and compared in window points; converting to nullptr means to the window.
    Point windowPoint(const LocationCoordinate2D& coordinate) { return m_map->convertPointTo(m_map->pointForCoordinate(coordinate), nullptr); }

    std::shared_ptr<MAMapView> m_map;
    std::shared_ptr<MapRecordingDelegate> m_delegate;
};

double distance(const Point& a, const Point& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

TEST_F(MapViewBehaviourTest, RegionChangesReachTheDelegateOnTheClock)
{
    m_map->setCenterCoordinate(MapGeometry::coordinateAtDistance(center, 200, 90));
    // Without animation both events are recorded before the call returns, so no turn of the loop
    // is needed.
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "will", "did" }));

    m_delegate->events.clear();
    m_map->setCenterCoordinate(center, true);
    EXPECT_EQ(m_delegate->events, std::vector<std::string> { "will animated" });
    // Stops 0.01 s before the end, where the second event must still be missing; the next 0.02 s
    // passes the end.
    advance(MapView::animationDuration - 0.01);
    EXPECT_EQ(m_delegate->events.size(), 1u);
    advance(0.02);
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "will animated", "did animated" }));
    // Exact equality: the animation ends on the requested centre itself and not on a last value
    // close to it.
    EXPECT_EQ(m_map->centerCoordinate(), center);

    // A drag moves the map with the finger: the point under it at the start ends under it.
    m_delegate->events.clear();
    // The coordinate is taken before the drag. Looking it up again afterwards shows whether the
    // map moved by the finger's 80 points right and 100 up.
    LocationCoordinate2D grabbed = m_map->coordinateForPoint({ 100, 300 });
    m_window->drag({ 100, 300 }, { 180, 200 });
    runUntilIdle();
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "will", "did" }));
    EXPECT_LT(distance(m_map->pointForCoordinate(grabbed), { 180, 200 }), 0.5);

    // A double tap zooms in one level and keeps the tapped point in place.
    m_delegate->events.clear();
    LocationCoordinate2D tapped = m_map->coordinateForPoint({ 60, 100 });
    m_window->doubleTap({ 60, 100 });
    // Covers the wait for further taps as well as the zoom animation.
    advance(1);
    // The fixture's zoom of 16 plus one level, which also shows that the drag before left the zoom
    // alone.
    EXPECT_DOUBLE_EQ(m_map->zoomLevel(), 17);
    EXPECT_LT(distance(m_map->pointForCoordinate(tapped), { 60, 100 }), 0.5);
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "will animated", "did animated" })) << "a double tap is no single tap";
}

TEST_F(MapViewBehaviourTest, VisibleRectangleShowsItsPointsWhicheverWayItIsGiven)
{
    MapPoint a = MapGeometry::mapPointForCoordinate(center);
    // South-east of the centre, so b has the larger x and, as y grows southwards, the larger y
    // too. The height a.y - b.y is therefore negative.
    MapPoint b = MapGeometry::mapPointForCoordinate(MapGeometry::coordinateAtDistance(center, 3000, 135));
    // From the lower corner with a negative height, as a rectangle from the south-west is given.
    m_map->setVisibleMapRect({ { a.x, b.y }, { b.x - a.x, a.y - b.y } });
    MapRect visible = m_map->visibleMapRect();
    EXPECT_TRUE(visible.contains(a) && visible.contains(b));
    EXPECT_NEAR(visible.center().x, (a.x + b.x) / 2, 1);
    EXPECT_NEAR(visible.center().y, (a.y + b.y) / 2, 1);
    // Neither ratio may fall below 1, or part of the rectangle would be cut off, and the smaller
    // must be 1 for a tight fit. The rectangle is nearly square and the view 320 by 480, so the
    // width gives 1 and the height about 1.5.
    EXPECT_NEAR(std::min(visible.size.width / (b.x - a.x), visible.size.height / (b.y - a.y)), 1, 1e-9) << "the rectangle fills the view in one direction";

    // A rectangle of no size centres at the largest zoom; the range bounds every zoom.
    m_map->setVisibleMapRect({ a, { 0, 0 } });
    EXPECT_EQ(m_map->zoomLevel(), m_map->maxZoomLevel());
    EXPECT_NEAR(MapGeometry::metersBetweenCoordinates(m_map->centerCoordinate(), center), 0, 0.01);
    m_map->setZoomLevel(1);
    // The request lies below the range and ends at its lower limit, 3.
    EXPECT_EQ(m_map->zoomLevel(), 3);
    // NaN fails every comparison, so limiting to a range would not by itself stop it. The zoom
    // must stay as it was.
    m_map->setZoomLevel(std::nan(""));
    EXPECT_EQ(m_map->zoomLevel(), 3);
}

TEST_F(MapViewBehaviourTest, AnnotationViewsAreMadeForWhatIsInViewAndReused)
{
    std::vector<std::shared_ptr<MAAnnotation>> near;
    for (double meters : { 0.0, 100.0, 200.0 })
        near.push_back(pointAt(MapGeometry::coordinateAtDistance(center, meters, 45), "p" + std::to_string(static_cast<int>(meters))));
    // 50 km north is far outside the view, so this one gets no pin until the map goes there.
    auto far = pointAt(MapGeometry::coordinateAtDistance(center, 50000, 0), "far");
    for (auto& annotation : near)
        m_map->addAnnotation(annotation);
    m_map->addAnnotation(far);
    EXPECT_EQ(m_delegate->viewRequests, 0) << "views are made on the next turn of the run loop";
    runUntilIdle();
    EXPECT_EQ(m_delegate->viewsMade, 3);
    // The three pins are announced together, in one callback.
    EXPECT_EQ(m_delegate->addedBatches, std::vector<size_t> { 3 });
    EXPECT_FALSE(m_map->viewForAnnotation(far));
    auto view = m_map->viewForAnnotation(std::static_pointer_cast<MAAnnotation>(near[0]));
    ASSERT_TRUE(view);
    // The pin's tip stands on the point.
    EXPECT_LT(distance({ view->frame().midX(), view->frame().maxY() }, m_map->pointForCoordinate(near[0]->coordinate())), 0.5);

    m_map->removeAnnotation(near[2]);
    // A removed annotation frees its view at once, without a turn of the loop.
    EXPECT_EQ(m_map->reusableAnnotationViewCount("pin"), 1u);
    m_map->addAnnotation(pointAt(MapGeometry::coordinateAtDistance(center, 50, 270), "new"));
    runUntilIdle();
    EXPECT_EQ(m_delegate->viewsMade, 3) << "the new annotation takes the freed view";
    EXPECT_EQ(m_map->reusableAnnotationViewCount("pin"), 0u);

    // Moving away recycles the views, except the selected one's; coming back takes them again.
    m_map->selectAnnotation(near[1], false);
    // Three views exist here: those of near[0], near[1] and the new pin. Leaving frees two, as the
    // selected near[1] keeps its own; the far annotation takes one, and one stays waiting.
    m_map->setCenterCoordinate(far->coordinate());
    runUntilIdle();
    EXPECT_EQ(m_delegate->viewsMade, 3) << "the far annotation takes a view the near ones gave up";
    EXPECT_TRUE(m_map->viewForAnnotation(std::static_pointer_cast<MAAnnotation>(near[1])));
    EXPECT_EQ(m_map->reusableAnnotationViewCount("pin"), 1u);
    m_map->setCenterCoordinate(center);
    // Coming back frees the far pin's view. With the one still waiting that makes two, just enough
    // for near[0] and the new pin, so nothing is made and nothing is left over.
    runUntilIdle();
    EXPECT_EQ(m_delegate->viewsMade, 3);
    EXPECT_EQ(m_map->subviews().size(), 3u);
    EXPECT_EQ(m_map->reusableAnnotationViewCount("pin"), 0u);
}

TEST_F(MapViewBehaviourTest, TapsSelectDeselectAndReachTheEmptyMap)
{
    auto annotation = pointAt(MapGeometry::coordinateAtDistance(center, 150, 0), "公司");
    annotation->setSubtitle("人民大道200号");
    m_map->addAnnotation(annotation);
    runUntilIdle();
    auto view = m_map->viewForAnnotation(std::static_pointer_cast<MAAnnotation>(annotation));
    ASSERT_TRUE(view);

    // The tap goes through the window at the middle of the pin, so finding the view under the
    // finger is part of the test.
    m_window->tap(view->convertPointTo({ view->bounds().midX(), view->bounds().midY() }, nullptr));
    // Moves just past the time in which a second tap could follow, so the tap has settled as a
    // single one.
    advance(TapGestureRecognizer::maximumTapInterval + 0.01);
    EXPECT_EQ(m_delegate->events, std::vector<std::string> { "select 公司" });
    EXPECT_TRUE(view->isSelected());
    auto callout = std::dynamic_pointer_cast<MapCalloutView>(m_map->calloutView());
    ASSERT_TRUE(callout);
    EXPECT_EQ(callout->title(), "公司");
    EXPECT_EQ(callout->subtitle(), "人民大道200号");
    // y grows downwards: the callout's lower edge must not lie below the pin's upper edge, with
    // half a point to spare.
    EXPECT_LE(callout->convertRectTo(callout->bounds(), nullptr).maxY(), view->convertRectTo(view->bounds(), nullptr).minY() + 0.5) << "above the pin";

    // Tapping the callout keeps the selection; tapping the empty map ends it.
    m_window->tap(callout->convertPointTo({ 5, 5 }, nullptr));
    advance(1);
    EXPECT_EQ(m_delegate->events, std::vector<std::string> { "select 公司" });
    // Towards the lower left, clear of the pin, which stands north of the centre, and of the
    // callout above it.
    Point blank { 40, 420 };
    m_window->tap(blank);
    advance(1);
    // The order matters: the selection ends before the tap on the map is reported.
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "select 公司", "deselect 公司", "tap" }));
    EXPECT_FALSE(m_map->calloutView());
    // Turned back into window points, the reported coordinate must be where the finger was.
    EXPECT_LT(distance(windowPoint(m_delegate->tapped), blank), 0.5);
    EXPECT_TRUE(m_map->selectedAnnotations().empty());
}

TEST_F(MapViewBehaviourTest, OverlaysAreDrawnWhereTheirCoordinatesAre)
{
    // The circle lies north-west of the centre and the line to the south-east, so neither covers
    // the pixels sampled for the other.
    LocationCoordinate2D circleCenter = MapGeometry::coordinateAtDistance(center, 300, 315);
    m_map->addOverlay(MACircle::circleWithCenterCoordinate(circleCenter, 60));
    std::vector<LocationCoordinate2D> line { MapGeometry::coordinateAtDistance(center, 400, 120), MapGeometry::coordinateAtDistance(center, 400, 170) };
    m_map->addOverlay(MAPolyline::polylineWithCoordinates(line.data(), line.size()));
    // At scale 1 a pixel of the image is a point of the view, so view points can index it
    // directly.
    Image image = Renderer::imageOfView(*m_map, 1);

    auto colorAt = [&](const Point& point) { return image.pixelColor(static_cast<int>(point.x), static_cast<int>(point.y)); };
    Point circlePoint = m_map->pointForCoordinate(circleCenter);
    // Metres divided by metres per map point give map points, and those divided by map points per
    // screen point give the radius on screen.
    double radius = 60 / MapGeometry::metersPerMapPointAtLatitude(circleCenter.latitude) / m_map->mapPointsPerPoint();
    // The samples need a circle clearly larger than a few pixels, otherwise a small shift could
    // pass or fail by chance.
    ASSERT_GT(radius, 8);
    Color inside = colorAt(circlePoint);
    EXPECT_GT(inside.red, 0.9);
    EXPECT_LT(inside.green, 0.1);
    // Four points beyond the rim keeps clear of its softened edge. Green tells the two apart: near
    // 0 in the red fill, high in the background.
    Color outside = colorAt({ circlePoint.x + radius + 4, circlePoint.y });
    EXPECT_GT(outside.green, 0.8) << "the background just past the rim";

    Point a = m_map->pointForCoordinate(line[0]), b = m_map->pointForCoordinate(line[1]);
    // The middle of the drawn segment, away from both ends. The line is 6 points wide, so rounding
    // to a whole pixel stays on it.
    Color onLine = colorAt({ (a.x + b.x) / 2, (a.y + b.y) / 2 });
    EXPECT_GT(onLine.blue, 0.9);
    EXPECT_LT(onLine.red, 0.1);

    // Removing an overlay takes its drawing away.
    m_map->removeOverlays(m_map->overlays());
    // Drawn anew, because the earlier image would still hold the circle.
    Color after = Renderer::imageOfView(*m_map, 1).pixelColor(static_cast<int>(circlePoint.x), static_cast<int>(circlePoint.y));
    EXPECT_GT(after.green, 0.8);
}

TEST_F(MapViewBehaviourTest, UserLocationFollowsTheDeviceInTheKitsDatum)
{
    auto& device = LocationDevice::shared();
    device.setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
    LocationCoordinate2D gps = MapGeometry::coordinateAtDistance(center, 250, 200);
    device.setCoordinate(gps, 30);
    m_map->setShowsUserLocation(true);
    runUntilIdle();
    ASSERT_EQ(m_delegate->fixes.size(), 1u);
    // The device speaks GPS coordinates and the kit's maps use GCJ-02, so the map has to convert
    // exactly once. Leaving it out, or doing it twice, would miss by far more than a centimetre.
    EXPECT_LT(MapGeometry::metersBetweenCoordinates(m_delegate->fixes[0], CoordinateTransform::wgs84ToGcj02(gps)), 0.01);
    auto dot = m_map->viewForAnnotation(std::static_pointer_cast<MAAnnotation>(m_map->userLocation()));
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->style(), MapAnnotationView::Style::UserLocation);
    // The dot is placed by its centre, whereas a pin stands on its lower edge.
    EXPECT_LT(distance(dot->center(), m_map->pointForCoordinate(m_delegate->fixes[0])), 0.5);
    EXPECT_TRUE(m_map->annotations().empty()) << "the user's position is not among the application's annotations";
    EXPECT_EQ(m_delegate->addedBatches, std::vector<size_t> { 1 }) << "its view is announced, so a screen can turn its callout off";

    device.failWithError({ LocationError::Code::LocationUnknown, "lost" });
    runUntilIdle();
    // The failure is the only event, so showing the position has neither moved the map nor
    // selected anything.
    EXPECT_EQ(m_delegate->events, std::vector<std::string> { "fail" });

    m_map->setShowsUserLocation(false);
    // Hiding takes the dot away inside the call, before the loop turns.
    EXPECT_FALSE(m_map->viewForAnnotation(std::static_pointer_cast<MAAnnotation>(m_map->userLocation())));
    device.setCoordinate(center);
    runUntilIdle();
    // The device has moved since, so an unchanged count shows that the map stopped listening.
    EXPECT_EQ(m_delegate->fixes.size(), 1u);
}

// The view that carries the callout stands in front of every other annotation view: pins made
// before the selection, pins added after it, and pins whose views are made again when they come back
// into sight are all drawn behind the callout, so the window's pixels inside the callout are the same
// with them hidden. (Views added later were drawn over the callout.)
TEST_F(MapViewBehaviourTest, TheCalloutStandsInFrontOfEveryOtherAnnotationView)
{
    auto opened = pointAt(center, "2026-03-09 13:30:00 人民广场站");
    auto before = pointAt(MapGeometry::coordinateAtDistance(center, 30, 0), "before");
    m_map->addAnnotation(before);
    m_map->addAnnotation(opened);
    runUntilIdle();
    m_map->selectAnnotation(opened, false);
    runUntilIdle();
    auto callout = m_map->calloutView();
    ASSERT_TRUE(callout);
    // The callout's area in the map's own points. The pins added next have their tips 4 points
    // above its lower edge, so their bodies reach up into it.
    Rect shown = callout->convertRectTo(callout->bounds(), m_map.get());
    // Pins added after the selection, where the callout stands.
    for (double x : { shown.minX() + 15, shown.midX() + 20, shown.maxX() - 10 })
        m_map->addAnnotation(pointAt(m_map->coordinateForPoint({ x, shown.maxY() - 4 }), "after"));
    runUntilIdle();
    // Away and back: the views of the other pins are made again.
    m_map->setCenterCoordinate(MapGeometry::coordinateAtDistance(center, 50000, 90));
    runUntilIdle();
    m_map->setCenterCoordinate(center);
    runUntilIdle();
    // The selected view is not recycled while out of sight, so the very same callout must still be
    // there.
    ASSERT_EQ(m_map->calloutView(), callout);
    auto carrier = m_map->viewForAnnotation(std::static_pointer_cast<MAAnnotation>(opened));
    ASSERT_TRUE(carrier);
    // Counts the other views whose frames overlap the callout. Fewer than the three pins placed
    // there would let the pixel comparison pass without proving anything.
    size_t covering = 0;
    for (auto& view : m_map->subviews())
        covering += view != carrier && view->frame().intersects(callout->convertRectTo(callout->bounds(), m_map.get()));
    ASSERT_GE(covering, 3u);

    Image withPins = Renderer::imageOfView(*m_map, 2);
    // Leaves only the view that carries the callout, which gives a picture of the callout with no
    // pin near it to compare against.
    for (auto& view : m_map->subviews())
        view->setHidden(view != carrier);
    Image calloutAlone = Renderer::imageOfView(*m_map, 2);
    // Staying 4 points inside keeps the edge out of the comparison, where what lies behind may
    // rightly show.
    Rect inside = callout->convertRectTo(callout->bounds(), m_map.get()).insetBy(4, 4);
    int differing = 0;
    // The images have two pixels per point, so the bounds in points are doubled to walk over
    // pixels.
    for (int y = static_cast<int>(inside.minY() * 2); y < static_cast<int>(inside.maxY() * 2); ++y) {
        for (int x = static_cast<int>(inside.minX() * 2); x < static_cast<int>(inside.maxX() * 2); ++x) {
            Color a = withPins.pixelColor(x, y);
            Color b = calloutAlone.pixelColor(x, y);
            // The comparison applies to the whole sum of channel differences and yields 0 or 1, so
            // this counts pixels. Up to 0.02 is let through as rounding.
            differing += std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 0.02;
        }
    }
    EXPECT_EQ(differing, 0) << "pins are drawn over the callout";
}
