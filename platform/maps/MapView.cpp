/*
 * Keeps a map's centre and zoom level, draws the base map, places and overlays from them, and
 * turns taps and drags into selections and moves. Region setters and the double tap go through
 * changeRegion, which calls regionWillChange before the change and regionDidChange after it; a
 * drag moves the centre directly but makes the same two calls. Annotation views are made and
 * recycled in a deferred pass, updateAnnotationViews, according to what is in or near sight.
 * Conversions between map points and view points depend on the current centre and zoom, so views
 * are positioned again after a move.
 */
#include "platform/maps/MapView.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/TextLayout.h"
#include "platform/maps/Geocoder.h"
#include "platform/maps/MapAnnotation.h"
#include "platform/maps/MapAnnotationView.h"
#include "platform/maps/MapCalloutView.h"
#include "platform/maps/MapOverlay.h"
#include "platform/maps/MapOverlayRenderer.h"
#include "platform/maps/RegionOutlines.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <ranges>

namespace qx {

namespace {

    // Doubles as the land colour: drawBaseMap paints the sea first and fills the provinces with
    // this.
    const Color mapBackgroundColor = Color::fromRGB255(242, 239, 233);
    const Color tileLineColor = Color::fromRGB255(222, 216, 205);
    const Color accuracyColor = Color::fromRGB255(30, 130, 240, 0.15);
    const Color placeDotColor = Color::fromRGB255(150, 140, 125);
    const Color placeTextColor = Color::fromRGB255(110, 100, 90);
    const Color seaColor = Color::fromRGB255(170, 211, 223);
    const Color provinceBorderColor = Color::fromRGB255(150, 125, 160);
    const Color cityBorderColor = Color::fromRGB255(185, 170, 185);
    const Color provinceNameColor = Color::fromRGB255(90, 80, 100);
    const Color cityNameColor = Color::fromRGB255(120, 110, 120);
    const Color districtBorderColor = Color::fromRGB255(175, 150, 185);
    const Color districtNameColor = Color::fromRGB255(105, 90, 115);
    // How near a place's dot a tap must land to count as a tap on the place, in points.
    constexpr double placeTapTolerance = 12;
    // Views are kept for annotations a little outside the bounds, so a short drag does not make and
    // drop them over and over.
    constexpr double viewMarginFraction = 0.25;

} // namespace

MapView::MapView(const Rect& frame)
    : View(frame)
{
    setClipsToBounds(true);
    setBackgroundColor(mapBackgroundColor);
    // The gesture actions run while the map is alive: the recognizers belong to it.
    m_doubleTap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& recognizer) {
        if (recognizer.state() == GestureRecognizer::State::Ended)
            handleDoubleTap(recognizer.locationInView(this));
    });
    m_doubleTap->setNumberOfTapsRequired(2);
    m_singleTap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& recognizer) {
        if (recognizer.state() == GestureRecognizer::State::Ended)
            handleSingleTap(recognizer.locationInView(this));
    });
    // A single tap is held back until the double tap has failed; otherwise the first tap of a zoom
    // would also select or deselect something.
    m_singleTap->requireGestureRecognizerToFail(m_doubleTap);
    // Buttons inside callouts keep their own touches.
    m_singleTap->setCancelsTouchesInView(false);
    m_pan = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& recognizer) { handlePan(static_cast<PanGestureRecognizer&>(recognizer)); });
    addGestureRecognizer(m_doubleTap);
    addGestureRecognizer(m_singleTap);
    addGestureRecognizer(m_pan);
}

MapView::~MapView()
{
    // Only timers that have not fired are in the list, because each one takes its own id out when
    // it runs.
    for (auto id : m_pendingRegionChanges)
        RunLoop::main().cancel(id);
}

// MARK: Region

void MapView::setCenterCoordinate(const LocationCoordinate2D& center, bool animated)
{
    changeRegion(center, m_zoomLevel, animated);
}

void MapView::setZoomLevel(double zoomLevel, bool animated)
{
    changeRegion(m_center, zoomLevel, animated);
}

void MapView::setZoomLevelRange(double minimum, double maximum)
{
    m_minZoomLevel = minimum;
    // std::clamp needs a minimum no greater than the maximum, so a reversed range collapses onto
    // the minimum: (12, 5) becomes 12 to 12.
    m_maxZoomLevel = std::max(minimum, maximum);
    m_zoomLevel = std::clamp(m_zoomLevel, m_minZoomLevel, m_maxZoomLevel);
}

double MapView::mapPointsPerPoint() const
{
    // Map points are counted at zoom level 20, where one covers one view point. Each level further
    // out doubles the number: at level 18 a view point spans 4 map points.
    return std::exp2(20 - m_zoomLevel);
}

MapRect MapView::visibleMapRect() const
{
    MapPoint center = MapGeometry::mapPointForCoordinate(m_center);
    double scale = mapPointsPerPoint();
    Size size = bounds().size;
    // The view's size is scaled to map points and centred on m_center. A view without a size gives
    // an empty rectangle at the centre.
    return { { center.x - size.width * scale / 2, center.y - size.height * scale / 2 }, { size.width * scale, size.height * scale } };
}

void MapView::setVisibleMapRect(const MapRect& rect, bool animated)
{
    MapRect standard = rect.standardized();
    // An infinite or NaN rectangle is dropped here, before it can reach the logarithm below.
    if (!std::isfinite(standard.origin.x) || !std::isfinite(standard.origin.y) || !std::isfinite(standard.size.width) || !std::isfinite(standard.size.height))
        return;
    LocationCoordinate2D center = MapGeometry::coordinateForMapPoint(standard.center());
    Size size = bounds().size;
    double zoomLevel = m_zoomLevel;
    // A rectangle with no extent, such as one around a single annotation, has no scale of its own,
    // so the map goes as close as it may. If the view has no size yet, the zoom level stays as it
    // was.
    if (standard.size.width <= 0 && standard.size.height <= 0)
        zoomLevel = m_maxZoomLevel;
    else if (size.width > 0 && size.height > 0)
        zoomLevel = 20 - std::log2(std::max(standard.size.width / size.width, standard.size.height / size.height));
    changeRegion(center, zoomLevel, animated);
}

CoordinateRegion MapView::region() const
{
    return MapGeometry::regionForMapRect(visibleMapRect());
}

void MapView::setRegion(const CoordinateRegion& region, bool animated)
{
    // The region is fitted by its map rectangle, so region() may afterwards report a larger span
    // than was asked for, on the axis with room to spare or where the zoom limits apply.
    setVisibleMapRect(MapGeometry::mapRectForRegion(region), animated);
}

void MapView::changeRegion(const LocationCoordinate2D& center, double zoomLevel, bool animated)
{
    // Checked before regionWillChange, so a refused change makes neither call. std::clamp would
    // let a NaN zoom level through.
    if (!center.isValid() || !std::isfinite(zoomLevel))
        return;
    // Called while the old centre and zoom are still in place, so an override can compare them
    // with the new ones in regionDidChange.
    regionWillChange(animated);
    m_center = center;
    m_zoomLevel = std::clamp(zoomLevel, m_minZoomLevel, m_maxZoomLevel);
    setNeedsDisplay();
    setNeedsLayout();
    scheduleAnnotationViewUpdate();
    // The new centre and zoom hold at once in both cases; an animated change only puts off the
    // final layout and regionDidChange by animationDuration.
    if (!animated) {
        finishRegionChange(false);
        return;
    }
    std::weak_ptr<View> weakThis = weak_from_this();
    // The closure needs its own timer id, which exists only once postAfter has returned, so both
    // share this holder and the id is filled in afterwards.
    auto id = std::make_shared<RunLoop::TimerId>(0);
    *id = RunLoop::main().postAfter(animationDuration, [weakThis, id] {
        if (auto view = std::static_pointer_cast<MapView>(weakThis.lock())) {
            std::erase(view->m_pendingRegionChanges, *id);
            view->finishRegionChange(true);
        }
    });
    m_pendingRegionChanges.push_back(*id);
}

void MapView::finishRegionChange(bool animated)
{
    // Annotation views are brought to their new places first, so regionDidChange finds them where
    // the new region puts them.
    layoutIfNeeded();
    regionDidChange(animated);
}

// MARK: Conversions

Point MapView::pointForMapPoint(const MapPoint& mapPoint) const
{
    MapPoint center = MapGeometry::mapPointForCoordinate(m_center);
    double scale = mapPointsPerPoint();
    Rect bounds = this->bounds();
    // The map's centre falls on the middle of the bounds. At level 18, a map point 400 to the
    // right of the centre lands 400 / 4 = 100 points right of the middle.
    return { bounds.midX() + (mapPoint.x - center.x) / scale, bounds.midY() + (mapPoint.y - center.y) / scale };
}

MapPoint MapView::mapPointForPoint(const Point& point) const
{
    MapPoint center = MapGeometry::mapPointForCoordinate(m_center);
    double scale = mapPointsPerPoint();
    Rect bounds = this->bounds();
    // The exact inverse of pointForMapPoint; the two must change together, or taps and drags would
    // miss what is drawn.
    return { center.x + (point.x - bounds.midX()) * scale, center.y + (point.y - bounds.midY()) * scale };
}

Point MapView::pointForCoordinate(const LocationCoordinate2D& coordinate) const
{
    return pointForMapPoint(MapGeometry::mapPointForCoordinate(coordinate));
}

LocationCoordinate2D MapView::coordinateForPoint(const Point& point) const
{
    return MapGeometry::coordinateForMapPoint(mapPointForPoint(point));
}

// MARK: Annotations

void MapView::addAnnotation(std::shared_ptr<MapAnnotation> annotation)
{
    // Null and an annotation already on the map are ignored, so the list holds each one once and
    // removing it once is enough.
    if (!annotation || std::ranges::find(m_annotations, annotation) != m_annotations.end())
        return;
    m_annotations.push_back(std::move(annotation));
    scheduleAnnotationViewUpdate();
}

void MapView::addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations)
{
    for (auto& annotation : annotations)
        addAnnotation(annotation);
}

void MapView::removeAnnotation(const std::shared_ptr<MapAnnotation>& annotationToRemove)
{
    // Keeps the annotation alive while it is taken out, whoever else held it.
    auto annotation = annotationToRemove;
    auto found = std::ranges::find(m_annotations, annotation);
    if (found == m_annotations.end())
        return;
    // The selection is cleared here without didDeselectAnnotationView, unlike in
    // deselectAnnotation. It has to go before the view is recycled, since m_selected would
    // otherwise keep pointing at an annotation that is off the map.
    if (m_selected == annotation) {
        hideCallout();
        if (auto view = viewForAnnotation(annotation.get()))
            view->setSelected(false, false);
        m_selected = nullptr;
    }
    m_annotations.erase(found);
    // m_annotationViews is keyed by raw address, so the entry must go while the local copy still
    // keeps the annotation alive; a later annotation could otherwise get the same address and find
    // this view.
    recycleView(annotation.get());
}

void MapView::removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations)
{
    // The list may be annotations() itself.
    auto copy = annotations;
    for (auto& annotation : copy)
        removeAnnotation(annotation);
}

std::shared_ptr<MapAnnotationView> MapView::viewForAnnotation(const MapAnnotation* annotation) const
{
    auto found = m_annotationViews.find(annotation);
    return found == m_annotationViews.end() ? nullptr : found->second;
}

std::shared_ptr<MapAnnotationView> MapView::dequeueReusableAnnotationView(const std::string& identifier)
{
    auto found = m_reuseQueues.find(identifier);
    if (found == m_reuseQueues.end() || found->second.empty())
        return nullptr;
    // The view queued last is handed out first. It leaves the queue for good here, and the caller
    // has to give it its new annotation.
    auto view = found->second.back();
    found->second.pop_back();
    view->prepareForReuse();
    return view;
}

size_t MapView::reusableAnnotationViewCount(const std::string& identifier) const
{
    auto found = m_reuseQueues.find(identifier);
    return found == m_reuseQueues.end() ? 0 : found->second.size();
}

std::shared_ptr<MapAnnotationView> MapView::makeViewForAnnotation(const std::shared_ptr<MapAnnotation>& annotation)
{
    // The user's position gets a view without a reuse identifier, so recycleView lets it go
    // instead of queueing it among the pins.
    if (annotation == m_userLocation)
        return std::make_shared<MapAnnotationView>(annotation, std::string(), MapAnnotationView::Style::UserLocation);
    auto view = std::static_pointer_cast<MapAnnotationView>(dequeueReusableAnnotationView("MapViewDefaultPin"));
    if (!view)
        view = std::make_shared<MapAnnotationView>(annotation, "MapViewDefaultPin", MapAnnotationView::Style::Pin);
    // A view from the queue still has to be pointed at this annotation; for a new one this repeats
    // what its constructor was given.
    view->setAnnotation(annotation);
    view->setCanShowCallout(true);
    return view;
}

void MapView::scheduleAnnotationViewUpdate()
{
    std::weak_ptr<View> weakThis = weak_from_this();
    // While the map is being made nobody owns it yet; its first owner's changes schedule the update.
    if (m_annotationUpdateScheduled || weakThis.expired())
        return;
    // The flag folds many changes into one pass: adding a hundred annotations in a row posts a
    // single update.
    m_annotationUpdateScheduled = true;
    RunLoop::main().post([weakThis] {
        if (auto view = std::static_pointer_cast<MapView>(weakThis.lock())) {
            // updateAnnotationViews clears the flag, so if it has already run by another way, this
            // posted pass has nothing left to do.
            if (view->m_annotationUpdateScheduled)
                view->updateAnnotationViews();
        }
    });
}

bool MapView::isShown(const MapAnnotation* annotation) const
{
    // The user's position follows its own switches instead of the visible area, so its view stays
    // even when it is far out of sight.
    if (annotation == m_userLocation.get())
        return isUserLocationVisible();
    Size size = bounds().size;
    if (size.width <= 0 || size.height <= 0)
        return false;
    MapRect visible = visibleMapRect();
    // The negative inset enlarges the visible rectangle by viewMarginFraction of its size, in map
    // points, so the margin stays the same on screen at every zoom level.
    MapRect area = visible.insetBy(-visible.size.width * viewMarginFraction, -visible.size.height * viewMarginFraction);
    return area.contains(MapGeometry::mapPointForCoordinate(annotation->coordinate()));
}

std::shared_ptr<MapAnnotationView> MapView::ensureView(const std::shared_ptr<MapAnnotation>& annotation, std::vector<std::shared_ptr<MapAnnotationView>>* added)
{
    // Makes a view only if the annotation has none. New views are appended to added, so that the
    // caller can report them together through didAddAnnotationViews; null means that the caller
    // does not want them.
    if (auto view = viewForAnnotation(annotation.get()))
        return view;
    auto view = makeViewForAnnotation(annotation);
    if (!view)
        return nullptr;
    // The delegate may have changed the map while making the view (removed the annotation, or
    // made its view through another path); the map keeps to what it holds now.
    if (auto existing = viewForAnnotation(annotation.get()))
        return existing;
    bool stillOnMap = annotation == m_userLocation || std::ranges::find(m_annotations, annotation) != m_annotations.end();
    if (!stillOnMap)
        return nullptr;
    view->setAnnotation(annotation);
    m_annotationViews[annotation.get()] = view;
    // The view that carries the callout stands in front of every other annotation view, as the
    // phone's selected annotation does; below it, the user's position stands in front of the rest.
    // A view made later (a route's arrows and points, one that comes back into sight) goes behind.
    View* front = m_callout ? m_callout->superview().get() : nullptr;
    // If the callout hangs on the user's own view, that view is already front, and the second
    // branch below puts the new one under it.
    auto userLocationView = m_userLocation ? viewForAnnotation(m_userLocation.get()) : nullptr;
    if (annotation != m_userLocation && userLocationView && userLocationView.get() != front)
        insertSubviewBelow(view, userLocationView.get());
    else if (front)
        insertSubviewBelow(view, front);
    else
        addSubview(view);
    positionAnnotationView(*view);
    if (added)
        added->push_back(view);
    return view;
}

void MapView::recycleView(const MapAnnotation* annotation)
{
    auto found = m_annotationViews.find(annotation);
    if (found == m_annotationViews.end())
        return;
    // This reference keeps the view alive after its entry is erased, through the steps below.
    auto view = found->second;
    m_annotationViews.erase(found);
    // The callout is a child of the view, so it must come off before the view is queued, or it
    // would turn up again on the next annotation that takes the view.
    if (m_callout && m_callout->superview().get() == view.get())
        hideCallout();
    view->removeFromSuperview();
    view->setSelected(false, false);
    if (!view->reuseIdentifier().empty())
        m_reuseQueues[view->reuseIdentifier()].push_back(view);
}

void MapView::updateAnnotationViews()
{
    m_annotationUpdateScheduled = false;
    // Views of annotations that went out of view go back to the queues first, so the new ones can
    // take them. The selected annotation keeps its view wherever it is.
    std::vector<const MapAnnotation*> leaving;
    // The annotations to drop are gathered first because recycleView erases from
    // m_annotationViews, which must not happen while this loop walks it.
    for (auto& [annotation, view] : m_annotationViews) {
        if (annotation != m_selected.get() && !isShown(annotation))
            leaving.push_back(annotation);
    }
    for (auto* annotation : leaving)
        recycleView(annotation);

    std::vector<std::shared_ptr<MapAnnotationView>> added;
    // Making a view may call code that adds or removes annotations, so the loop walks a copy;
    // ensureView checks that each one is still on the map.
    auto annotations = m_annotations;
    for (auto& annotation : annotations) {
        if (isShown(annotation.get()))
            ensureView(annotation, &added);
    }
    if (m_userLocation && isUserLocationVisible())
        ensureView(m_userLocation, &added);
    for (auto& [annotation, view] : m_annotationViews)
        positionAnnotationView(*view);
    // Reported once for the whole pass, after the views have been positioned.
    if (!added.empty())
        didAddAnnotationViews(added);
}

std::shared_ptr<MapAnnotation> MapView::annotationShownBy(const MapAnnotationView& view) const
{
    // A delegate may hand a view another annotation to describe (the Baidu kit's location mark, say);
    // a tap still selects the annotation on the map that the view stands for.
    for (auto& entry : m_annotationViews) {
        // Not a structured binding: a lambda below captures the key, which clang 14 does not allow.
        auto* annotation = entry.first;
        if (entry.second.get() != &view)
            continue;
        if (m_userLocation && annotation == m_userLocation.get())
            return m_userLocation;
        auto found = std::ranges::find_if(m_annotations, [&](auto& candidate) { return candidate.get() == annotation; });
        if (found != m_annotations.end())
            return *found;
    }
    // Reached for a view that the map does not hold, or whose annotation has left the list.
    return view.annotation();
}

void MapView::positionAnnotationView(MapAnnotationView& view) const
{
    auto annotation = view.annotation();
    if (!annotation)
        return;
    Point point = pointForCoordinate(annotation->coordinate());
    // The offset is in view points and does not scale with the zoom, so a pin whose tip is below
    // its middle keeps pointing at its coordinate.
    view.setCenter({ point.x + view.centerOffset().x, point.y + view.centerOffset().y });
}

void MapView::layoutSubviews()
{
    for (auto& [annotation, view] : m_annotationViews)
        positionAnnotationView(*view);
}

void MapView::boundsSizeDidChange(const Size&)
{
    setNeedsDisplay();
    scheduleAnnotationViewUpdate();
}

// MARK: Selection

std::vector<std::shared_ptr<MapAnnotation>> MapView::selectedAnnotations() const
{
    if (!m_selected)
        return {};
    return { m_selected };
}

void MapView::selectAnnotation(const std::shared_ptr<MapAnnotation>& annotationToSelect, bool animated)
{
    auto annotation = annotationToSelect;
    if (!annotation || annotation == m_selected)
        return;
    // The user's position is not in m_annotations, so it counts as on the map when it is being
    // shown.
    bool onMap = annotation == m_userLocation ? isUserLocationVisible() : std::ranges::find(m_annotations, annotation) != m_annotations.end();
    if (!onMap)
        return;
    // The old selection ends first, with its own callback, before the new view is even made. It
    // stays ended if the new annotation turns out to have no view or a disabled one.
    if (m_selected)
        deselectAnnotation(m_selected, animated);
    std::vector<std::shared_ptr<MapAnnotationView>> added;
    // An annotation out of sight has no view yet, so one is made here outside the regular pass and
    // reported before it is selected.
    auto view = ensureView(annotation, &added);
    if (!added.empty())
        didAddAnnotationViews(added);
    if (!view || !view->isEnabled())
        return;
    // Set before the callout appears, because showing it may move the map, and
    // updateAnnotationViews spares only the view of m_selected once it is out of sight.
    m_selected = annotation;
    view->setSelected(true, animated);
    if (view->canShowCallout())
        showCallout(*view, animated);
    didSelectAnnotationView(*view);
}

void MapView::deselectAnnotation(const std::shared_ptr<MapAnnotation>& annotationToDeselect, bool animated)
{
    // The caller may pass m_selected itself, which is cleared below.
    auto annotation = annotationToDeselect;
    if (!annotation || annotation != m_selected)
        return;
    // Cleared before the callout goes and the callback runs, so that code called from there sees
    // no selection and a second deselect returns early.
    m_selected = nullptr;
    hideCallout();
    if (auto view = viewForAnnotation(annotation.get())) {
        view->setSelected(false, animated);
        didDeselectAnnotationView(*view);
    }
    // The view may have been kept only because it was selected; the next pass can now recycle it
    // if it is out of sight.
    scheduleAnnotationViewUpdate();
}

void MapView::showCallout(MapAnnotationView& view, bool animated)
{
    hideCallout();
    // A custom callout is shown whatever the annotation says; the standard one needs a title, and
    // without it the annotation is selected with no callout.
    std::shared_ptr<View> callout = view.customCalloutView();
    if (!callout) {
        auto annotation = view.annotation();
        if (!annotation || annotation->title().empty())
            return;
        callout = MapCalloutView::create(annotation->title(), annotation->subtitle());
    }
    Size size = callout->bounds().size;
    Rect bounds = view.bounds();
    // The frame is in the annotation view's coordinates: centred over it, with its bottom edge on
    // the view's top. A 120 by 40 callout on a view 32 wide, with no offset, starts at x = 16 - 60
    // = -44 and y = -40.
    callout->setFrame({ bounds.midX() - size.width / 2 + view.calloutOffset().x, bounds.minY() - size.height + view.calloutOffset().y, size.width, size.height });
    // As a child of the annotation view, the callout moves with it whenever the map is laid out.
    view.addSubview(callout);
    m_callout = callout;
    bringSubviewToFront(&view);
    keepCalloutInSight(*callout, view, animated);
}

void MapView::keepCalloutInSight(const View& callout, const MapAnnotationView& view, bool animated)
{
    Rect map = bounds();
    // The callout's frame is relative to its annotation view, so adding that view's origin brings
    // it into the map's coordinates.
    Rect shown = callout.frame().offsetBy(view.frame().minX(), view.frame().minY());
    auto shiftInto = [](double low, double high, double minimum, double maximum) {
        // A callout wider than the map keeps its start in sight, where its title is.
        if (low < minimum || high - low > maximum - minimum)
            return minimum - low;
        // With 10 to 310 allowed, a callout from 290 to 350 gives 310 - 350 = -40: the content
        // moves 40 points left, so the centre moves 40 right.
        return high > maximum ? maximum - high : 0.0;
    };
    double dx = shiftInto(shown.minX(), shown.maxX(), map.minX() + calloutEdgeInset, map.maxX() - calloutEdgeInset);
    double dy = shiftInto(shown.minY(), shown.maxY(), map.minY() + calloutEdgeInset, map.maxY() - calloutEdgeInset);
    // A callout already in sight leaves the region alone, so selecting its annotation causes no
    // region callbacks.
    if (dx == 0 && dy == 0)
        return;
    // Moving the content by (dx, dy) moves the centre the other way.
    changeRegion(coordinateForPoint({ map.midX() - dx, map.midY() - dy }), m_zoomLevel, animated);
}

void MapView::hideCallout()
{
    if (m_callout)
        m_callout->removeFromSuperview();
    m_callout = nullptr;
}

// MARK: Overlays

void MapView::addOverlay(std::shared_ptr<MapOverlay> overlay)
{
    if (!overlay || std::ranges::find(m_overlays, overlay) != m_overlays.end())
        return;
    m_overlays.push_back(overlay);
    // An overlay may have no renderer. It stays in the list, but draw and handleSingleTap both
    // pass over it.
    if (auto renderer = makeRendererForOverlay(overlay))
        m_renderers[overlay.get()] = renderer;
    setNeedsDisplay();
}

void MapView::addOverlays(const std::vector<std::shared_ptr<MapOverlay>>& overlays)
{
    for (auto& overlay : overlays)
        addOverlay(overlay);
}

void MapView::removeOverlay(const std::shared_ptr<MapOverlay>& overlayToRemove)
{
    auto overlay = overlayToRemove;
    auto found = std::ranges::find(m_overlays, overlay);
    if (found == m_overlays.end())
        return;
    m_overlays.erase(found);
    // Renderers are keyed by the overlay's address, so the entry must go while the local copy
    // still holds the overlay.
    m_renderers.erase(overlay.get());
    setNeedsDisplay();
}

void MapView::removeOverlays(const std::vector<std::shared_ptr<MapOverlay>>& overlays)
{
    auto copy = overlays;
    for (auto& overlay : copy)
        removeOverlay(overlay);
}

std::shared_ptr<MapOverlayRenderer> MapView::rendererForOverlay(const MapOverlay* overlay) const
{
    auto found = m_renderers.find(overlay);
    return found == m_renderers.end() ? nullptr : found->second;
}

// MARK: Place labels

void MapView::setShowsPlaceLabels(bool shows)
{
    m_showsPlaceLabels = shows;
    setNeedsDisplay();
}

std::vector<MapView::PlaceLabel> MapView::visiblePlaceLabels() const
{
    std::vector<PlaceLabel> labels;
    if (!m_showsPlaceLabels || m_zoomLevel < placeLabelMinimumZoom)
        return labels;
    MapRect visible = visibleMapRect();
    for (auto& place : Geocoder::shared().places()) {
        // Places are stored in GPS degrees and shifted into the map's datum, so the returned
        // coordinate can be drawn or compared with a tap directly.
        LocationCoordinate2D coordinate = coordinateFromGPS(place.coordinate);
        if (visible.contains(MapGeometry::mapPointForCoordinate(coordinate)))
            labels.push_back({ place.name, coordinate });
    }
    return labels;
}

// MARK: User location

void MapView::setShowsUserLocation(bool shows)
{
    m_showsUserLocation = shows;
    if (!shows && m_userLocation) {
        // Deselecting comes first, while the view still exists, so that didDeselectAnnotationView
        // can be given it.
        if (m_selected == m_userLocation)
            deselectAnnotation(m_userLocation, false);
        recycleView(m_userLocation.get());
    }
    setNeedsDisplay();
    scheduleAnnotationViewUpdate();
}

void MapView::setUserLocationAnnotation(std::shared_ptr<MapAnnotation> annotation)
{
    // The old position's view is keyed by the old annotation and has to go before m_userLocation
    // is replaced; afterwards nothing here would know its key.
    if (m_userLocation && annotation != m_userLocation)
        recycleView(m_userLocation.get());
    m_userLocation = std::move(annotation);
    scheduleAnnotationViewUpdate();
}

void MapView::setUserLocationKnown(bool known, double horizontalAccuracy)
{
    m_userLocationKnown = known;
    m_userLocationAccuracy = horizontalAccuracy;
    // The accuracy circle is drawn by the map and the mark is a view, so a new fix needs both a
    // redraw and a layout.
    setNeedsDisplay();
    setNeedsLayout();
    scheduleAnnotationViewUpdate();
}

bool MapView::isUserLocationVisible() const
{
    return m_showsUserLocation && m_userLocationKnown && m_userLocation;
}

// MARK: Drawing
Rect MapView::paintExtent() const
{
    // Place names are drawn beside their dots, wherever those fall.
    return unboundedExtent();
}

void MapView::projectRegions(const std::vector<RegionOutlines::Region>& regions, std::vector<ProjectedRegion>& shapes) const
{
    shapes.clear();
    shapes.reserve(regions.size());
    for (auto& region : regions) {
        ProjectedRegion shape;
        shape.name = region.name;
        // The label point and the rings are kept as map points, which do not depend on the zoom,
        // so this costly step need not be repeated when the map moves.
        shape.label = MapGeometry::mapPointForCoordinate(coordinateFromGPS(region.center));
        std::vector<MapPoint> all;
        for (auto& ring : region.rings) {
            std::vector<MapPoint> points;
            points.reserve(ring.size());
            for (auto& coordinate : ring)
                points.push_back(MapGeometry::mapPointForCoordinate(coordinateFromGPS(coordinate)));
            all.insert(all.end(), points.begin(), points.end());
            shape.rings.push_back(std::move(points));
        }
        // The bounds take in all rings together, so one test can skip a region that is out of
        // sight, islands included.
        shape.bounds = MapGeometry::boundingMapRect(all);
        shapes.push_back(std::move(shape));
    }
}

void MapView::projectOutlines() const
{
    // The flag is set even if there are no outlines, so an empty result is not looked up again on
    // the next draw.
    m_outlinesProjected = true;
    auto& outlines = RegionOutlines::shared();
    projectRegions(outlines.provinces(), m_provinceShapes);
    projectRegions(outlines.cities(), m_cityShapes);
}

void MapView::projectDistricts() const
{
    // Must run after projectOutlines: the loop below matches m_cityShapes to the cities by index,
    // and with no city shapes it would mark nothing.
    m_districtsProjected = true;
    auto& outlines = RegionOutlines::shared();
    projectRegions(outlines.districts(), m_districtShapes);
    auto& cities = outlines.cities();
    for (size_t index = 0; index < cities.size() && index < m_cityShapes.size(); ++index) {
        // Most cities lie far from every district: the bounds settle them before any outline is
        // walked.
        auto& city = m_cityShapes[index];
        bool near = std::ranges::any_of(m_districtShapes, [&](auto& district) { return district.bounds.contains(city.label); });
        // The bounds test uses the projected label, while districtAt takes the city's own GPS
        // centre. A city marked here leaves its name to the districts once their names show.
        city.namedByDistricts = near && outlines.districtAt(cities[index].center);
    }
}

std::string MapView::regionCaption() const
{
    // The outlines are in GPS degrees; the centre goes back there through the map's datum, which is
    // near enough for naming a city.
    auto& outlines = RegionOutlines::shared();
    LocationCoordinate2D offset = coordinateFromGPS(m_center);
    // The datum shift at the centre is taken off instead of added. For a latitude of 31.200 that
    // coordinateFromGPS turns into 31.198, the result is 31.202.
    LocationCoordinate2D gps { 2 * m_center.latitude - offset.latitude, 2 * m_center.longitude - offset.longitude };
    auto* province = outlines.provinceAt(gps);
    if (!province)
        return {};
    // The municipalities are their own province: "徐汇区 · 上海", not "徐汇区 · 上海 · 上海".
    std::string caption;
    // Goes from the smallest region to the largest and leaves out those not found. A centre
    // outside every province has returned an empty caption already.
    for (auto* region : { outlines.districtAt(gps), outlines.cityAt(gps), province }) {
        if (!region || caption.ends_with(region->name))
            continue;
        caption += (caption.empty() ? "" : " · ") + region->name;
    }
    return caption;
}

void MapView::drawBaseMap(GraphicsContext& context, const Rect& bounds)
{
    if (!m_outlinesProjected)
        projectOutlines();
    // Without outlines nothing is painted here, and the view's plain background stays instead of
    // an all-blue sea.
    if (m_provinceShapes.empty())
        return;
    MapRect visible = visibleMapRect().standardized();
    auto tracePath = [&](const ProjectedRegion& shape) {
        context.beginPath();
        for (auto& ring : shape.rings) {
            // Relies on every ring having at least one point.
            context.moveTo(pointForMapPoint(ring.front()));
            for (size_t index = 1; index < ring.size(); ++index)
                context.addLineTo(pointForMapPoint(ring[index]));
            context.closePath();
        }
    };

    context.save();
    context.fillRect(bounds, seaColor);
    context.setFillColor(mapBackgroundColor);
    for (auto& shape : m_provinceShapes) {
        if (!shape.bounds.intersects(visible))
            continue;
        tracePath(shape);
        // With the even-odd rule a ring inside another becomes a hole, so an area cut out of a
        // province shows the sea colour or the region drawn there.
        context.fillPath(FillRule::EvenOdd);
    }
    if (m_zoomLevel >= cityOutlineMinimumZoom) {
        context.setStrokeColor(cityBorderColor);
        context.setLineWidth(0.8);
        context.setLineDash({ 4, 3 });
        for (auto& shape : m_cityShapes) {
            if (!shape.bounds.intersects(visible))
                continue;
            tracePath(shape);
            context.strokePath();
        }
    }
    if (m_zoomLevel >= districtOutlineMinimumZoom) {
        // Districts are projected only when the map first comes close enough to need them, so a
        // map that stays zoomed out does not pay for it.
        if (!m_districtsProjected)
            projectDistricts();
        context.setStrokeColor(districtBorderColor);
        context.setLineWidth(1);
        context.setLineDash({ 3, 2 });
        for (auto& shape : m_districtShapes) {
            if (!shape.bounds.intersects(visible))
                continue;
            tracePath(shape);
            context.strokePath();
        }
    }
    // Provinces are stroked last, so their border lies over the city and district lines that run
    // along it.
    context.setStrokeColor(provinceBorderColor);
    context.setLineWidth(1.2);
    context.setLineDash({ 6, 3 });
    for (auto& shape : m_provinceShapes) {
        if (!shape.bounds.intersects(visible))
            continue;
        tracePath(shape);
        context.strokePath();
    }
    // Also ends the dash pattern, so that the tile grid drawn next has solid lines.
    context.restore();

    bool districtNames = m_zoomLevel >= districtNameMinimumZoom;
    auto writeNames = [&](const std::vector<ProjectedRegion>& shapes, double size, const Color& color) {
        TextStyle style;
        style.font = Font::systemFontOfSize(size);
        style.color = color;
        for (auto& shape : shapes) {
            // A name is written only if its label point is in sight, even where part of the region
            // is. Cities marked by projectDistricts are left out once district names show.
            if (!visible.contains(shape.label) || (districtNames && shape.namedByDistricts))
                continue;
            Point point = pointForMapPoint(shape.label);
            TextLayout text(shape.name, style);
            Size textSize = text.size();
            context.drawText(text, { point.x - textSize.width / 2, point.y - textSize.height / 2, textSize.width, textSize.height });
        }
    };
    // Province and city names take turns by zoom level; from regionCaptionMinimumZoom on, neither
    // is written and the caption stands in for them.
    if (m_zoomLevel < cityNameMinimumZoom)
        writeNames(m_provinceShapes, 12, provinceNameColor);
    else if (m_zoomLevel < regionCaptionMinimumZoom)
        writeNames(m_cityShapes, 12, cityNameColor);
    // At street zoom a district's name shows wherever its seat is in view, and the caption names
    // the district, city and province of the map's centre.
    if (districtNames)
        writeNames(m_districtShapes, 13, districtNameColor);
    if (m_zoomLevel < regionCaptionMinimumZoom)
        return;
    if (auto caption = regionCaption(); !caption.empty()) {
        TextStyle style;
        style.font = Font::systemFontOfSize(11);
        style.color = cityNameColor;
        TextLayout text(caption, style);
        Size textSize = text.size();
        context.drawText(text, { bounds.minX() + 8, bounds.minY() + 6, textSize.width, textSize.height });
    }
}

void MapView::draw(GraphicsContext& context, const Rect& bounds)
{
    // Layers go from back to front: base map, tile grid, places, overlays, then the accuracy
    // circle. Annotation views are subviews and not painted here.
    drawBaseMap(context, bounds);
    // The tile grid: 256 points a tile at whole zoom levels, growing until the next level.
    double tileSize = 256 * std::exp2(m_zoomLevel - std::floor(m_zoomLevel));
    MapPoint topLeft = mapPointForPoint(bounds.origin);
    double scale = mapPointsPerPoint();
    // How far the left edge lies into its tile. 1000 points from the world's edge with 256-point
    // tiles gives 232, so the first line starts 232 points left of the bounds.
    double offsetX = std::fmod(topLeft.x / scale, tileSize);
    double offsetY = std::fmod(topLeft.y / scale, tileSize);
    context.save();
    context.setStrokeColor(tileLineColor);
    context.setLineWidth(1);
    context.beginPath();
    for (double x = bounds.minX() - offsetX; x <= bounds.maxX(); x += tileSize) {
        context.moveTo({ x, bounds.minY() });
        context.addLineTo({ x, bounds.maxY() });
    }
    for (double y = bounds.minY() - offsetY; y <= bounds.maxY(); y += tileSize) {
        context.moveTo({ bounds.minX(), y });
        context.addLineTo({ bounds.maxX(), y });
    }
    context.strokePath();
    context.restore();

    TextStyle labelStyle;
    labelStyle.font = Font::systemFontOfSize(11);
    labelStyle.color = placeTextColor;
    for (auto& label : visiblePlaceLabels()) {
        Point point = pointForCoordinate(label.coordinate);
        context.setFillColor(placeDotColor);
        context.fillEllipse({ point.x - 3, point.y - 3, 6, 6 });
        TextLayout text(label.name, labelStyle);
        Size size = text.size();
        context.drawText(text, { point.x + 5, point.y - size.height / 2, size.width, size.height });
    }

    // Drawn in the order added, so later overlays cover earlier ones; handleSingleTap searches the
    // other way round to match.
    for (auto& overlay : m_overlays) {
        if (auto renderer = rendererForOverlay(overlay.get()))
            renderer->draw(context, *this);
    }

    if (isUserLocationVisible() && m_userLocationAccuracy > 0) {
        LocationCoordinate2D coordinate = m_userLocation->coordinate();
        // Metres become map points, then view points. If a map point were 0.1 metres, an accuracy
        // of 100 metres at level 18 would be 1000 map points, or 250 points on screen.
        double radius = m_userLocationAccuracy / MapGeometry::metersPerMapPointAtLatitude(coordinate.latitude) / scale;
        Point center = pointForCoordinate(coordinate);
        context.setFillColor(accuracyColor);
        context.fillEllipse({ center.x - radius, center.y - radius, 2 * radius, 2 * radius });
    }
    // Annotations may have moved since the last layout; their views follow before they are drawn.
    layoutSubviews();
}

// MARK: Gestures

void MapView::handleSingleTap(const Point& point)
{
    // Subviews are tried from the front, so where two pins overlap, the upper one takes the tap. A
    // tap inside the callout is left to the callout and changes no selection.
    for (auto it = subviews().rbegin(); it != subviews().rend(); ++it) {
        auto& subview = *it;
        auto hit = subview->hitTest(subview->convertPointFrom(point, this));
        if (!hit)
            continue;
        if (m_callout && (hit == m_callout || hit->isDescendantOfView(m_callout.get())))
            return;
        if (auto view = std::dynamic_pointer_cast<MapAnnotationView>(subview)) {
            if (auto annotation = annotationShownBy(*view))
                selectAnnotation(annotation, true);
            return;
        }
    }
    // The tap is not used up by closing the selection: it goes on to a place, then an overlay,
    // then blank map, and the first match is the one reported.
    if (m_selected)
        deselectAnnotation(m_selected, true);
    for (auto& label : visiblePlaceLabels()) {
        Point place = pointForCoordinate(label.coordinate);
        if (std::hypot(place.x - point.x, place.y - point.y) <= placeTapTolerance) {
            didTapPlace(label.name, label.coordinate);
            return;
        }
    }
    for (auto it = m_overlays.rbegin(); it != m_overlays.rend(); ++it) {
        auto& overlay = *it;
        auto renderer = rendererForOverlay(overlay.get());
        if (renderer && renderer->containsPoint(point, *this)) {
            didTapOverlay(*renderer, coordinateForPoint(point));
            return;
        }
    }
    didTapBlank(coordinateForPoint(point));
}

void MapView::handleDoubleTap(const Point& point)
{
    if (!m_zoomEnabled)
        return;
    // The point under the finger stays where it is while the map doubles in scale.
    double zoomLevel = std::min(m_maxZoomLevel, m_zoomLevel + 1);
    // For a full step the factor is 0.5: with the centre at 100 and the finger at 300, the new
    // centre is 200. The finger's distance halves in map points, as does the scale, so it stays
    // put on screen. At the maximum level the factor is 1 and the centre does not move.
    double factor = std::exp2(m_zoomLevel - zoomLevel);
    MapPoint target = mapPointForPoint(point);
    MapPoint center = MapGeometry::mapPointForCoordinate(m_center);
    MapPoint newCenter { target.x + (center.x - target.x) * factor, target.y + (center.y - target.y) * factor };
    changeRegion(MapGeometry::coordinateForMapPoint(newCenter), zoomLevel, true);
}

void MapView::handlePan(PanGestureRecognizer& pan)
{
    if (!m_scrollEnabled)
        return;
    switch (pan.state()) {
    case GestureRecognizer::State::Began: {
        // The finger has already moved a little before the gesture began; the map catches up so
        // that the point grabbed at touch-down stays under the finger.
        Point moved = pan.movementInWindow();
        Point translation = pan.translationInView(this);
        // If the finger has moved 12 points and the translation says 2, the slack is 10 and is
        // added to every later translation of this drag.
        m_panSlack = { moved.x - translation.x, moved.y - translation.y };
        m_panStartCenter = MapGeometry::mapPointForCoordinate(m_center);
        regionWillChange(false);
        [[fallthrough]];
    }
    case GestureRecognizer::State::Changed: {
        Point translation = pan.translationInView(this);
        translation = { translation.x + m_panSlack.x, translation.y + m_panSlack.y };
        double scale = mapPointsPerPoint();
        // Worked out from the centre at the start of the drag, not from the last step, so rounding
        // does not build up. The content follows the finger, so the centre moves the opposite way.
        MapPoint center { m_panStartCenter.x - translation.x * scale, m_panStartCenter.y - translation.y * scale };
        // The map stops at its top and bottom edges but wraps round sideways. The second fmod
        // handles negative values: -10 becomes worldSize - 10.
        center.y = std::clamp(center.y, 0.0, MapGeometry::worldSize);
        center.x = std::fmod(std::fmod(center.x, MapGeometry::worldSize) + MapGeometry::worldSize, MapGeometry::worldSize);
        m_center = MapGeometry::coordinateForMapPoint(center);
        setNeedsDisplay();
        // Existing views follow the finger at once. Making and recycling views waits for the end
        // of the drag, and the margin in isShown covers short ones.
        layoutSubviews();
        break;
    }
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled:
        scheduleAnnotationViewUpdate();
        // Completes the pair begun by regionWillChange(false), for a cancelled drag too; the
        // centre stays where the drag left it.
        finishRegionChange(false);
        break;
    default:
        break;
    }
}

} // namespace qx
