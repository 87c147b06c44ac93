#include "attendance/QXBDAddressFieldMapViewController.h"

#include "platform/maps/BMKGeoCodeSearch.h"
#include "platform/maps/BMKLocationService.h"
#include "platform/maps/BMKMapView.h"
#include "platform/maps/BMKPointAnnotation.h"

using namespace qx;

QXBDAddressFieldMapViewController::QXBDAddressFieldMapViewController()
    : m_locationService(std::make_unique<BMKLocationService>())
    , m_geocoder(std::make_unique<BMKGeoCodeSearch>())
{
}

// The location service stops the device's updates itself when it goes.
QXBDAddressFieldMapViewController::~QXBDAddressFieldMapViewController() = default;

std::shared_ptr<MapView> QXBDAddressFieldMapViewController::makeMapView(const Rect& frame)
{
    m_bmkMapView = std::make_shared<BMKMapView>(frame);
    m_bmkMapView->setZoomLevel(16);
    m_bmkMapView->setShowsUserLocation(true);
    return m_bmkMapView;
}

void QXBDAddressFieldMapViewController::viewWillAppear(bool animated)
{
    QXAddressFieldMapViewController::viewWillAppear(animated);
    if (m_bmkMapView)
        m_bmkMapView->viewWillAppear();
}

void QXBDAddressFieldMapViewController::viewWillDisappear(bool animated)
{
    QXAddressFieldMapViewController::viewWillDisappear(animated);
    if (m_bmkMapView)
        m_bmkMapView->viewWillDisappear();
}

void QXBDAddressFieldMapViewController::startLocating()
{
    auto self = std::dynamic_pointer_cast<QXBDAddressFieldMapViewController>(shared_from_this());
    m_locationService->setDelegate(std::weak_ptr<BMKLocationServiceDelegate>(self));
    m_geocoder->setDelegate(std::weak_ptr<BMKGeoCodeSearchDelegate>(self));
    m_locationService->startUserLocationService();
}

void QXBDAddressFieldMapViewController::didUpdateBMKUserLocation(const BMKUserLocation& location)
{
    if (!location.location())
        return;
    m_bmkMapView->updateLocationData(location);
    didUpdateUserCoordinate(location.location()->coordinate);
}

void QXBDAddressFieldMapViewController::geocode(const std::string& city, const std::string& address)
{
    auto self = std::dynamic_pointer_cast<QXBDAddressFieldMapViewController>(shared_from_this());
    m_geocoder->setDelegate(std::weak_ptr<BMKGeoCodeSearchDelegate>(self));
    m_geocoder->geoCode(BMKGeoCodeSearchOption { city, address });
}

void QXBDAddressFieldMapViewController::onGetGeoCodeResult(BMKGeoCodeSearch&, const BMKGeoCodeResult& result, int errorCode)
{
    didGeocode(errorCode == 0 ? std::optional<LocationCoordinate2D>(result.location) : std::nullopt);
}

void QXBDAddressFieldMapViewController::reverseGeocode(const LocationCoordinate2D& coordinate)
{
    if (!m_geocoder->reverseGeoCode(BMKReverseGeoCodeOption { coordinate }))
        didReverseGeocode(std::nullopt);
}

void QXBDAddressFieldMapViewController::onGetReverseGeoCodeResult(BMKGeoCodeSearch&, const BMKReverseGeoCodeResult& result, int errorCode)
{
    if (errorCode != 0) {
        didReverseGeocode(std::nullopt);
        return;
    }
    auto& detail = result.addressDetail;
    // The value carries the user's own position, not the nearest known place's.
    auto position = userCoordinate().value_or(result.location);
    didReverseGeocode(PlaceParts { detail.province, detail.city, detail.district, detail.streetName + detail.streetNumber, position });
}

void QXBDAddressFieldMapViewController::markDestination(const LocationCoordinate2D& coordinate, const std::string& title, const std::string& subtitle)
{
    auto annotation = std::make_shared<BMKPointAnnotation>();
    annotation->setCoordinate(coordinate);
    annotation->setTitle(title);
    annotation->setSubtitle(subtitle);
    m_bmkMapView->addAnnotation(annotation);
}
