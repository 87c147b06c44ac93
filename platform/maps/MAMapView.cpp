/*
 * Adapts the shared map view to the AMap kit. The hooks it overrides cast the general annotations,
 * views and overlays to their AMap types and pass them to a weakly held delegate, doing without it
 * when it is gone. GPS fixes arrive through the Listener, are moved to GCJ-02, and then update the
 * user's mark, the tracked centre and the delegate, in that order. The logo badge is drawn over
 * the finished map.
 */
#include "platform/maps/MAMapView.h"

#include "platform/gfx/Font.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/TextLayout.h"
#include "platform/maps/CoordinateTransform.h"
#include "platform/maps/LocationManagerDelegate.h"
#include "platform/maps/MAMapViewDelegate.h"
#include "platform/maps/MAPinAnnotationView.h"

// Links the location manager to the map view. The manager needs a delegate owned by a shared
// pointer, which the view can't assume of itself. During a callback the manager holds the
// listener, which may then outlive the view, so the raw pointer is cleared by detach and tested
// before each use.
class MAMapView::Listener : public qx::LocationManagerDelegate {
public:
    explicit Listener(MAMapView& mapView)
        : m_mapView(&mapView)
    {
    }
    void detach() { m_mapView = nullptr; }

    void didUpdateLocations(qx::LocationManager&, const std::vector<qx::Location>& locations) override
    {
        // The last fix in the list is taken as the newest.
        if (m_mapView && !locations.empty())
            m_mapView->locationDidUpdate(locations.back());
    }
    void didFailWithError(qx::LocationManager&, const qx::LocationError& error) override
    {
        if (m_mapView)
            m_mapView->locationDidFail(error);
    }

private:
    MAMapView* m_mapView;
};

MAMapView::MAMapView(const qx::Rect& frame)
    : qx::MapView(frame)
    , m_userLocation(std::make_shared<MAUserLocation>())
{
    setZoomLevelRange(3, 20);
    setUserLocationAnnotation(m_userLocation);
}

MAMapView::~MAMapView()
{
    // Detaching first makes sure that nothing reaches the view once its destruction has begun.
    if (m_listener)
        m_listener->detach();
    if (m_locationManager)
        m_locationManager->stopUpdatingLocation();
}

qx::Point MAMapView::logoCenter() const
{
    if (m_logoCenter)
        return *m_logoCenter;
    // Until a centre is set, the logo follows the bounds, 5 from the left edge and 5 from the edge
    // at full height. A 60 by 20 logo in a view 400 high is centred at (35, 385).
    qx::Size size = logoSize();
    return { 5 + size.width / 2, bounds().size.height - 5 - size.height / 2 };
}

void MAMapView::setLogoCenter(const qx::Point& center)
{
    m_logoCenter = center;
    setNeedsDisplay();
}

void MAMapView::setShowsUserLocation(bool shows)
{
    // Repeating the current setting must not start or stop the updates again.
    if (shows == showsUserLocation())
        return;
    if (shows) {
        // The manager and listener are made when the position is first shown and kept for later
        // switches.
        if (!m_locationManager) {
            m_locationManager = qx::LocationManager::create();
            m_listener = std::make_shared<Listener>(*this);
            m_locationManager->setDelegate(m_listener);
        }
        // Starting only posts a task, so no fix arrives before the base class has learned of the
        // switch below.
        m_locationManager->startUpdatingLocation();
    } else {
        if (m_locationManager)
            m_locationManager->stopUpdatingLocation();
        m_userLocation->setUpdating(false);
        setUserLocationKnown(false);
    }
    qx::MapView::setShowsUserLocation(shows);
}

void MAMapView::locationDidUpdate(const qx::Location& gpsLocation)
{
    // Works on a copy, in which only the coordinate changes datum; accuracy, time and the rest
    // stay as the device gave them.
    qx::Location location = gpsLocation;
    location.coordinate = qx::CoordinateTransform::wgs84ToGcj02(location.coordinate);
    // The annotation is updated before the map recentres and the delegate is called, so both work
    // with the new position.
    m_userLocation->setLocation(location);
    m_userLocation->setUpdating(true);
    setUserLocationKnown(true, location.horizontalAccuracy);
    if (m_userTrackingMode != MAUserTrackingModeNone)
        setCenterCoordinate(location.coordinate, true);
    if (auto delegate = m_delegate.lock())
        delegate->mapView(*this, *m_userLocation, true);
}

void MAMapView::locationDidFail(const qx::LocationError& error)
{
    // A failure is only passed on: the user's annotation keeps its last position.
    if (auto delegate = m_delegate.lock())
        delegate->mapView(*this, error);
}

std::shared_ptr<MAAnnotationView> MAMapView::dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier)
{
    // Gives null when no view is waiting or when the one found is not an AMap view.
    return std::dynamic_pointer_cast<MAAnnotationView>(dequeueReusableAnnotationView(identifier));
}

std::shared_ptr<MAAnnotationView> MAMapView::viewForAnnotation(const std::shared_ptr<MAAnnotation>& annotation) const
{
    return std::dynamic_pointer_cast<MAAnnotationView>(qx::MapView::viewForAnnotation(annotation.get()));
}

// Picks a view in three steps: the delegate's own, then the dot for the user's position, then a
// default pin. The delegate is asked about the user's position too, so it can replace the dot.
std::shared_ptr<qx::MapAnnotationView> MAMapView::makeViewForAnnotation(const std::shared_ptr<qx::MapAnnotation>& annotation)
{
    auto maAnnotation = std::dynamic_pointer_cast<MAAnnotation>(annotation);
    if (auto delegate = m_delegate.lock(); delegate && maAnnotation) {
        if (auto view = delegate->mapView(*this, maAnnotation))
            return view;
    }
    // The user's annotation is recognised by identity, as the very object this map made in its
    // constructor.
    if (annotation == m_userLocation) {
        auto view = std::make_shared<MAAnnotationView>(m_userLocation, std::string(), qx::MapAnnotationView::Style::UserLocation);
        view->setCanShowCallout(true);
        return view;
    }
    // Default pins share one reuse identifier, so a pin no longer in use serves before a new one
    // is made.
    std::shared_ptr<MAAnnotationView> view = dequeueReusableAnnotationViewWithIdentifier("MAMapViewDefaultPin");
    if (!view)
        view = std::make_shared<MAPinAnnotationView>(maAnnotation, "MAMapViewDefaultPin");
    view->setCanShowCallout(true);
    return view;
}

// Unlike annotations, overlays have no default: without a delegate, or for an overlay of another
// kind, the result is null.
std::shared_ptr<qx::MapOverlayRenderer> MAMapView::makeRendererForOverlay(const std::shared_ptr<qx::MapOverlay>& overlay)
{
    auto maOverlay = std::dynamic_pointer_cast<MAOverlay>(overlay);
    auto delegate = m_delegate.lock();
    if (!delegate || !maOverlay)
        return nullptr;
    return delegate->mapView(*this, maOverlay);
}

void MAMapView::regionWillChange(bool animated)
{
    if (auto delegate = m_delegate.lock())
        delegate->mapViewRegionWillChangeAnimated(*this, animated);
}

void MAMapView::regionDidChange(bool animated)
{
    if (auto delegate = m_delegate.lock())
        delegate->mapViewRegionDidChangeAnimated(*this, animated);
}

void MAMapView::didAddAnnotationViews(const std::vector<std::shared_ptr<qx::MapAnnotationView>>& views)
{
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    std::vector<std::shared_ptr<MAAnnotationView>> maViews;
    for (auto& view : views) {
        // Views of other kinds are left out, and the delegate is called even if that leaves the
        // list empty.
        if (auto maView = std::dynamic_pointer_cast<MAAnnotationView>(view))
            maViews.push_back(maView);
    }
    delegate->mapView(*this, maViews);
}

void MAMapView::didSelectAnnotationView(qx::MapAnnotationView& view)
{
    auto delegate = m_delegate.lock();
    if (auto* maView = dynamic_cast<MAAnnotationView*>(&view); delegate && maView)
        delegate->mapView(*this, *maView);
}

void MAMapView::didDeselectAnnotationView(qx::MapAnnotationView& view)
{
    auto delegate = m_delegate.lock();
    if (auto* maView = dynamic_cast<MAAnnotationView*>(&view); delegate && maView)
        delegate->mapViewDidDeselectAnnotationView(*this, *maView);
}

void MAMapView::didTapOverlay(qx::MapOverlayRenderer&, const qx::LocationCoordinate2D& coordinate)
{
    // The kit reports a tap on an overlay as a tap on the map at that point.
    if (auto delegate = m_delegate.lock())
        delegate->mapView(*this, coordinate);
}

void MAMapView::didTapBlank(const qx::LocationCoordinate2D& coordinate)
{
    // Ends in the same delegate call as a tap on an overlay, so the delegate can't tell the two
    // apart.
    if (auto delegate = m_delegate.lock())
        delegate->mapView(*this, coordinate);
}

void MAMapView::draw(qx::GraphicsContext& context, const qx::Rect& bounds)
{
    // The base draws first, so that the badge lies on top of the map.
    qx::MapView::draw(context, bounds);
    qx::Size size = logoSize();
    qx::Point center = logoCenter();
    // The kit's mark: its name on a light badge, so it reads as the map's credit and not as a
    // blank control.
    qx::Rect badge { center.x - size.width / 2, center.y - size.height / 2, size.width, size.height };
    context.setFillColor(qx::Color::fromRGB255(255, 255, 255, 0.85));
    context.beginPath();
    context.addRoundedRect(badge, 4);
    context.fillPath();
    qx::TextStyle style;
    style.font = qx::Font::boldSystemFontOfSize(11);
    style.color = qx::Color::fromRGB255(40, 110, 220);
    style.alignment = qx::TextAlignment::Center;
    qx::TextLayout text("AMap", style, badge.size);
    qx::Size textSize = text.size();
    // The text is centred across by its style and down by its measured height: text 14 high around
    // a centre at y 385 starts at 378.
    context.drawText(text, { badge.x(), center.y - textSize.height / 2, badge.width(), textSize.height });
}

qx::LocationCoordinate2D MAMapView::coordinateFromGPS(const qx::LocationCoordinate2D& gps) const
{
    // The same conversion as for the device's fixes, so points the application converts line up
    // with the user's mark.
    return qx::CoordinateTransform::wgs84ToGcj02(gps);
}
