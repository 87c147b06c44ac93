/*
 * Finds the user's position on an AMap map and lists the places around it. The steps follow one
 * another: a fix leads to an address request, its answer adds the row for the current position,
 * and then the first page of nearby places is sought. Rows and paging belong to the base class,
 * which gets the results through appendPlace and setOffersMorePages. A finished place search and a
 * failed request both end the progress and the busy state.
 */
#include "attendance/QXGDLocationAmendViewController.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/maps/AMapPOIAroundSearchRequest.h"
#include "platform/maps/AMapPOISearchResponse.h"
#include "platform/maps/AMapReGeocodeSearchRequest.h"
#include "platform/maps/AMapReGeocodeSearchResponse.h"
#include "platform/maps/AMapSearchAPI.h"
#include "platform/maps/MAMapView.h"
#include "platform/maps/MAPinAnnotationView.h"
#include "platform/maps/MAPointAnnotation.h"
#include "platform/maps/MAUserLocation.h"
#include "platform/runtime/WeakCallback.h"

using namespace qx;

QXGDLocationAmendViewController::QXGDLocationAmendViewController()
    : m_searchApi(std::make_unique<AMapSearchAPI>())
{
}

QXGDLocationAmendViewController::~QXGDLocationAmendViewController()
{
    if (m_maMapView) {
        m_maMapView->setShowsUserLocation(false);
        m_maMapView->setDelegate({});
        m_maMapView->removeFromSuperview();
    }
    m_searchApi->setDelegate({});
}

std::shared_ptr<MapView> QXGDLocationAmendViewController::makeMapView(const Rect& frame)
{
    m_maMapView = std::make_shared<MAMapView>(frame);
    m_maMapView->setUserTrackingMode(MAUserTrackingModeNone);
    m_maMapView->setShowsCompass(false);
    m_maMapView->setShowsScale(false);
    auto self = qx::sharedFrom(this);
    m_maMapView->setDelegate(std::weak_ptr<MAMapViewDelegate>(self));
    // The search object gets its delegate together with the map, so a request sent before this
    // point would have nobody to answer to.
    m_searchApi->setDelegate(std::weak_ptr<AMapSearchDelegate>(self));
    return m_maMapView;
}

void QXGDLocationAmendViewController::startLocating()
{
    // The bar's progress tells that places are on their way until the first page has come.
    if (auto bar = customNavigationBar(*this))
        bar->showProgress();
    m_maMapView->setShowsUserLocation(true);
}

void QXGDLocationAmendViewController::hideProgress()
{
    // The screen may have no custom bar, and then there is no progress to hide.
    if (auto bar = customNavigationBar(*this))
        bar->hideProgress();
}

void QXGDLocationAmendViewController::mapView(MAMapView& map, MAUserLocation& userLocation, bool)
{
    if (!userLocation.location())
        return;
    setLocationCoordinate(userLocation.location()->coordinate);
    // Until the row for the current position exists, the pin marks the fix under a provisional
    // title. Afterwards a late fix leaves the pin where it is.
    if (!hasCurrentPosition())
        showPin({ currentPositionTitle, {}, {}, {}, locationCoordinate() });
    if (hasCurrentPosition() || m_askedForAddress)
        return;
    // The flag is set before locating is switched off and the request is sent, so a further fix
    // stops at the test above and does not ask again.
    m_askedForAddress = true;
    map.setShowsUserLocation(false);
    auto request = std::make_shared<AMapReGeocodeSearchRequest>();
    request->location = AMapGeoPoint::locationWithLatitude(locationCoordinate().latitude, locationCoordinate().longitude);
    request->radius = static_cast<int>(nearbyRadius);
    m_searchApi->AMapReGoecodeSearch(request);
}

void QXGDLocationAmendViewController::onReGeocodeSearchDone(const std::shared_ptr<AMapReGeocodeSearchRequest>&,
    const std::shared_ptr<AMapReGeocodeSearchResponse>& response)
{
    // Without an answer, or when the base class does not take the address, no place search is
    // started.
    if (!response || !addCurrentPosition(response->regeocode.formattedAddress))
        return;
    reloadPlaces();
    poiSearch();
}

bool QXGDLocationAmendViewController::searchNearby(const LocationCoordinate2D& coordinate, int page, const std::string& keyword)
{
    auto request = std::make_shared<AMapPOIAroundSearchRequest>();
    request->location = AMapGeoPoint::locationWithLatitude(coordinate.latitude, coordinate.longitude);
    request->radius = static_cast<int>(nearbyRadius);
    // In this kit the offset is the number of rows on a page, not the position of the first row;
    // the page number does the moving.
    request->offset = pageSize;
    request->page = page;
    request->types = placeTypes;
    request->sortrule = 0;
    request->requireExtension = true;
    request->keywords = keyword;
    m_searchApi->AMapPOIAroundSearch(request);
    // True tells that the search was sent; its result comes through onPOISearchDone or
    // AMapSearchRequest.
    return true;
}

void QXGDLocationAmendViewController::onPOISearchDone(const std::shared_ptr<AMapPOIAroundSearchRequest>&, const std::shared_ptr<AMapPOISearchResponse>& response)
{
    if (response) {
        for (auto& place : response->pois)
            appendPlace({ place.name, place.province + place.city + place.district + place.address, place.city, place.address, place.location.coordinate() });
    }
    reloadPlaces();
    // The rows covered so far are compared with the total. With 20 rows a page and 45 places, page
    // index 2 gives 40 and offers more, while index 3 gives 60 and does not. Without a response no
    // more pages are offered.
    setOffersMorePages(response && pageIndex() * pageSize < response->count);
    hideProgress();
    searchEnded();
}

// The request is not looked at, so a failed address lookup ends the progress in the same way as a
// failed place search.
void QXGDLocationAmendViewController::AMapSearchRequest(const std::shared_ptr<AMapSearchObject>&, const MapServiceError&)
{
    // A failed search takes its busy notice, loading footer and progress with it.
    hideProgress();
    searchEnded();
}

void QXGDLocationAmendViewController::showPin(const PlaceRow& row)
{
    // A pin asked for before the map exists is skipped.
    if (!m_maMapView)
        return;
    // The former pin is taken off first, so the map shows one chosen place at a time.
    if (m_locationAnnotation)
        m_maMapView->removeAnnotation(m_locationAnnotation);
    m_locationAnnotation = std::make_shared<MAPointAnnotation>();
    m_locationAnnotation->setCoordinate(row.coordinate);
    m_maMapView->addAnnotation(m_locationAnnotation);
    m_maMapView->setCenterCoordinate(row.coordinate, true);
}

std::shared_ptr<MAAnnotationView> QXGDLocationAmendViewController::mapView(MAMapView&, const std::shared_ptr<MAAnnotation>& annotation)
{
    // The user's own mark is not an MAPointAnnotation and is left to the kit's default view.
    if (!std::dynamic_pointer_cast<MAPointAnnotation>(annotation))
        return nullptr;
    auto view = std::make_shared<MAPinAnnotationView>(annotation, "annotation");
    view->setImage(ImageCatalog::named("icon_destination_button"));
    view->setAnimatesDrop(true);
    view->setCanShowCallout(false);
    return view;
}
