#pragma once

#include "platform/maps/LocationManager.h"
#include "platform/maps/MAAnnotationView.h"
#include "platform/maps/MAOverlayRenderer.h"
#include "platform/maps/MAUserLocation.h"
#include "platform/maps/MapView.h"

class MAMapViewDelegate;

enum MAUserTrackingMode {
    MAUserTrackingModeNone = 0,
    MAUserTrackingModeFollow = 1,
    MAUserTrackingModeFollowWithHeading = 2,
};

// The AMap kit's map view, in its datum (GCJ-02), zoom levels 3 to 20. While it shows the user's
// location it locates the device itself and tells the delegate of every fix and failure; the
// delegate makes the annotation views (the user's position included) and overlay renderers and
// hears selections, taps and region changes. The kit's logo sits in a corner unless moved.
class MAMapView : public qx::MapView {
public:
    explicit MAMapView(const qx::Rect& frame = {});
    ~MAMapView() override;
    std::string className() const override { return "MAMapView"; }

    std::shared_ptr<MAMapViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MAMapViewDelegate> delegate) { m_delegate = std::move(delegate); }

    int userTrackingMode() const { return m_userTrackingMode; }
    void setUserTrackingMode(int mode) { m_userTrackingMode = mode; }
    bool showsCompass() const { return m_showsCompass; }
    void setShowsCompass(bool shows) { m_showsCompass = shows; }
    bool showsScale() const { return m_showsScale; }
    void setShowsScale(bool shows) { m_showsScale = shows; }
    qx::Size logoSize() const { return { 62, 20 }; }
    // The logo's centre in the view's coordinates; by default it sits at the bottom left.
    qx::Point logoCenter() const;
    void setLogoCenter(const qx::Point&);

    void setShowsUserLocation(bool) override;
    std::shared_ptr<MAUserLocation> userLocation() const { return m_userLocation; }

    std::shared_ptr<MAAnnotationView> dequeueReusableAnnotationViewWithIdentifier(const std::string&);
    std::shared_ptr<MAAnnotationView> viewForAnnotation(const std::shared_ptr<MAAnnotation>&) const;

    void draw(qx::GraphicsContext&, const qx::Rect&) override;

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
    qx::LocationCoordinate2D coordinateFromGPS(const qx::LocationCoordinate2D&) const override;

private:
    class Listener;
    void locationDidUpdate(const qx::Location&);
    void locationDidFail(const qx::LocationError&);

    std::weak_ptr<MAMapViewDelegate> m_delegate;
    std::shared_ptr<MAUserLocation> m_userLocation;
    std::shared_ptr<qx::LocationManager> m_locationManager;
    std::shared_ptr<Listener> m_listener;
    std::optional<qx::Point> m_logoCenter;
    int m_userTrackingMode { MAUserTrackingModeNone };
    bool m_showsCompass { true };
    bool m_showsScale { true };
};
