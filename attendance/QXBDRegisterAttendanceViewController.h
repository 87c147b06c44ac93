#pragma once

#include "attendance/QXBDMapLifecycle.h"
#include "attendance/QXRegisterAttendanceViewController.h"
#include "platform/maps/BMKGeoCodeSearchDelegate.h"
#include "platform/maps/BMKLocationServiceDelegate.h"
#include "platform/maps/BMKMapViewDelegate.h"

#include <memory>

class BMKCircle;
class BMKGeoCodeSearch;
class BMKLocationService;
class BMKMapView;
class BMKPointAnnotation;

// Attendance check-in and check-out on the Baidu map: its own location service (10 m distance
// filter, started when the screen is made), its geocoder, and the fence as a pin and a circle. The
// map is centred when a row applies, never on fixes, so it does not follow the user. Its opener
// sets the title, the channel and the configuration row id before showing it.
class QXBDRegisterAttendanceViewController : public QXBDMapLifecycle<QXRegisterAttendanceViewController>,
                                             public BMKLocationServiceDelegate,
                                             public BMKGeoCodeSearchDelegate,
                                             public BMKMapViewDelegate {
public:
    QXBDRegisterAttendanceViewController();
    ~QXBDRegisterAttendanceViewController() override;
    std::string className() const override { return "QXBDRegisterAttendanceViewController"; }


    void didUpdateBMKUserLocation(const BMKUserLocation&) override;
    void didFailToLocateUserWithError(const qx::LocationError&) override;
    void onGetReverseGeoCodeResult(BMKGeoCodeSearch&, const BMKReverseGeoCodeResult&, int errorCode) override;
    std::shared_ptr<BMKAnnotationView> mapView(BMKMapView&, const std::shared_ptr<BMKAnnotation>& viewForAnnotation) override;
    std::shared_ptr<BMKOverlayView> mapView(BMKMapView&, const std::shared_ptr<BMKOverlay>& viewForOverlay) override;
    void mapView(BMKMapView&, const qx::LocationCoordinate2D& onClickedMapBlank) override;
    void mapView(BMKMapView&, const BMKMapPoi& onClickedMapPoi) override;
    void mapView(BMKMapView&, BMKOverlayView& onClickedBMKOverlayView) override;
    using BMKMapViewDelegate::mapView;

protected:
    BMKMapView* lifecycleMapView() const override { return m_bmkMapView.get(); }
    Precision centrePrecision() const override { return Precision::Double; }
    std::shared_ptr<qx::MapView> makeMapView(const qx::Rect&) override;
    void startLocating() override;
    void reverseGeocode(const qx::LocationCoordinate2D&) override;
    void placeFence(const qx::LocationCoordinate2D& centre, long long radius) override;
    void removeFence() override;
    double metersBetween(const qx::LocationCoordinate2D&, const qx::LocationCoordinate2D&) const override;
    void didApplyEnabling(const AttendanceFunctionState::Enabling&) override;
    std::shared_ptr<qx::ViewController> makeLocationAmendScreen(std::function<void(const std::string&)> amendDone) override;

private:
    // The location service starts with the screen, before the screen is shared and can be its
    // delegate: the relay listens from the start and hands on what came once the views exist.
    class LocationRelay;

    std::shared_ptr<BMKMapView> m_bmkMapView;
    std::shared_ptr<LocationRelay> m_locationRelay;
    bool m_viewsReady { false };
    bool m_failedBeforeViews { false };
    std::unique_ptr<BMKLocationService> m_locService;
    std::unique_ptr<BMKGeoCodeSearch> m_geoCodeSearch;
    std::shared_ptr<BMKPointAnnotation> m_registerAnnotation;
    std::shared_ptr<BMKCircle> m_circle;
};
