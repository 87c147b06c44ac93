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

using namespace qx;

QXBDRegisterAttendanceViewController::QXBDRegisterAttendanceViewController()
    : m_locService(std::make_unique<BMKLocationService>())
    , m_geoCodeSearch(std::make_unique<BMKGeoCodeSearch>())
{
    m_locService->setDistanceFilter(10);
}

QXBDRegisterAttendanceViewController::~QXBDRegisterAttendanceViewController()
{
    if (m_bmkMapView) {
        m_bmkMapView->removeOverlays(m_bmkMapView->overlays());
        m_bmkMapView->removeAnnotations(m_bmkMapView->annotations());
        m_bmkMapView->setDelegate({});
        m_bmkMapView->removeFromSuperview();
    }
    m_geoCodeSearch->setDelegate({});
    m_locService->setDelegate({});
    m_locService->stopUserLocationService();
}


std::shared_ptr<MapView> QXBDRegisterAttendanceViewController::makeMapView(const Rect& frame)
{
    m_bmkMapView = std::make_shared<BMKMapView>(frame);
    m_bmkMapView->setUserTrackingMode(BMKUserTrackingModeNone);
    m_bmkMapView->setShowsUserLocation(true);
    auto self = std::dynamic_pointer_cast<QXBDRegisterAttendanceViewController>(shared_from_this());
    m_bmkMapView->setDelegate(std::weak_ptr<BMKMapViewDelegate>(self));
    m_bmkMapView->viewWillAppear();
    return m_bmkMapView;
}

void QXBDRegisterAttendanceViewController::startLocating()
{
    // The service starts with the screen; its fixes reach the screen once the views exist.
    auto self = std::dynamic_pointer_cast<QXBDRegisterAttendanceViewController>(shared_from_this());
    m_locService->setDelegate(std::weak_ptr<BMKLocationServiceDelegate>(self));
    m_geoCodeSearch->setDelegate(std::weak_ptr<BMKGeoCodeSearchDelegate>(self));
    m_locService->startUserLocationService();
}

void QXBDRegisterAttendanceViewController::didUpdateBMKUserLocation(const BMKUserLocation& location)
{
    if (!location.location())
        return;
    m_bmkMapView->updateLocationData(location);
    didUpdateLocation(location.location()->coordinate);
}

void QXBDRegisterAttendanceViewController::didFailToLocateUserWithError(const LocationError&)
{
    didFailToLocate();
}

void QXBDRegisterAttendanceViewController::reverseGeocode(const LocationCoordinate2D& coordinate)
{
    m_geoCodeSearch->reverseGeoCode(BMKReverseGeoCodeOption { coordinate });
}

void QXBDRegisterAttendanceViewController::onGetReverseGeoCodeResult(BMKGeoCodeSearch&, const BMKReverseGeoCodeResult& result, int errorCode)
{
    if (errorCode == 0)
        didReceiveAddress(result.address);
}

void QXBDRegisterAttendanceViewController::placeFence(const LocationCoordinate2D& centre, long long radius)
{
    m_registerAnnotation = std::make_shared<BMKPointAnnotation>();
    m_registerAnnotation->setCoordinate(centre);
    m_bmkMapView->addAnnotation(m_registerAnnotation);
    m_circle = BMKCircle::circleWithCenterCoordinate(centre, static_cast<double>(radius));
    m_bmkMapView->addOverlay(m_circle);
    m_bmkMapView->setCenterCoordinate(centre, true);
}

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
    view->setImage(ImageCatalog::named("icon_destination_button"));
    view->setAnimatesDrop(true);
    view->setCanShowCallout(false);
    return view;
}

std::shared_ptr<BMKOverlayView> QXBDRegisterAttendanceViewController::mapView(BMKMapView&, const std::shared_ptr<BMKOverlay>& overlay)
{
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
    didTapMap();
}

std::shared_ptr<ViewController> QXBDRegisterAttendanceViewController::makeLocationAmendScreen(std::function<void(const std::string&)> amendDone)
{
    auto amend = std::make_shared<QXBDLocationAmendViewController>();
    amend->setAmendDoneBlock(std::move(amendDone));
    return amend;
}
