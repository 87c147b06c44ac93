#pragma once

#include "platform/maps/MapGeometry.h"
#include "platform/maps/RegionOutlines.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/View.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qx {

class MapAnnotation;
class MapAnnotationView;
class MapOverlay;
class MapOverlayRenderer;
class PanGestureRecognizer;
class TapGestureRecognizer;

// A map of the world in one kit's datum, shown around a centre coordinate at a zoom level: at
// level z one screen point spans 2^(20 − z) map points. No map tiles are at hand, so the map draws
// its own base map: sea, the land of China's provinces with their borders, city borders from
// cityOutlineMinimumZoom in, district borders (where the data has districts) from
// districtOutlineMinimumZoom in, and names (provinces below cityNameMinimumZoom, cities below
// districtNameMinimumZoom, then districts, and from regionCaptionMinimumZoom the district, city and
// province the map's centre lies in, written in its top left corner) from RegionOutlines, moved into
// the kit's datum; then the tile grid and
// the gazetteer's places, then its overlays through their renderers; annotation
// views are its subviews, made lazily for the annotations in view and recycled by reuse
// identifier. A drag moves the map, a double tap zooms in one level around the finger, and a single
// tap selects an annotation, taps an overlay or taps the empty map.
//
// The two kits' map views derive from it and turn the protected hooks into their delegates' calls.
class MapView : public View {
public:
    explicit MapView(const Rect& frame = {});
    ~MapView() override;
    std::string className() const override { return "MapView"; }

    // Where and how near.
    LocationCoordinate2D centerCoordinate() const { return m_center; }
    void setCenterCoordinate(const LocationCoordinate2D&, bool animated = false);
    double zoomLevel() const { return m_zoomLevel; }
    void setZoomLevel(double, bool animated = false);
    double minZoomLevel() const { return m_minZoomLevel; }
    double maxZoomLevel() const { return m_maxZoomLevel; }
    void setZoomLevelRange(double minimum, double maximum);
    // The map points the bounds show. Setting one centres the map on it and picks the zoom that
    // shows all of it (the largest zoom for a rectangle of no size); a negative size counts as
    // extending the other way.
    MapRect visibleMapRect() const;
    void setVisibleMapRect(const MapRect&, bool animated = false);
    CoordinateRegion region() const;
    void setRegion(const CoordinateRegion&, bool animated = false);
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    bool isZoomEnabled() const { return m_zoomEnabled; }
    void setZoomEnabled(bool enabled) { m_zoomEnabled = enabled; }
    // How long animated changes take before the region is reported changed.
    static constexpr double animationDuration = 0.3;
    // A callout that would stand past an edge of the map moves the map until it stands this far
    // inside, as the map kits do.
    static constexpr double calloutEdgeInset = 8;

    // Between the view's points and the map.
    double mapPointsPerPoint() const;
    Point pointForMapPoint(const MapPoint&) const;
    MapPoint mapPointForPoint(const Point&) const;
    Point pointForCoordinate(const LocationCoordinate2D&) const;
    LocationCoordinate2D coordinateForPoint(const Point&) const;

    // Annotations, in the order added.
    const std::vector<std::shared_ptr<MapAnnotation>>& annotations() const { return m_annotations; }
    void addAnnotation(std::shared_ptr<MapAnnotation>);
    void addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>&);
    void removeAnnotation(const std::shared_ptr<MapAnnotation>&);
    void removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>&);
    // The view showing the annotation, if it has one now.
    std::shared_ptr<MapAnnotationView> viewForAnnotation(const MapAnnotation*) const;
    std::shared_ptr<MapAnnotationView> dequeueReusableAnnotationView(const std::string& identifier);
    size_t reusableAnnotationViewCount(const std::string& identifier) const;
    // Makes the views of the annotations in view now instead of on the next turn of the run loop.
    void updateAnnotationViews();

    std::vector<std::shared_ptr<MapAnnotation>> selectedAnnotations() const;
    void selectAnnotation(const std::shared_ptr<MapAnnotation>&, bool animated);
    void deselectAnnotation(const std::shared_ptr<MapAnnotation>&, bool animated);
    // The callout shown above the selected annotation's view, if any. That view stands in front of
    // every other annotation view, those made later included, so no mark covers the callout.
    std::shared_ptr<View> calloutView() const { return m_callout; }

    // Overlays, drawn in the order added.
    const std::vector<std::shared_ptr<MapOverlay>>& overlays() const { return m_overlays; }
    void addOverlay(std::shared_ptr<MapOverlay>);
    void addOverlays(const std::vector<std::shared_ptr<MapOverlay>>&);
    void removeOverlay(const std::shared_ptr<MapOverlay>&);
    void removeOverlays(const std::vector<std::shared_ptr<MapOverlay>>&);
    std::shared_ptr<MapOverlayRenderer> rendererForOverlay(const MapOverlay*) const;

    // The gazetteer's places, drawn as labelled dots from placeLabelMinimumZoom in, as a base map
    // shows its points of interest; a tap on one is reported as a tap on that place.
    static constexpr double placeLabelMinimumZoom = 14;
    static constexpr double cityOutlineMinimumZoom = 6;
    static constexpr double cityNameMinimumZoom = 7;
    static constexpr double regionCaptionMinimumZoom = 12;
    static constexpr double districtOutlineMinimumZoom = 9;
    static constexpr double districtNameMinimumZoom = 10;
    // The names of the district (where the data has one), city and province around the map's
    // centre, as the caption shows them from regionCaptionMinimumZoom in ("徐汇区 · 上海"), or empty
    // outside China's outlines.
    std::string regionCaption() const;
    bool showsPlaceLabels() const { return m_showsPlaceLabels; }
    void setShowsPlaceLabels(bool);

    // The user's own position, shown as an annotation of its own that annotations() leaves out.
    bool showsUserLocation() const { return m_showsUserLocation; }
    virtual void setShowsUserLocation(bool);
    std::shared_ptr<MapAnnotation> userLocationAnnotation() const { return m_userLocation; }
    bool isUserLocationVisible() const;

    void draw(GraphicsContext&, const Rect&) override;
    Rect paintExtent() const override;
    void layoutSubviews() override;

protected:
    // The hooks the kits turn into their delegates' calls.
    virtual std::shared_ptr<MapAnnotationView> makeViewForAnnotation(const std::shared_ptr<MapAnnotation>&);
    virtual std::shared_ptr<MapOverlayRenderer> makeRendererForOverlay(const std::shared_ptr<MapOverlay>&) { return nullptr; }
    virtual void regionWillChange(bool animated) { }
    virtual void regionDidChange(bool animated) { }
    virtual void didAddAnnotationViews(const std::vector<std::shared_ptr<MapAnnotationView>>&) { }
    virtual void didSelectAnnotationView(MapAnnotationView&) { }
    virtual void didDeselectAnnotationView(MapAnnotationView&) { }
    virtual void didTapOverlay(MapOverlayRenderer&, const LocationCoordinate2D&) { }
    virtual void didTapBlank(const LocationCoordinate2D&) { }
    // A tap on a labelled place, at the place's coordinate in the map's datum; by default a tap
    // on the map there.
    virtual void didTapPlace(const std::string& name, const LocationCoordinate2D& coordinate) { didTapBlank(coordinate); }
    // The map's datum: the gazetteer's GPS coordinates are moved into it before they are drawn.
    virtual LocationCoordinate2D coordinateFromGPS(const LocationCoordinate2D& gps) const { return gps; }

    // The kit's annotation for the user's position; it is shown once a fix is known.
    void setUserLocationAnnotation(std::shared_ptr<MapAnnotation>);
    void setUserLocationKnown(bool known, double horizontalAccuracy = 0);

    void boundsSizeDidChange(const Size& oldSize) override;

private:
    void changeRegion(const LocationCoordinate2D& center, double zoomLevel, bool animated);
    void finishRegionChange(bool animated);
    void scheduleAnnotationViewUpdate();
    void positionAnnotationView(MapAnnotationView&) const;
    std::shared_ptr<MapAnnotationView> ensureView(const std::shared_ptr<MapAnnotation>&, std::vector<std::shared_ptr<MapAnnotationView>>* added);
    void recycleView(const MapAnnotation*);
    void showCallout(MapAnnotationView&, bool animated);
    void keepCalloutInSight(const View& callout, const MapAnnotationView&, bool animated);
    std::shared_ptr<MapAnnotation> annotationShownBy(const MapAnnotationView&) const;
    void hideCallout();
    bool isShown(const MapAnnotation*) const;
    void handleSingleTap(const Point&);
    void handleDoubleTap(const Point&);
    void handlePan(PanGestureRecognizer&);

    LocationCoordinate2D m_center { 39.915, 116.404 };
    double m_zoomLevel { 12 };
    double m_minZoomLevel { 3 };
    double m_maxZoomLevel { 21 };
    bool m_scrollEnabled { true };
    bool m_zoomEnabled { true };

    std::vector<std::shared_ptr<MapAnnotation>> m_annotations;
    std::map<const MapAnnotation*, std::shared_ptr<MapAnnotationView>> m_annotationViews;
    std::map<std::string, std::vector<std::shared_ptr<MapAnnotationView>>> m_reuseQueues;
    std::shared_ptr<MapAnnotation> m_selected;
    std::shared_ptr<View> m_callout;
    std::vector<std::shared_ptr<MapOverlay>> m_overlays;
    std::map<const MapOverlay*, std::shared_ptr<MapOverlayRenderer>> m_renderers;

    struct PlaceLabel {
        std::string name;
        LocationCoordinate2D coordinate;
    };
    std::vector<PlaceLabel> visiblePlaceLabels() const;

    // The base map's outlines in this map's datum and map points, projected when first drawn.
    struct ProjectedRegion {
        std::string name;
        MapPoint label;
        MapRect bounds;
        std::vector<std::vector<MapPoint>> rings;
        // A city whose name would stand among its districts' names leaves them the place.
        bool namedByDistricts { false };
    };
    void projectOutlines() const;
    void projectRegions(const std::vector<RegionOutlines::Region>&, std::vector<ProjectedRegion>&) const;
    // Districts are many small shapes that only the nearer zooms show: projected on first need.
    void projectDistricts() const;
    void drawBaseMap(GraphicsContext&, const Rect&);
    mutable bool m_outlinesProjected { false };
    mutable std::vector<ProjectedRegion> m_provinceShapes;
    mutable std::vector<ProjectedRegion> m_cityShapes;
    mutable bool m_districtsProjected { false };
    mutable std::vector<ProjectedRegion> m_districtShapes;

    bool m_showsPlaceLabels { true };
    bool m_showsUserLocation { false };
    bool m_userLocationKnown { false };
    double m_userLocationAccuracy { 0 };
    std::shared_ptr<MapAnnotation> m_userLocation;

    bool m_annotationUpdateScheduled { false };
    std::vector<RunLoop::TimerId> m_pendingRegionChanges;
    MapPoint m_panStartCenter;
    Point m_panSlack;
    std::shared_ptr<TapGestureRecognizer> m_singleTap;
    std::shared_ptr<TapGestureRecognizer> m_doubleTap;
    std::shared_ptr<PanGestureRecognizer> m_pan;
};

} // namespace qx
