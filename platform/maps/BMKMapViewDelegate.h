#pragma once

#include "platform/maps/LocationCoordinate2D.h"

#include <memory>
#include <vector>

class BMKAnnotation;
class BMKAnnotationView;
class BMKMapView;
class BMKOverlay;
class BMKOverlayView;
struct BMKMapPoi;

// What the Baidu map view asks and tells its delegate. The selectors named "mapView:…" share the
// name mapView and differ by their argument types; where two would take the same types the next
// keyword is appended to the name.
class BMKMapViewDelegate {
public:
    virtual ~BMKMapViewDelegate() = default;

    // mapView:viewForAnnotation: — none gives the kit's own pin.
    virtual std::shared_ptr<BMKAnnotationView> mapView(BMKMapView&, const std::shared_ptr<BMKAnnotation>& viewForAnnotation) { return nullptr; }
    // mapView:viewForOverlay: — none leaves the overlay undrawn.
    virtual std::shared_ptr<BMKOverlayView> mapView(BMKMapView&, const std::shared_ptr<BMKOverlay>& viewForOverlay) { return nullptr; }
    // mapView:didAddAnnotationViews:
    virtual void mapView(BMKMapView&, const std::vector<std::shared_ptr<BMKAnnotationView>>& didAddAnnotationViews) { }
    // mapView:didSelectAnnotationView:
    virtual void mapView(BMKMapView&, BMKAnnotationView& didSelectAnnotationView) { }
    // mapView:didDeselectAnnotationView:
    virtual void mapViewDidDeselectAnnotationView(BMKMapView&, BMKAnnotationView&) { }
    // mapView:onClickedMapBlank:
    virtual void mapView(BMKMapView&, const qx::LocationCoordinate2D& onClickedMapBlank) { }
    // mapView:onClickedMapPoi:
    virtual void mapView(BMKMapView&, const BMKMapPoi& onClickedMapPoi) { }
    // mapView:onClickedBMKOverlayView:
    virtual void mapView(BMKMapView&, BMKOverlayView& onClickedBMKOverlayView) { }
    // mapView:regionWillChangeAnimated: and mapView:regionDidChangeAnimated:
    virtual void mapViewRegionWillChangeAnimated(BMKMapView&, bool animated) { }
    virtual void mapViewRegionDidChangeAnimated(BMKMapView&, bool animated) { }
};
