/*
 * Finds where the user is, lists the places around that point and shows a chosen one as a pin.
 * startLocating() connects the three services; the fix it brings goes through
 * didUpdateBMKUserLocation() to a reverse geocode, whose answer starts the list. Searches go out
 * through searchNearby() and come back in onGetPoiResult(). Both answers pass their places through
 * addPoiInfo(), which measures from the coordinate the fix stored, so that coordinate has to be
 * set before either request.
 */
#include "attendance/QXBDLocationAmendViewController.h"

#include "foundation/QXProgressHUD.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/maps/BMKGeoCodeSearch.h"
#include "platform/maps/BMKGeometry.h"
#include "platform/maps/BMKLocationService.h"
#include "platform/maps/BMKMapView.h"
#include "platform/maps/BMKPinAnnotationView.h"
#include "platform/maps/BMKPoiSearch.h"
#include "platform/maps/BMKPointAnnotation.h"
#include "platform/runtime/WeakCallback.h"

using namespace qx;

QXBDLocationAmendViewController::QXBDLocationAmendViewController()
    : m_locService(std::make_unique<BMKLocationService>())
    , m_geoCodeSearch(std::make_unique<BMKGeoCodeSearch>())
    , m_poisearch(std::make_unique<BMKPoiSearch>())
{
    m_locService->setDistanceFilter(50);
}

QXBDLocationAmendViewController::~QXBDLocationAmendViewController()
{
    // The map exists only if makeMapView() ran, so it is tested here; the three services come from
    // the constructor and need no test.
    if (m_bmkMapView) {
        m_bmkMapView->removeOverlays(m_bmkMapView->overlays());
        m_bmkMapView->removeAnnotations(m_bmkMapView->annotations());
        m_bmkMapView->setDelegate({});
    }
    m_geoCodeSearch->setDelegate({});
    m_poisearch->setDelegate({});
    m_locService->stopUserLocationService();
    m_locService->setDelegate({});
}


std::shared_ptr<MapView> QXBDLocationAmendViewController::makeMapView(const Rect& frame)
{
    m_bmkMapView = std::make_shared<BMKMapView>(frame);
    auto self = qx::sharedFrom(this);
    m_bmkMapView->setDelegate(std::weak_ptr<BMKMapViewDelegate>(self));
    // lifecycleMapView() answers null until the map is stored above, so the map is told of its
    // appearance here, as soon as it exists.
    m_bmkMapView->viewWillAppear();
    return m_bmkMapView;
}

void QXBDLocationAmendViewController::startLocating()
{
    // A weak pointer to this object can be had only once a shared pointer owns it, which rules out
    // the constructor. The delegates are in place before the service starts, so the first fix
    // finds its receiver.
    auto self = qx::sharedFrom(this);
    m_locService->setDelegate(std::weak_ptr<BMKLocationServiceDelegate>(self));
    m_geoCodeSearch->setDelegate(std::weak_ptr<BMKGeoCodeSearchDelegate>(self));
    m_poisearch->setDelegate(std::weak_ptr<BMKPoiSearchDelegate>(self));
    m_locService->startUserLocationService();
}

void QXBDLocationAmendViewController::didUpdateBMKUserLocation(const BMKUserLocation& location)
{
    // Fixes that arrive once a current position is held are dropped, so the list does not shift
    // under the user as they move.
    if (!location.location() || hasCurrentPosition())
        return;
    setLocationCoordinate(location.location()->coordinate);
    m_geoCodeSearch->reverseGeoCode(BMKReverseGeoCodeOption { locationCoordinate() });
}

void QXBDLocationAmendViewController::onGetReverseGeoCodeResult(BMKGeoCodeSearch&, const BMKReverseGeoCodeResult& result, int errorCode)
{
    if (errorCode != 0 || !addCurrentPosition(result.address))
        return;
    for (auto& place : result.poiList) {
        if (!addPoiInfo(place))
            break;
    }
    reloadPlaces();
}

bool QXBDLocationAmendViewController::addPoiInfo(const BMKPoiInfo& place)
{
    // The kit measures between projected map points, so both coordinates are converted first. A
    // place at 299.9 m is added; one at exactly 300 m is refused.
    double meters = BMKMetersBetweenMapPoints(BMKMapPointForCoordinate(place.pt), BMKMapPointForCoordinate(locationCoordinate()));
    if (meters >= nearbyRadius)
        return false;
    appendPlace({ place.name, place.address, place.city, place.address, place.pt });
    return true;
}

bool QXBDLocationAmendViewController::searchNearby(const LocationCoordinate2D& coordinate, int page, const std::string& keyword)
{
    BMKNearbySearchOption option;
    option.location = coordinate;
    option.radius = static_cast<int>(nearbyRadius);
    option.sortType = 1;
    option.pageIndex = page;
    option.pageCapacity = pageSize;
    option.keyword = keyword;
    bool sent = m_poisearch->poiSearchNearBy(option);
    if (!sent)
        QXProgressHUD::alertWithTitle(stoppedAlert, Value());
    return sent;
}

void QXBDLocationAmendViewController::onGetPoiResult(BMKPoiSearch&, const BMKPoiResult& result, int errorCode)
{
    if (errorCode != 0) {
        // Whatever went wrong, the busy notice goes with the search.
        searchEnded();
        reloadPlaces();
        return;
    }
    searchEnded(isFirstPage() ? "查询完成" : "");
    // Pages count from 0. With 15 places a page and 31 in total, page 0 reaches 15 and offers
    // more, page 1 reaches 30 and leaves the offer as it was, and page 2 reaches 45 and withdraws
    // it.
    if (pageSize * pageIndex() + pageSize >= result.totalPoiNum)
        setOffersMorePages(false);
    else if (isFirstPage())
        setOffersMorePages(true);
    // This runs after the count check so that a place out of range can withdraw an offer of more
    // pages just made above.
    for (auto& place : result.poiInfoList) {
        if (!addPoiInfo(place)) {
            setOffersMorePages(false);
            break;
        }
    }
    reloadPlaces();
}

void QXBDLocationAmendViewController::showPin(const PlaceRow& row)
{
    if (!m_bmkMapView)
        return;
    // The previous pin goes first, so the map holds one chosen place at a time.
    if (m_locationAnnotation)
        m_bmkMapView->removeAnnotation(m_locationAnnotation);
    m_locationAnnotation = std::make_shared<BMKPointAnnotation>();
    m_locationAnnotation->setCoordinate(row.coordinate);
    m_bmkMapView->addAnnotation(m_locationAnnotation);
    // The map asks for a pin's view only while the pin is in sight; a pin far from the map's
    // centre would otherwise never bring the map to it.
    m_bmkMapView->setCenterCoordinate(row.coordinate, true);
}

std::shared_ptr<BMKAnnotationView> QXBDLocationAmendViewController::mapView(BMKMapView& map, const std::shared_ptr<BMKAnnotation>& annotation)
{
    auto view = map.dequeueReusableAnnotationViewWithIdentifier("annotation");
    if (!view)
        view = std::make_shared<BMKPinAnnotationView>(annotation, "annotation");
    view->setImage(ImageCatalog::named("icon_destination_button"));
    view->setAnimatesDrop(true);
    view->setCanShowCallout(false);
    map.setCenterCoordinate(annotation->coordinate(), true);
    return view;
}
