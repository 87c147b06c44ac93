#pragma once

#include "platform/maps/LocationCoordinate2D.h"
#include "platform/maps/LocationError.h"

#include <memory>
#include <vector>

class MAAnnotation;
class MAAnnotationView;
class MAMapView;
class MAOverlay;
class MAOverlayRenderer;
class MAUserLocation;

// What the AMap map view asks and tells its delegate. The selectors named "mapView:…" share the
// name mapView and differ by their argument types; where two would take the same types the next
// keyword is appended to the name.
class MAMapViewDelegate {
public:
    virtual ~MAMapViewDelegate() = default;

    // mapView:viewForAnnotation: — none gives the kit's own mark (the pin, or the user's dot).
    virtual std::shared_ptr<MAAnnotationView> mapView(MAMapView&, const std::shared_ptr<MAAnnotation>& viewForAnnotation) { return nullptr; }
    // mapView:rendererForOverlay: — none leaves the overlay undrawn.
    virtual std::shared_ptr<MAOverlayRenderer> mapView(MAMapView&, const std::shared_ptr<MAOverlay>& rendererForOverlay) { return nullptr; }
    // mapView:didAddAnnotationViews:
    virtual void mapView(MAMapView&, const std::vector<std::shared_ptr<MAAnnotationView>>& didAddAnnotationViews) { }
    // mapView:didSelectAnnotationView:
    virtual void mapView(MAMapView&, MAAnnotationView& didSelectAnnotationView) { }
    // mapView:didDeselectAnnotationView:
    virtual void mapViewDidDeselectAnnotationView(MAMapView&, MAAnnotationView&) { }
    // mapView:didSingleTappedAtCoordinate:
    virtual void mapView(MAMapView&, const qx::LocationCoordinate2D& didSingleTappedAtCoordinate) { }
    // mapView:didUpdateUserLocation:updatingLocation:
    virtual void mapView(MAMapView&, MAUserLocation& didUpdateUserLocation, bool updatingLocation) { }
    // mapView:didFailToLocateUserWithError:
    virtual void mapView(MAMapView&, const qx::LocationError& didFailToLocateUserWithError) { }
    // mapView:regionWillChangeAnimated: and mapView:regionDidChangeAnimated:
    virtual void mapViewRegionWillChangeAnimated(MAMapView&, bool animated) { }
    virtual void mapViewRegionDidChangeAnimated(MAMapView&, bool animated) { }
};
