/*
 * Shows a destination and the user's position on an AMap map, with a callout of its own in place
 * of the kit's. One search object looks places up by address or by coordinate; its answers arrive
 * in the delegate methods here, which hand them to the base class. Selecting a mark adds a further
 * annotation at the same coordinate, whose view carries the callout, and deselecting takes it
 * away. The map and the search object get their delegate in makeMapView, so that has to run before
 * locating, lookups or placing the destination.
 */
#include "attendance/QXGDAddressFieldMapViewController.h"

#include "attendance/QXAMapReGeocodeSearchRequest.h"
#include "attendance/QXMAPinAnnotationView.h"
#include "attendance/QXMAPointAnnotation.h"
#include "attendance/QXMapPaopaoView.h"
#include "foundation/QXCommonUtil.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/maps/AMapGeocodeSearchRequest.h"
#include "platform/maps/AMapGeocodeSearchResponse.h"
#include "platform/maps/AMapReGeocodeSearchResponse.h"
#include "platform/maps/AMapSearchAPI.h"
#include "platform/maps/MAMapView.h"
#include "platform/maps/MAUserLocation.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Screen.h"

using namespace qx;

QXGDAddressFieldMapViewController::QXGDAddressFieldMapViewController()
    : m_search(std::make_unique<AMapSearchAPI>())
    , m_destinationAnnotation(std::make_shared<QXMAPointAnnotation>())
    , m_userLocationAnnotation(std::make_shared<QXMAPointAnnotation>())
{
    m_userLocationAnnotation->setIsForUserLocation(true);
}

QXGDAddressFieldMapViewController::~QXGDAddressFieldMapViewController()
{
    // The search object can be without a map view beside it, since it exists from construction and
    // the map from makeMapView on.
    m_search->setDelegate({});
    if (m_maMapView) {
        m_maMapView->setShowsUserLocation(false);
        m_maMapView->setDelegate({});
        m_maMapView->removeFromSuperview();
    }
}

std::shared_ptr<MapView> QXGDAddressFieldMapViewController::makeMapView(const Rect& frame)
{
    m_maMapView = std::make_shared<MAMapView>(frame);
    m_maMapView->setUserTrackingMode(MAUserTrackingModeNone);
    m_maMapView->setShowsCompass(false);
    m_maMapView->setShowsScale(false);
    m_maMapView->setZoomLevel(14, true);
    Size logo = m_maMapView->logoSize();
    // The point is the logo's centre, measured from the frame's right and bottom edges. For a 320
    // by 400 frame and a 60 by 20 logo it is (280, 335).
    m_maMapView->setLogoCenter(Point(frame.width() - logo.width + 20, frame.height() - logo.height - 45));
    auto self = qx::sharedFrom(this);
    m_maMapView->setDelegate(std::weak_ptr<MAMapViewDelegate>(self));
    m_search->setDelegate(std::weak_ptr<AMapSearchDelegate>(self));
    // The screen's title is read here, so it has to be set before the map is made.
    m_destinationAnnotation->setTitle(title());
    m_userLocationAnnotation->setTitle(QXCommonUtil::getLocalizedStringWithKey("myPlace"));
    return m_maMapView;
}

void QXGDAddressFieldMapViewController::startLocating()
{
    m_destinationAnnotation->setSubtitle(destinationSubtitle());
    // Switching the user's position on makes the map view start locating; its fixes arrive in the
    // mapView overload that takes an MAUserLocation.
    m_maMapView->setShowsUserLocation(true);
}

// The kit also calls this for heading changes. The flag that tells them apart is ignored, so such
// a call hands on the coordinate again.
void QXGDAddressFieldMapViewController::mapView(MAMapView&, MAUserLocation& location, bool)
{
    if (!location.location())
        return;
    m_userLocationAnnotation->setCoordinate(location.location()->coordinate);
    didUpdateUserCoordinate(location.location()->coordinate);
}

bool QXGDAddressFieldMapViewController::geocode(const std::string& city, const std::string& address)
{
    auto request = std::make_shared<AMapGeocodeSearchRequest>();
    request->city = city;
    request->address = address;
    m_search->AMapGeocodeSearch(request);
    // True tells that the lookup was sent, not that a place was found; the outcome comes through
    // onGeocodeSearchDone or AMapSearchRequest.
    return true;
}

bool QXGDAddressFieldMapViewController::reverseGeocode(const LocationCoordinate2D& coordinate, LookupTag tag)
{
    auto request = std::make_shared<QXAMapReGeocodeSearchRequest>();
    request->location = AMapGeoPoint::locationWithLatitude(coordinate.latitude, coordinate.longitude);
    request->radius = tag == DestinationLookup ? destinationRadius : userRadius;
    // The kit hands the request back with its answer, so the tag is how the answer is matched to
    // the destination or to the user.
    request->setTag(tag);
    m_search->AMapReGoecodeSearch(request);
    return true;
}

void QXGDAddressFieldMapViewController::onGeocodeSearchDone(const std::shared_ptr<AMapGeocodeSearchRequest>&, const std::shared_ptr<AMapGeocodeSearchResponse>& response)
{
    // No answer and an empty list both tell the base class that there is no coordinate. Of several
    // matches the first is taken.
    if (!response || response->geocodes.empty()) {
        destinationFound(std::nullopt, true);
        return;
    }
    destinationFound(response->geocodes.front().location.coordinate(), true);
}

void QXGDAddressFieldMapViewController::onReGeocodeSearchDone(const std::shared_ptr<AMapReGeocodeSearchRequest>& request, const std::shared_ptr<AMapReGeocodeSearchResponse>& response)
{
    auto tagged = std::dynamic_pointer_cast<QXAMapReGeocodeSearchRequest>(request);
    // Without the tag the answer cannot be assigned to either lookup, so it is dropped.
    if (!tagged || !response)
        return;
    if (tagged->tag() == DestinationLookup) {
        // The mark stands at the value's own coordinate; the answer only tells that it was found.
        if (destination())
            destinationFound(*destination(), true);
        return;
    }
    auto& regeocode = response->regeocode;
    auto& component = regeocode.addressComponent;
    m_userLocationAnnotation->setSubtitle(regeocode.formattedAddress);
    // Township, street and number are joined without separators, as Chinese addresses are written:
    // "A镇", "B路" and "8号" become "A镇B路8号". An empty part simply leaves nothing.
    userAddressFound(PlaceParts { component.province, component.city, component.district,
                         component.township + component.streetNumber.street + component.streetNumber.number, m_userLocationAnnotation->coordinate() },
        regeocode.formattedAddress);
}

void QXGDAddressFieldMapViewController::AMapSearchRequest(const std::shared_ptr<AMapSearchObject>& request, const MapServiceError&)
{
    // A failed lookup of the user's own position changes nothing.
    if (auto tagged = std::dynamic_pointer_cast<QXAMapReGeocodeSearchRequest>(request)) {
        // The flag tells the base class which destination lookup failed: true for the one by
        // coordinate, false for the one by address below.
        if (tagged->tag() == DestinationLookup)
            destinationLookupFailed(true);
        return;
    }
    if (std::dynamic_pointer_cast<AMapGeocodeSearchRequest>(request))
        destinationLookupFailed(false);
}

void QXGDAddressFieldMapViewController::placeDestination(const LocationCoordinate2D& coordinate, bool animated)
{
    m_destinationAnnotation->setCoordinate(coordinate);
    // Taking the annotation off and adding it again makes the map ask for its view once more, and
    // that request schedules the selection which opens the callout.
    m_maMapView->removeAnnotation(m_destinationAnnotation);
    m_maMapView->addAnnotation(m_destinationAnnotation);
    m_maMapView->setCenterCoordinate(coordinate, animated);
}

void QXGDAddressFieldMapViewController::selectDestination()
{
    m_maMapView->selectAnnotation(m_destinationAnnotation, true);
}

std::shared_ptr<MAAnnotationView> QXGDAddressFieldMapViewController::mapView(MAMapView& map, const std::shared_ptr<MAAnnotation>& annotation)
{
    // This test has to come first: the callout annotation is a QXMAPointAnnotation too and would
    // otherwise be drawn as a destination pin.
    if (m_calloutAnnotation && annotation == m_calloutAnnotation) {
        auto view = std::dynamic_pointer_cast<QXMAPinAnnotationView>(map.dequeueReusableAnnotationViewWithIdentifier("CalloutView"));
        if (!view) {
            view = std::make_shared<QXMAPinAnnotationView>(annotation, "CalloutView");
            view->setImage(ImageCatalog::named("icon_empty_annotation"));
            // The callout's content view is made together with its pin view, so when a pin view is
            // reused this member is already set.
            m_calloutPaopaoView = QXMapPaopaoView::create();
        }
        // The content is read from the source annotation and not from the callout's copy, so an
        // address that came after the copy was made is shown.
        m_calloutPaopaoView->refreshWithAnnotation(m_calloutAnnotation->isForUserLocation() ? *m_userLocationAnnotation : *m_destinationAnnotation);
        view->setPaopaoView(m_calloutPaopaoView);
        view->setAnnotation(annotation);
        return view;
    }
    // The user's position is an MAUserLocation; returning no view leaves it to the kit's own mark.
    if (!std::dynamic_pointer_cast<QXMAPointAnnotation>(annotation))
        return nullptr;
    auto view = map.dequeueReusableAnnotationViewWithIdentifier("annotation");
    if (!view)
        view = std::make_shared<MAAnnotationView>(annotation, "annotation");
    view->setImage(ImageCatalog::named("icon_destination_button"));
    view->setCanShowCallout(false);
    view->setAnnotation(annotation);
    // The map does not have this view until the method returns, so the selection is posted for
    // later. The weak callback does nothing if the screen has gone by then.
    RunLoop::main().postAfter(selectionDelay, weakLambda(this, [](QXGDAddressFieldMapViewController& self) { self.selectDestination(); }));
    return view;
}

void QXGDAddressFieldMapViewController::mapView(MAMapView&, const std::vector<std::shared_ptr<MAAnnotationView>>& views)
{
    if (m_isHaveFindUserLocationAnnotation || views.empty())
        return;
    // The user's mark gets the kit's own callout switched off, so that a tap opens the one made
    // here. Once it has been seen, later additions are not looked at.
    if (std::dynamic_pointer_cast<MAUserLocation>(views.front()->annotation())) {
        views.front()->setCanShowCallout(false);
        m_isHaveFindUserLocationAnnotation = true;
    }
}

void QXGDAddressFieldMapViewController::mapView(MAMapView& map, MAAnnotationView& view)
{
    auto annotation = view.annotation();
    // Selecting the callout itself must not open another one on top of it.
    if (m_calloutAnnotation && annotation == m_calloutAnnotation)
        return;
    bool forUser = static_cast<bool>(std::dynamic_pointer_cast<MAUserLocation>(annotation));
    if (forUser)
        view.setCanShowCallout(false);
    auto& source = forUser ? m_userLocationAnnotation : m_destinationAnnotation;
    LocationCoordinate2D at = source->coordinate();
    // Equal coordinates mean that the callout for this place is already open, so it is left as it
    // is.
    if (m_calloutAnnotation && m_calloutAnnotation->coordinate().latitude == at.latitude && m_calloutAnnotation->coordinate().longitude == at.longitude)
        return;
    if (m_calloutAnnotation)
        map.removeAnnotation(m_calloutAnnotation);
    m_calloutAnnotation = std::make_shared<QXMAPointAnnotation>();
    m_calloutAnnotation->setCoordinate(at);
    m_calloutAnnotation->setTitle(source->title());
    m_calloutAnnotation->setSubtitle(source->subtitle());
    m_calloutAnnotation->setIsForUserLocation(forUser);
    // The member and its user flag have to be set before this call, because the view method
    // compares against the member and reads the flag to choose the content.
    map.addAnnotation(m_calloutAnnotation);
    map.setCenterCoordinate(at, true);
}

void QXGDAddressFieldMapViewController::mapViewDidDeselectAnnotationView(MAMapView& map, MAAnnotationView&)
{
    if (m_calloutAnnotation) {
        map.removeAnnotation(m_calloutAnnotation);
        // Without the reset, the coordinate test in the selection method would take the place for
        // still open and a second tap on it would show nothing.
        m_calloutAnnotation.reset();
    }
}
