/*
 * Connects the attendance screen of the base class to the AMap kit. Fixes from the map view and
 * answers from the search object are turned into the base's did... calls, and the base's requests
 * to locate, look up an address or show a fence are turned into kit calls. makeMapView has to run
 * before locating or placing a fence, since it creates the map and sets the delegate of both kit
 * objects. The pin and the circle of the fence are kept so that they can be taken off again.
 */
#include "attendance/QXGDRegisterAttendanceViewController.h"

#include "attendance/QXGDLocationAmendViewController.h"
#include "foundation/QXColorMaker.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/maps/AMapReGeocodeSearchRequest.h"
#include "platform/maps/AMapReGeocodeSearchResponse.h"
#include "platform/maps/AMapSearchAPI.h"
#include "platform/maps/MACircle.h"
#include "platform/maps/MACircleRenderer.h"
#include "platform/maps/MAGeometry.h"
#include "platform/maps/MAMapView.h"
#include "platform/maps/MAPinAnnotationView.h"
#include "platform/maps/MAPointAnnotation.h"
#include "platform/maps/MAUserLocation.h"
#include "platform/runtime/WeakCallback.h"

using namespace qx;

// The search object lives as long as the controller, so the destructor and reverseGeocode use it
// without a null check; the map appears only with makeMapView.
QXGDRegisterAttendanceViewController::QXGDRegisterAttendanceViewController()
    : m_searchApi(std::make_unique<AMapSearchAPI>())
{
}

QXGDRegisterAttendanceViewController::~QXGDRegisterAttendanceViewController()
{
    if (m_maMapView) {
        // The user location is switched off and the delegate cleared before the map leaves its
        // superview, so that no further fix is reported to a controller being destroyed.
        m_maMapView->setShowsUserLocation(false);
        m_maMapView->setDelegate({});
        m_maMapView->removeFromSuperview();
    }
    m_searchApi->setDelegate({});
}

std::shared_ptr<MapView> QXGDRegisterAttendanceViewController::makeMapView(const Rect& frame)
{
    m_maMapView = std::make_shared<MAMapView>(frame);
    // Without kit tracking, the map doesn't move by itself with each fix; centring is left to
    // didRunFenceRule.
    m_maMapView->setUserTrackingMode(MAUserTrackingModeNone);
    m_maMapView->setShowsCompass(false);
    m_maMapView->setShowsScale(false);
    // Both delegates are weak references, because the controller owns the map and the search
    // object and strong ones would form a cycle.
    auto self = qx::sharedFrom(this);
    m_maMapView->setDelegate(std::weak_ptr<MAMapViewDelegate>(self));
    m_searchApi->setDelegate(std::weak_ptr<AMapSearchDelegate>(self));
    return m_maMapView;
}

void QXGDRegisterAttendanceViewController::startLocating()
{
    // The AMap location starts with the map view's user location.
    m_maMapView->setShowsUserLocation(true);
}

void QXGDRegisterAttendanceViewController::mapView(MAMapView&, MAUserLocation& userLocation, bool)
{
    // An update may come without a location; it is dropped here, so the base sees only updates
    // that carry a coordinate.
    if (!userLocation.location())
        return;
    didUpdateLocation(userLocation.location()->coordinate);
}

void QXGDRegisterAttendanceViewController::mapView(MAMapView&, const LocationError&)
{
    didFailToLocate();
}

// Sends the request and returns at once. The answer comes later, through onReGeocodeSearchDone, or
// through AMapSearchRequest when the request fails.
void QXGDRegisterAttendanceViewController::reverseGeocode(const LocationCoordinate2D& coordinate)
{
    auto request = std::make_shared<AMapReGeocodeSearchRequest>();
    request->location = AMapGeoPoint::locationWithLatitude(coordinate.latitude, coordinate.longitude);
    request->radius = 100;
    m_searchApi->AMapReGoecodeSearch(request);
}

void QXGDRegisterAttendanceViewController::onReGeocodeSearchDone(const std::shared_ptr<AMapReGeocodeSearchRequest>&,
    const std::shared_ptr<AMapReGeocodeSearchResponse>& response)
{
    // A missing response and an empty address are handled alike, as an answered lookup without an
    // address. A failed request takes the other path, didFailToFindAddress.
    if (response && !response->regeocode.formattedAddress.empty())
        didReceiveAddress(response->regeocode.formattedAddress);
    else
        didFindNoAddress();
}

void QXGDRegisterAttendanceViewController::AMapSearchRequest(const std::shared_ptr<AMapSearchObject>&, const MapServiceError&)
{
    didFailToFindAddress();
}

// The two fields hold one pin and one circle. Call removeFence before placing another fence, or
// the earlier pair stays on the map with nothing here left to remove it by.
void QXGDRegisterAttendanceViewController::placeFence(const LocationCoordinate2D& centre, long long radius)
{
    m_registerAnnotation = std::make_shared<MAPointAnnotation>();
    m_registerAnnotation->setCoordinate(centre);
    m_maMapView->addAnnotation(m_registerAnnotation);
    m_circle = MACircle::circleWithCenterCoordinate(centre, static_cast<double>(radius));
    m_maMapView->addOverlay(m_circle);
}

void QXGDRegisterAttendanceViewController::removeFence()
{
    if (m_registerAnnotation)
        m_maMapView->removeAnnotation(m_registerAnnotation);
    if (m_circle)
        m_maMapView->removeOverlay(m_circle);
    // Clearing the fields makes a repeated call do nothing, and a call before any fence was placed
    // is equally harmless.
    m_registerAnnotation.reset();
    m_circle.reset();
}

double QXGDRegisterAttendanceViewController::metersBetween(const LocationCoordinate2D& a, const LocationCoordinate2D& b) const
{
    // The kit measures between projected map points, so both coordinates are converted first; the
    // result is in metres.
    return MAMetersBetweenMapPoints(MAMapPointForCoordinate(a), MAMapPointForCoordinate(b));
}

void QXGDRegisterAttendanceViewController::didRunFenceRule()
{
    // The rule may run before the map is built, and then there is nothing to centre.
    if (!m_maMapView)
        return;
    if (functionState().fenceApplies())
        m_maMapView->setCenterCoordinate(functionState().registerCooddinate(), true);
    else if (updateUserLocationDone())
        m_maMapView->setCenterCoordinate(locationCoordinate(), true);
}

std::shared_ptr<MAAnnotationView> QXGDRegisterAttendanceViewController::mapView(MAMapView& map, const std::shared_ptr<MAAnnotation>& annotation)
{
    // The user's own position keeps the kit's view.
    if (!std::dynamic_pointer_cast<MAPointAnnotation>(annotation))
        return nullptr;
    auto view = map.dequeueReusableAnnotationViewWithIdentifier("annotation");
    if (!view)
        view = std::make_shared<MAPinAnnotationView>(annotation, "annotation");
    // The image and the flags are set on new and reused views alike, so a recycled pin looks the
    // same as a fresh one.
    view->setImage(ImageCatalog::named("icon_destination_button"));
    view->setAnimatesDrop(true);
    view->setCanShowCallout(false);
    return view;
}

std::shared_ptr<MAOverlayRenderer> QXGDRegisterAttendanceViewController::mapView(MAMapView&, const std::shared_ptr<MAOverlay>& overlay)
{
    // Only circles get a renderer here, which covers the fence, the one overlay this class adds.
    auto circle = std::dynamic_pointer_cast<MACircle>(overlay);
    if (!circle)
        return nullptr;
    auto renderer = std::make_shared<MACircleRenderer>(circle);
    renderer->setFillColor(Color::cyanColor().withAlpha(0.7));
    renderer->setStrokeColor(QXColorMaker::green008756WithAlpha(0.5));
    renderer->setLineWidth(1);
    return renderer;
}

void QXGDRegisterAttendanceViewController::mapView(MAMapView&, const LocationCoordinate2D&)
{
    didTapMap();
}

// Selecting an annotation counts as a tap on the map, so a tap that lands on the pin has the same
// effect as one beside it.
void QXGDRegisterAttendanceViewController::mapView(MAMapView&, MAAnnotationView&)
{
    didTapMap();
}

std::shared_ptr<ViewController> QXGDRegisterAttendanceViewController::makeLocationAmendScreen(std::function<void(const std::string&)> amendDone)
{
    auto amend = std::make_shared<QXGDLocationAmendViewController>();
    // Only the confirmation is passed on. No cancel block is set, so cancelling the amend screen
    // just closes it.
    amend->setAmendDoneBlock(std::move(amendDone));
    return amend;
}
