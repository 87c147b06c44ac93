#include "attendance/QXGDAddressFieldMapViewController.h"

#include "platform/maps/AMapGeocodeSearchResponse.h"
#include "platform/maps/AMapReGeocodeSearchResponse.h"
#include "platform/maps/AMapSearchAPI.h"
#include "platform/maps/MAMapView.h"
#include "platform/maps/MAPointAnnotation.h"
#include "platform/maps/MAUserLocation.h"

using namespace qx;

QXGDAddressFieldMapViewController::QXGDAddressFieldMapViewController()
    : m_search(std::make_unique<AMapSearchAPI>())
{
}

QXGDAddressFieldMapViewController::~QXGDAddressFieldMapViewController() = default;

void QXGDAddressFieldMapViewController::connect()
{
    auto self = std::dynamic_pointer_cast<QXGDAddressFieldMapViewController>(shared_from_this());
    m_search->setDelegate(std::weak_ptr<AMapSearchDelegate>(self));
    if (m_maMapView)
        m_maMapView->setDelegate(std::weak_ptr<MAMapViewDelegate>(self));
}

std::shared_ptr<MapView> QXGDAddressFieldMapViewController::makeMapView(const Rect& frame)
{
    m_maMapView = std::make_shared<MAMapView>(frame);
    m_maMapView->setZoomLevel(16);
    return m_maMapView;
}

void QXGDAddressFieldMapViewController::startLocating()
{
    connect();
    m_maMapView->setShowsUserLocation(true);
}

void QXGDAddressFieldMapViewController::mapView(MAMapView&, MAUserLocation& location, bool updatingLocation)
{
    if (updatingLocation && location.location())
        didUpdateUserCoordinate(location.location()->coordinate);
}

void QXGDAddressFieldMapViewController::geocode(const std::string& city, const std::string& address)
{
    connect();
    auto request = std::make_shared<AMapGeocodeSearchRequest>();
    request->city = city;
    request->address = address;
    m_search->AMapGeocodeSearch(request);
}

void QXGDAddressFieldMapViewController::onGeocodeSearchDone(const std::shared_ptr<AMapGeocodeSearchRequest>&, const std::shared_ptr<AMapGeocodeSearchResponse>& response)
{
    if (!response || response->geocodes.empty()) {
        didGeocode(std::nullopt);
        return;
    }
    didGeocode(response->geocodes.front().location.coordinate());
}

void QXGDAddressFieldMapViewController::reverseGeocode(const LocationCoordinate2D& coordinate)
{
    connect();
    auto request = std::make_shared<AMapReGeocodeSearchRequest>();
    request->location = AMapGeoPoint::locationWithLatitude(coordinate.latitude, coordinate.longitude);
    m_search->AMapReGoecodeSearch(request);
}

void QXGDAddressFieldMapViewController::onReGeocodeSearchDone(const std::shared_ptr<AMapReGeocodeSearchRequest>& request, const std::shared_ptr<AMapReGeocodeSearchResponse>& response)
{
    if (!response) {
        didReverseGeocode(std::nullopt);
        return;
    }
    auto& component = response->regeocode.addressComponent;
    auto position = userCoordinate().value_or(request ? request->location.coordinate() : LocationCoordinate2D {});
    didReverseGeocode(PlaceParts { component.province, component.city, component.district,
        component.township + component.streetNumber.street + component.streetNumber.number, position });
}

void QXGDAddressFieldMapViewController::AMapSearchRequest(const std::shared_ptr<AMapSearchObject>& request, const MapServiceError&)
{
    if (std::dynamic_pointer_cast<AMapReGeocodeSearchRequest>(request))
        didReverseGeocode(std::nullopt);
    else
        didGeocode(std::nullopt);
}

void QXGDAddressFieldMapViewController::markDestination(const LocationCoordinate2D& coordinate, const std::string& title, const std::string& subtitle)
{
    auto annotation = std::make_shared<MAPointAnnotation>();
    annotation->setCoordinate(coordinate);
    annotation->setTitle(title);
    annotation->setSubtitle(subtitle);
    m_maMapView->addAnnotation(annotation);
}
