#pragma once

#include "platform/maps/BMKAnnotationView.h"
#include "platform/maps/BMKOverlayView.h"
#include "platform/maps/BMKUserLocation.h"
#include "platform/maps/MapView.h"

class BMKMapViewDelegate;

enum BMKUserTrackingMode {
    BMKUserTrackingModeNone = 0,
    BMKUserTrackingModeFollow = 1,
    BMKUserTrackingModeFollowWithHeading = 2,
};

// The Baidu kit's map view, in its datum (BD-09), zoom levels 3 to 21. The user's position comes
// from outside through updateLocationData, as the kit's location service delivers it; the
// delegate makes the annotation and overlay views and hears selections, taps and region changes.
// The application tells the class when it goes to the background and comes back.
class BMKMapView : public qx::MapView {
public:
    explicit BMKMapView(const qx::Rect& frame = {});
    std::string className() const override { return "BMKMapView"; }

    std::shared_ptr<BMKMapViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<BMKMapViewDelegate> delegate) { m_delegate = std::move(delegate); }

    int userTrackingMode() const { return m_userTrackingMode; }
    void setUserTrackingMode(int mode) { m_userTrackingMode = mode; }

    // The screen passes its own appearance on; the kit only draws while it appears.
    void viewWillAppear();
    void viewWillDisappear();
    bool isAppeared() const { return m_appeared; }

    // updateLocationData: — moves the user's dot to the fix (in the kit's datum).
    void updateLocationData(const BMKUserLocation&);
    std::shared_ptr<BMKUserLocation> userLocation() const { return m_userLocation; }
    int locationUpdateCount() const { return m_locationUpdateCount; }

    std::shared_ptr<BMKAnnotationView> dequeueReusableAnnotationViewWithIdentifier(const std::string&);
    std::shared_ptr<BMKAnnotationView> viewForAnnotation(const std::shared_ptr<BMKAnnotation>&) const;

    // willBackGround and didForeGround: the application's active state, for every map view.
    static void willBackGround();
    static void didForeGround();
    static bool isInBackground() { return s_inBackground; }
    static void resetBackgroundState() { s_inBackground = false; }

protected:
    std::shared_ptr<qx::MapAnnotationView> makeViewForAnnotation(const std::shared_ptr<qx::MapAnnotation>&) override;
    std::shared_ptr<qx::MapOverlayRenderer> makeRendererForOverlay(const std::shared_ptr<qx::MapOverlay>&) override;
    void regionWillChange(bool animated) override;
    void regionDidChange(bool animated) override;
    void didAddAnnotationViews(const std::vector<std::shared_ptr<qx::MapAnnotationView>>&) override;
    void didSelectAnnotationView(qx::MapAnnotationView&) override;
    void didDeselectAnnotationView(qx::MapAnnotationView&) override;
    void didTapOverlay(qx::MapOverlayRenderer&, const qx::LocationCoordinate2D&) override;
    void didTapBlank(const qx::LocationCoordinate2D&) override;
    void didTapPlace(const std::string& name, const qx::LocationCoordinate2D&) override;
    qx::LocationCoordinate2D coordinateFromGPS(const qx::LocationCoordinate2D&) const override;

private:
    std::weak_ptr<BMKMapViewDelegate> m_delegate;
    std::shared_ptr<BMKUserLocation> m_userLocation;
    int m_userTrackingMode { BMKUserTrackingModeNone };
    int m_locationUpdateCount { 0 };
    bool m_appeared { false };
    static bool s_inBackground;
};
