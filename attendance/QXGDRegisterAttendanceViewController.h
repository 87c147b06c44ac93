#pragma once

#include "attendance/QXRegisterAttendanceViewController.h"
#include "platform/maps/AMapSearchDelegate.h"
#include "platform/maps/MAMapViewDelegate.h"

#include <memory>

class AMapSearchAPI;
class MACircle;
class MAMapView;
class MAPointAnnotation;

// Attendance check-in and check-out on the AMap map: the map view locates the user itself from the
// moment it is built, the search object reverse-geocodes every fix, and the fence is a pin and a
// circle. Every run of the fence rule centres the map, on the fence while it applies and else on the
// user, so the map follows the user until a fence applies. Its opener sets the title, the channel and
// the configuration row id before showing it.
class QXGDRegisterAttendanceViewController : public QXRegisterAttendanceViewController,
                                             public MAMapViewDelegate,
                                             public AMapSearchDelegate {
public:
    QXGDRegisterAttendanceViewController();
    ~QXGDRegisterAttendanceViewController() override;
    std::string className() const override { return "QXGDRegisterAttendanceViewController"; }

    void mapView(MAMapView&, MAUserLocation& didUpdateUserLocation, bool updatingLocation) override;
    void mapView(MAMapView&, const qx::LocationError& didFailToLocateUserWithError) override;
    std::shared_ptr<MAAnnotationView> mapView(MAMapView&, const std::shared_ptr<MAAnnotation>& viewForAnnotation) override;
    std::shared_ptr<MAOverlayRenderer> mapView(MAMapView&, const std::shared_ptr<MAOverlay>& rendererForOverlay) override;
    void mapView(MAMapView&, const qx::LocationCoordinate2D& didSingleTappedAtCoordinate) override;
    void mapView(MAMapView&, MAAnnotationView& didSelectAnnotationView) override;
    using MAMapViewDelegate::mapView;
    void onReGeocodeSearchDone(const std::shared_ptr<AMapReGeocodeSearchRequest>&, const std::shared_ptr<AMapReGeocodeSearchResponse>&) override;
    void AMapSearchRequest(const std::shared_ptr<AMapSearchObject>&, const qx::MapServiceError&) override;

protected:
    Precision centrePrecision() const override { return Precision::Single; }
    std::shared_ptr<qx::MapView> makeMapView(const qx::Rect&) override;
    void startLocating() override;
    void reverseGeocode(const qx::LocationCoordinate2D&) override;
    void placeFence(const qx::LocationCoordinate2D& centre, long long radius) override;
    void removeFence() override;
    double metersBetween(const qx::LocationCoordinate2D&, const qx::LocationCoordinate2D&) const override;
    void didApplyEnabling(const AttendanceFunctionState::Enabling&) override { }
    void didRunFenceRule() override;
    std::shared_ptr<qx::ViewController> makeLocationAmendScreen(std::function<void(const std::string&)> amendDone) override;

private:
    std::shared_ptr<MAMapView> m_maMapView;
    std::unique_ptr<AMapSearchAPI> m_searchApi;
    std::shared_ptr<MAPointAnnotation> m_registerAnnotation;
    std::shared_ptr<MACircle> m_circle;
};
