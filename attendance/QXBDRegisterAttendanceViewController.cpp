/*
 * Supplies the Baidu services an attendance screen needs: position fixes, addresses for
 * coordinates, and the drawing of the fence. The location service runs from the constructor on and
 * reports through a relay, but a fix reaches the base class once startLocating has set
 * m_viewsReady. makeMapView has to come before startLocating, because the fix handler uses the map
 * view without testing it. An address request leaves through reverseGeocode, and its answer is
 * sorted into found, no address or failed. Taps on blank map, on a place and on an overlay end in
 * the same base call.
 */
#include "attendance/QXBDRegisterAttendanceViewController.h"

#include "attendance/QXBDLocationAmendViewController.h"
#include "foundation/QXColorMaker.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/maps/BMKCircle.h"
#include "platform/maps/BMKCircleView.h"
#include "platform/maps/BMKGeoCodeSearch.h"
#include "platform/maps/BMKGeometry.h"
#include "platform/maps/BMKLocationService.h"
#include "platform/maps/BMKMapView.h"
#include "platform/maps/BMKPinAnnotationView.h"
#include "platform/maps/BMKPointAnnotation.h"
#include "platform/maps/BMKSearchErrorCode.h"
#include "platform/runtime/WeakCallback.h"

using namespace qx;

// The pointer back to the screen is raw and does not keep the screen alive. It holds good until
// the screen's destructor calls detach; a callback after that finds null and does nothing.
class QXBDRegisterAttendanceViewController::LocationRelay : public BMKLocationServiceDelegate {
public:
    explicit LocationRelay(QXBDRegisterAttendanceViewController& owner)
        : m_owner(&owner)
    {
    }
    void detach() { m_owner = nullptr; }
    void didUpdateBMKUserLocation(const BMKUserLocation& location) override
    {
        if (m_owner)
            m_owner->didUpdateBMKUserLocation(location);
    }
    void didFailToLocateUserWithError(const LocationError& error) override
    {
        if (m_owner)
            m_owner->didFailToLocateUserWithError(error);
    }

private:
    QXBDRegisterAttendanceViewController* m_owner;
};

QXBDRegisterAttendanceViewController::QXBDRegisterAttendanceViewController()
    : m_locationRelay(std::make_shared<LocationRelay>(*this))
    , m_locService(std::make_unique<BMKLocationService>())
    , m_geoCodeSearch(std::make_unique<BMKGeoCodeSearch>())
{
    // The position is sought from the screen's creation on, so a fix (or a failure) may come
    // before the server's time and the views; startLocating hands it over then.
    m_locService->setDistanceFilter(10);
    // The service is given a weak pointer, so m_locationRelay is what keeps the relay alive.
    m_locService->setDelegate(std::weak_ptr<BMKLocationServiceDelegate>(m_locationRelay));
    m_locService->startUserLocationService();
}

QXBDRegisterAttendanceViewController::~QXBDRegisterAttendanceViewController()
{
    // A screen closed before its map was made has no map view, yet its search and location service
    // still have to be shut down below.
    if (m_bmkMapView) {
        m_bmkMapView->removeOverlays(m_bmkMapView->overlays());
        m_bmkMapView->removeAnnotations(m_bmkMapView->annotations());
        m_bmkMapView->setDelegate({});
        m_bmkMapView->removeFromSuperview();
    }
    m_geoCodeSearch->setDelegate({});
    // The relay lets go of the screen before the service is stopped, so a callback during the
    // remaining steps cannot reach a screen that is being destroyed.
    m_locationRelay->detach();
    m_locService->setDelegate({});
    m_locService->stopUserLocationService();
}


std::shared_ptr<MapView> QXBDRegisterAttendanceViewController::makeMapView(const Rect& frame)
{
    m_bmkMapView = std::make_shared<BMKMapView>(frame);
    m_bmkMapView->setUserTrackingMode(BMKUserTrackingModeNone);
    m_bmkMapView->setShowsUserLocation(true);
    auto self = qx::sharedFrom(this);
    m_bmkMapView->setDelegate(std::weak_ptr<BMKMapViewDelegate>(self));
    // QXBDMapLifecycle passes an appearance on when the map view already exists at that moment, so
    // a map made later than that is told here.
    m_bmkMapView->viewWillAppear();
    return m_bmkMapView;
}

void QXBDRegisterAttendanceViewController::startLocating()
{
    // The service runs since the screen was made; its fixes reach the screen once the views exist,
    // beginning with the one it may already hold (a resting user's next fix may be long in coming).
    auto self = qx::sharedFrom(this);
    m_geoCodeSearch->setDelegate(std::weak_ptr<BMKGeoCodeSearchDelegate>(self));
    // This has to be set before the handover below, because didUpdateBMKUserLocation drops fixes
    // while it is false.
    m_viewsReady = true;
    m_locService->startUserLocationService();
    // A fix the service holds wins over an earlier failure: after a failure followed by a fix, the
    // base class hears of the fix alone.
    if (m_locService->userLocation().location())
        didUpdateBMKUserLocation(m_locService->userLocation());
    else if (m_failedBeforeViews)
        didFailToLocate();
}

void QXBDRegisterAttendanceViewController::didUpdateBMKUserLocation(const BMKUserLocation& location)
{
    // Before the views the service keeps the fix; startLocating takes it from there.
    if (!location.location() || !m_viewsReady)
        return;
    // The Baidu map does not listen to the location service itself; its mark for the user moves
    // through this call.
    m_bmkMapView->updateLocationData(location);
    didUpdateLocation(location.location()->coordinate);
}

void QXBDRegisterAttendanceViewController::didFailToLocateUserWithError(const LocationError&)
{
    // The failure is kept as a flag without its error, which is enough because didFailToLocate
    // takes none.
    if (!m_viewsReady) {
        m_failedBeforeViews = true;
        return;
    }
    didFailToLocate();
}

void QXBDRegisterAttendanceViewController::reverseGeocode(const LocationCoordinate2D& coordinate)
{
    m_geoCodeSearch->reverseGeoCode(BMKReverseGeoCodeOption { coordinate });
}

void QXBDRegisterAttendanceViewController::onGetReverseGeoCodeResult(BMKGeoCodeSearch&, const BMKReverseGeoCodeResult& result, int errorCode)
{
    // A successful answer with an empty address counts as no address, the same as "not found".
    // Other error codes are reported as a failed lookup.
    if (errorCode == BMKSearchNoError && !result.address.empty())
        didReceiveAddress(result.address);
    else if (errorCode == BMKSearchNoError || errorCode == BMKSearchResultNotFound)
        didFindNoAddress();
    else
        didFailToFindAddress();
}

// The members hold one pin and one circle. A fence already shown has to be taken off with
// removeFence first, or its objects would stay on the map with nothing here pointing to them. The
// radius is in metres.
void QXBDRegisterAttendanceViewController::placeFence(const LocationCoordinate2D& centre, long long radius)
{
    m_registerAnnotation = std::make_shared<BMKPointAnnotation>();
    m_registerAnnotation->setCoordinate(centre);
    m_bmkMapView->addAnnotation(m_registerAnnotation);
    m_circle = BMKCircle::circleWithCenterCoordinate(centre, static_cast<double>(radius));
    m_bmkMapView->addOverlay(m_circle);
    m_bmkMapView->setCenterCoordinate(centre, true);
}

// The null tests allow a call when no fence is placed, and the resets make a second call in a row
// do nothing.
void QXBDRegisterAttendanceViewController::removeFence()
{
    if (m_registerAnnotation)
        m_bmkMapView->removeAnnotation(m_registerAnnotation);
    if (m_circle)
        m_bmkMapView->removeOverlay(m_circle);
    m_registerAnnotation.reset();
    m_circle.reset();
}

double QXBDRegisterAttendanceViewController::metersBetween(const LocationCoordinate2D& a, const LocationCoordinate2D& b) const
{
    // The kit measures between projected map points, so both coordinates are converted first; the
    // result is in metres.
    return BMKMetersBetweenMapPoints(BMKMapPointForCoordinate(a), BMKMapPointForCoordinate(b));
}

void QXBDRegisterAttendanceViewController::didApplyEnabling(const AttendanceFunctionState::Enabling& enabling)
{
    if (enabling.centreOnUser)
        m_bmkMapView->setCenterCoordinate(locationCoordinate(), true);
}

std::shared_ptr<BMKAnnotationView> QXBDRegisterAttendanceViewController::mapView(BMKMapView& map, const std::shared_ptr<BMKAnnotation>& annotation)
{
    auto view = map.dequeueReusableAnnotationViewWithIdentifier("annotation");
    if (!view)
        view = std::make_shared<BMKPinAnnotationView>(annotation, "annotation");
    // The look is set on new and reused pin views alike.
    view->setImage(ImageCatalog::named("icon_destination_button"));
    view->setAnimatesDrop(true);
    view->setCanShowCallout(false);
    return view;
}

std::shared_ptr<BMKOverlayView> QXBDRegisterAttendanceViewController::mapView(BMKMapView&, const std::shared_ptr<BMKOverlay>& overlay)
{
    // placeFence adds a circle; an overlay of another kind gets no view.
    auto circle = std::dynamic_pointer_cast<BMKCircle>(overlay);
    if (!circle)
        return nullptr;
    auto view = std::make_shared<BMKCircleView>(circle);
    view->setFillColor(Color::cyanColor().withAlpha(0.7));
    view->setStrokeColor(QXColorMaker::green008756WithAlpha(0.5));
    view->setLineWidth(1);
    return view;
}

void QXBDRegisterAttendanceViewController::mapView(BMKMapView&, const LocationCoordinate2D&)
{
    didTapMap();
}

void QXBDRegisterAttendanceViewController::mapView(BMKMapView&, const BMKMapPoi&)
{
    didTapMap();
}

void QXBDRegisterAttendanceViewController::mapView(BMKMapView&, BMKOverlayView&)
{
    // A tap on the fence's circle is reported for the overlay and not as a blank map tap, so it is
    // passed on separately.
    didTapMap();
}

std::shared_ptr<ViewController> QXBDRegisterAttendanceViewController::makeLocationAmendScreen(std::function<void(const std::string&)> amendDone)
{
    auto amend = std::make_shared<QXBDLocationAmendViewController>();
    amend->setAmendDoneBlock(std::move(amendDone));
    return amend;
}
