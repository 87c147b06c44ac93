/*
 * Adapts the shared map view to the Baidu kit. The base class calls the overridden hooks, which
 * narrow its generic views, annotations and overlays to the Baidu types before they reach the
 * delegate. The delegate is held weakly and locked for each call; with none set, events are
 * dropped and annotations get the kit's own views. The user's position is a single annotation
 * object, made with the view and changed in place by updateLocationData.
 */
#include "platform/maps/BMKMapView.h"

#include "platform/maps/BMKMapPoi.h"
#include "platform/maps/BMKMapViewDelegate.h"
#include "platform/maps/BMKPinAnnotationView.h"
#include "platform/maps/CoordinateTransform.h"
#include "platform/maps/MapKitCallLog.h"

bool BMKMapView::s_inBackground = false;

BMKMapView::BMKMapView(const qx::Rect& frame)
    : qx::MapView(frame)
    , m_userLocation(std::make_shared<BMKUserLocation>())
{
    setZoomLevelRange(3, 21);
    setUserLocationAnnotation(m_userLocation);
}

void BMKMapView::viewWillAppear()
{
    m_appeared = true;
}

void BMKMapView::viewWillDisappear()
{
    m_appeared = false;
}

void BMKMapView::updateLocationData(const BMKUserLocation& location)
{
    ++m_locationUpdateCount;
    // The values are copied into the existing object instead of replacing it, because
    // makeViewForAnnotation recognises the user's position by comparing pointers.
    m_userLocation->setLocation(location.location());
    m_userLocation->setUpdating(location.isUpdating());
    auto fix = location.location();
    // Without a fix the position is marked unknown with accuracy 0; with one accurate to 30
    // metres, it is marked known with 30.
    setUserLocationKnown(fix.has_value(), fix ? fix->horizontalAccuracy : 0);
}

std::shared_ptr<BMKAnnotationView> BMKMapView::dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier)
{
    // A waiting view that is not a BMKAnnotationView gives null, which callers treat like having
    // nothing to reuse.
    return std::dynamic_pointer_cast<BMKAnnotationView>(dequeueReusableAnnotationView(identifier));
}

std::shared_ptr<BMKAnnotationView> BMKMapView::viewForAnnotation(const std::shared_ptr<BMKAnnotation>& annotation) const
{
    return std::dynamic_pointer_cast<BMKAnnotationView>(qx::MapView::viewForAnnotation(annotation.get()));
}

void BMKMapView::willBackGround()
{
    qx::MapKitCallLog::shared().record("BMKMapView willBackGround");
    // One flag serves all map views, so a single call covers them; here it is only recorded.
    s_inBackground = true;
}

void BMKMapView::didForeGround()
{
    qx::MapKitCallLog::shared().record("BMKMapView didForeGround");
    s_inBackground = false;
}

std::shared_ptr<qx::MapAnnotationView> BMKMapView::makeViewForAnnotation(const std::shared_ptr<qx::MapAnnotation>& annotation)
{
    auto bmkAnnotation = std::dynamic_pointer_cast<BMKAnnotation>(annotation);
    // The kit draws the user's position itself; the delegate is asked only for the application's
    // annotations.
    if (auto delegate = m_delegate.lock(); delegate && bmkAnnotation && annotation != m_userLocation) {
        // A null answer falls through to the default pin below, just as a missing delegate does.
        if (auto view = delegate->mapView(*this, bmkAnnotation))
            return view;
    }
    if (annotation == m_userLocation) {
        // The location mark shows the kit's bubble, "我的位置", when it is tapped.
        auto view = std::make_shared<BMKAnnotationView>(m_userLocation, std::string(), qx::MapAnnotationView::Style::UserLocation);
        // No reuse identifier is given to this view, since the map has just one user position.
        view->setCanShowCallout(true);
        return view;
    }
    // Default pins share one identifier, so a new pin is built only when none is waiting for
    // reuse.
    std::shared_ptr<BMKAnnotationView> view = dequeueReusableAnnotationViewWithIdentifier("BMKMapViewDefaultPin");
    if (!view)
        view = std::make_shared<BMKPinAnnotationView>(bmkAnnotation, "BMKMapViewDefaultPin");
    view->setCanShowCallout(true);
    return view;
}

std::shared_ptr<qx::MapOverlayRenderer> BMKMapView::makeRendererForOverlay(const std::shared_ptr<qx::MapOverlay>& overlay)
{
    auto bmkOverlay = std::dynamic_pointer_cast<BMKOverlay>(overlay);
    auto delegate = m_delegate.lock();
    if (!delegate || !bmkOverlay)
        return nullptr;
    // The delegate's overload is chosen by the type of the second argument, so passing the
    // narrowed BMKOverlay pointer is what asks for an overlay view.
    return delegate->mapView(*this, bmkOverlay);
}

void BMKMapView::regionWillChange(bool animated)
{
    if (auto delegate = m_delegate.lock())
        delegate->mapViewRegionWillChangeAnimated(*this, animated);
}

void BMKMapView::regionDidChange(bool animated)
{
    if (auto delegate = m_delegate.lock())
        delegate->mapViewRegionDidChangeAnimated(*this, animated);
}

void BMKMapView::didAddAnnotationViews(const std::vector<std::shared_ptr<qx::MapAnnotationView>>& views)
{
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    std::vector<std::shared_ptr<BMKAnnotationView>> bmkViews;
    for (auto& view : views) {
        if (auto bmkView = std::dynamic_pointer_cast<BMKAnnotationView>(view))
            bmkViews.push_back(bmkView);
    }
    // Views of other kinds have been left out, and the call is made even if that leaves the list
    // empty.
    delegate->mapView(*this, bmkViews);
}

void BMKMapView::didSelectAnnotationView(qx::MapAnnotationView& view)
{
    auto delegate = m_delegate.lock();
    // The locked delegate stays in a local variable, which keeps it alive through the callback
    // even if its owner lets go of it meanwhile.
    if (auto* bmkView = dynamic_cast<BMKAnnotationView*>(&view); delegate && bmkView)
        delegate->mapView(*this, *bmkView);
}

void BMKMapView::didDeselectAnnotationView(qx::MapAnnotationView& view)
{
    auto delegate = m_delegate.lock();
    if (auto* bmkView = dynamic_cast<BMKAnnotationView*>(&view); delegate && bmkView)
        delegate->mapViewDidDeselectAnnotationView(*this, *bmkView);
}

// The tapped coordinate is dropped, because the delegate is told only which overlay view was hit.
void BMKMapView::didTapOverlay(qx::MapOverlayRenderer& renderer, const qx::LocationCoordinate2D&)
{
    auto delegate = m_delegate.lock();
    if (auto* overlayView = dynamic_cast<BMKOverlayView*>(&renderer); delegate && overlayView)
        delegate->mapView(*this, *overlayView);
}

void BMKMapView::didTapBlank(const qx::LocationCoordinate2D& coordinate)
{
    if (auto delegate = m_delegate.lock())
        delegate->mapView(*this, coordinate);
}

void BMKMapView::didTapPlace(const std::string& name, const qx::LocationCoordinate2D& coordinate)
{
    // The base class supplies just a name and a position, so the uid stays empty.
    if (auto delegate = m_delegate.lock())
        delegate->mapView(*this, BMKMapPoi { name, coordinate, {} });
}

// The conversion hook for GPS positions; without it they would be taken as BD-09 unchanged and
// appear shifted on this map.
qx::LocationCoordinate2D BMKMapView::coordinateFromGPS(const qx::LocationCoordinate2D& gps) const
{
    return qx::CoordinateTransform::wgs84ToBd09(gps);
}
