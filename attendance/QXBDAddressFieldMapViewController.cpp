/*
 * Carries out the address field map with the Baidu map kit: its map view, location service and
 * geocoders. Fixes from the location service move the user's annotation and go to the base class,
 * which asks back for a reverse geocode; each lookup gets a geocoder of its own, kept in
 * m_searches until it has answered. Delegates for the map and location service are attached on
 * appearing and detached on disappearing, so the controller has to be owned by a shared pointer
 * before it is shown. Selecting a mark centres the map on it.
 */
#include "attendance/QXBDAddressFieldMapViewController.h"

#include "attendance/QXMKGeoCodeSearch.h"
#include "attendance/QXMapPaopaoView.h"
#include "foundation/QXCommonUtil.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/maps/BMKActionPaopaoView.h"
#include "platform/maps/BMKGeoCodeResult.h"
#include "platform/maps/BMKGeoCodeSearchOption.h"
#include "platform/maps/BMKLocationService.h"
#include "platform/maps/BMKMapView.h"
#include "platform/maps/BMKPinAnnotationView.h"
#include "platform/maps/BMKPointAnnotation.h"
#include "platform/maps/BMKReverseGeoCodeOption.h"
#include "platform/maps/BMKReverseGeoCodeResult.h"
#include "platform/maps/BMKUserLocation.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"

#include <algorithm>

using namespace qx;

QXBDAddressFieldMapViewController::QXBDAddressFieldMapViewController()
    : m_locationService(std::make_unique<BMKLocationService>())
    , m_destinationAnnotation(std::make_shared<BMKPointAnnotation>())
    , m_userLocationAnnotation(std::make_shared<BMKPointAnnotation>())
{
}

QXBDAddressFieldMapViewController::~QXBDAddressFieldMapViewController()
{
    // Lookups may still be open and the location service running when the screen goes, so they are
    // detached and stopped before the members are destroyed. The map view exists only if the
    // screen was loaded.
    for (auto& search : m_searches)
        search->setDelegate({});
    m_locationService->setDelegate({});
    m_locationService->stopUserLocationService();
    if (m_bmkMapView) {
        auto overlays = m_bmkMapView->overlays();
        m_bmkMapView->removeOverlays(overlays);
        auto annotations = m_bmkMapView->annotations();
        m_bmkMapView->removeAnnotations(annotations);
        m_bmkMapView->setDelegate({});
        m_bmkMapView->removeFromSuperview();
    }
}

std::shared_ptr<MapView> QXBDAddressFieldMapViewController::makeMapView(const Rect& frame)
{
    m_bmkMapView = std::make_shared<BMKMapView>(frame);
    m_bmkMapView->setUserTrackingMode(BMKUserTrackingModeNone);
    m_bmkMapView->setShowsUserLocation(true);
    m_bmkMapView->setZoomLevel(14);
    // The title is copied here, while the base class builds its views, so the screen's title has
    // to be set before loading. The subtitle is not worked out yet at this point and follows in
    // startLocating.
    m_destinationAnnotation->setTitle(title());
    m_userLocationAnnotation->setTitle(QXCommonUtil::getLocalizedStringWithKey("myPlace"));
    return m_bmkMapView;
}

void QXBDAddressFieldMapViewController::startLocating()
{
    m_destinationAnnotation->setSubtitle(destinationSubtitle());
    m_locationService->setDistanceFilter(locationDistanceFilter);
    // Tells viewWillAppear that locating was asked for, so that it starts the service again after
    // viewWillDisappear has stopped it. The service has no delegate until then.
    m_locating = true;
    m_locationService->startUserLocationService();
}

void QXBDAddressFieldMapViewController::viewWillAppear(bool animated)
{
    QXBDMapLifecycle::viewWillAppear(animated);
    auto self = qx::sharedFrom(this);
    if (m_bmkMapView)
        m_bmkMapView->setDelegate(std::weak_ptr<BMKMapViewDelegate>(self));
    m_locationService->setDelegate(std::weak_ptr<BMKLocationServiceDelegate>(self));
    if (!m_locating)
        return;
    m_locationService->startUserLocationService();
    // A fix that came while nobody listened is the position to start from.
    if (m_locationService->userLocation().location())
        didUpdateBMKUserLocation(m_locationService->userLocation());
}

void QXBDAddressFieldMapViewController::viewWillDisappear(bool animated)
{
    QXBDMapLifecycle::viewWillDisappear(animated);
    if (m_bmkMapView)
        m_bmkMapView->setDelegate({});
    // Only the location service and the map fall silent here. Geocoders keep their delegate, so a
    // lookup that is open while another screen covers this one can still deliver its answer.
    m_locationService->setDelegate({});
    m_locationService->stopUserLocationService();
}

QXMKGeoCodeSearch& QXBDAddressFieldMapViewController::newSearch(LookupTag tag)
{
    // A geocoder per lookup lets the tag travel with the answer, even when a destination and a
    // user lookup overlap. The list holds pointers, so the returned reference stays valid when
    // more searches are added, until this one is erased.
    auto search = std::make_unique<QXMKGeoCodeSearch>();
    search->setTag(tag);
    search->setDelegate(std::weak_ptr<BMKGeoCodeSearchDelegate>(qx::sharedFrom(this)));
    m_searches.push_back(std::move(search));
    return *m_searches.back();
}

void QXBDAddressFieldMapViewController::searchAnswered(BMKGeoCodeSearch& answered)
{
    // Detached at once, so this geocoder can report nothing more during the time it waits to be
    // erased.
    answered.setDelegate({});
    // The geocoder is still inside its own call: it goes once the call has returned.
    RunLoop::main().post(weakLambda(this, [searched = &answered](QXBDAddressFieldMapViewController& self) {
        // The captured pointer is only compared and never followed, so it does no harm if the
        // search has already left the list.
        std::erase_if(self.m_searches, [&](auto& search) { return search.get() == searched; });
    }));
}

void QXBDAddressFieldMapViewController::didUpdateBMKUserLocation(const BMKUserLocation& location)
{
    if (!location.location())
        return;
    m_bmkMapView->updateLocationData(location);
    // The annotation has to move before the base class is told, because the answer to the reverse
    // geocode started there takes its coordinate from this annotation.
    m_userLocationAnnotation->setCoordinate(location.location()->coordinate);
    didUpdateUserCoordinate(location.location()->coordinate);
}

bool QXBDAddressFieldMapViewController::geocode(const std::string& city, const std::string& address)
{
    auto& search = newSearch(DestinationLookup);
    if (search.geoCode(BMKGeoCodeSearchOption { city, address }))
        return true;
    // A request that was not sent gets no answer, so searchAnswered would never remove its
    // geocoder. It is the one newSearch has just added at the end.
    m_searches.pop_back();
    return false;
}

bool QXBDAddressFieldMapViewController::reverseGeocode(const LocationCoordinate2D& coordinate, LookupTag tag)
{
    auto& search = newSearch(tag);
    if (search.reverseGeoCode(BMKReverseGeoCodeOption { coordinate }))
        return true;
    m_searches.pop_back();
    return false;
}

void QXBDAddressFieldMapViewController::onGetGeoCodeResult(BMKGeoCodeSearch& search, const BMKGeoCodeResult& result, int errorCode)
{
    searchAnswered(search);
    // An error becomes an answer without a place, which turns off the jump to the destination but
    // shows no alert; the alert belongs to requests that could not be sent.
    destinationFound(errorCode == 0 ? std::optional<LocationCoordinate2D>(result.location) : std::nullopt, true);
}

void QXBDAddressFieldMapViewController::onGetReverseGeoCodeResult(BMKGeoCodeSearch& search, const BMKReverseGeoCodeResult& result, int errorCode)
{
    // Done before the checks so that a failed lookup is cleared from the list too. The search can
    // still be read below, since erasing it waits for the run loop.
    searchAnswered(search);
    auto* tagged = dynamic_cast<QXMKGeoCodeSearch*>(&search);
    if (!tagged || errorCode != 0)
        return;
    if (tagged->tag() == DestinationLookup) {
        // Only the place of the answer is used; the value's own address stays the subtitle.
        destinationFound(result.location, false);
        return;
    }
    auto& detail = result.addressDetail;
    // The annotation keeps the address because the user's callout is filled from it when the
    // location mark is selected. After an error this line is not reached and the previous address
    // stays.
    m_userLocationAnnotation->setSubtitle(result.address);
    userAddressFound(PlaceParts { detail.province, detail.city, detail.district, detail.streetName + detail.streetNumber, m_userLocationAnnotation->coordinate() },
        result.address);
}

void QXBDAddressFieldMapViewController::placeDestination(const LocationCoordinate2D& coordinate, bool animated)
{
    m_destinationAnnotation->setCoordinate(coordinate);
    // Removing first keeps the mark from being on the map twice when a destination is placed
    // again. Adding it makes the kit ask for its view, which in turn schedules the opening of the
    // callout.
    m_bmkMapView->removeAnnotation(m_destinationAnnotation);
    m_bmkMapView->addAnnotation(m_destinationAnnotation);
    m_bmkMapView->setCenterCoordinate(coordinate, animated);
}

void QXBDAddressFieldMapViewController::selectDestination()
{
    m_bmkMapView->selectAnnotation(m_destinationAnnotation, true);
}

std::shared_ptr<BMKAnnotationView> QXBDAddressFieldMapViewController::mapView(BMKMapView& map, const std::shared_ptr<BMKAnnotation>& annotation)
{
    // With no view returned, the kit draws its default for the annotation, so only the destination
    // gets the custom pin.
    if (annotation != m_destinationAnnotation)
        return nullptr;
    auto view = map.dequeueReusableAnnotationViewWithIdentifier("annotation");
    if (!view) {
        view = std::make_shared<BMKPinAnnotationView>(annotation, "annotation");
        view->setImage(ImageCatalog::named("icon_destination_button"));
        view->setAnimatesDrop(true);
        view->setCanShowCallout(true);
    }
    // The callout is built anew even for a reused view, which would otherwise show the text of its
    // earlier use.
    auto callout = QXMapPaopaoView::create();
    callout->refreshWithAnnotation(*annotation);
    view->setPaopaoView(std::make_shared<BMKActionPaopaoView>(callout));
    view->setAnnotation(annotation);
    // Selection has to wait until this method has returned the view and the kit has put it on the
    // map.
    RunLoop::main().postAfter(selectionDelay, weakLambda(this, [](QXBDAddressFieldMapViewController& self) { self.selectDestination(); }));
    return view;
}

void QXBDAddressFieldMapViewController::mapView(BMKMapView& map, BMKAnnotationView& view)
{
    auto annotation = view.annotation();
    // The kit's own location mark shows the user's place in the place callout instead of its own
    // bubble, swapped in where the bubble stood the first time the mark is selected.
    if (std::dynamic_pointer_cast<BMKUserLocation>(annotation) && m_isFirstShowUserLocationPaopaoView) {
        m_isFirstShowUserLocationPaopaoView = false;
        auto old = map.calloutView();
        // The parent and centre are read before the bubble is taken out, because a removed view no
        // longer has a parent. Without an old bubble the new one is only handed to the mark, not
        // added to a view here.
        std::shared_ptr<View> superview = old ? old->superview() : nullptr;
        Point centre = old ? old->center() : Point();
        if (old)
            old->removeFromSuperview();
        m_userLocationPaopaoView = QXMapPaopaoView::create();
        m_userLocationPaopaoView->refreshWithAnnotation(*m_userLocationAnnotation);
        auto paopao = std::make_shared<BMKActionPaopaoView>(m_userLocationPaopaoView);
        view.setPaopaoView(paopao);
        // Raises the callout by half its height less 20 points: with a height of 100 and an old
        // centre at y 300, the new centre is at 300 - (50 - 20) = 270.
        paopao->setCenter(Point(centre.x, centre.y - (paopao->frame().height() / 2 - 20)));
        if (superview)
            superview->addSubview(paopao);
        // From here on the mark stands for the user's own annotation, which holds the title and
        // address, and the centring below uses its coordinate.
        view.setAnnotation(m_userLocationAnnotation);
        annotation = m_userLocationAnnotation;
    }
    if (annotation)
        map.setCenterCoordinate(annotation->coordinate(), true);
}
