#pragma once

#include "attendance/QXBDMapLifecycle.h"
#include "attendance/QXLocationAmendViewController.h"
#include "platform/maps/BMKGeoCodeSearchDelegate.h"
#include "platform/maps/BMKLocationServiceDelegate.h"
#include "platform/maps/BMKMapViewDelegate.h"
#include "platform/maps/BMKPoiSearchDelegate.h"

#include <memory>

class BMKGeoCodeSearch;
class BMKLocationService;
class BMKMapView;
class BMKPoiSearch;
class BMKPointAnnotation;
struct BMKPoiInfo;

// The location-amend screen on the Baidu map service: its own location service (50 m distance
// filter), the first list from the reverse geocode's own places, and searches of 15 places a page
// in which every place must lie under 300 m from the user: the first that does not ends the list.
class QXBDLocationAmendViewController : public QXBDMapLifecycle<QXLocationAmendViewController>,
                                        public BMKLocationServiceDelegate,
                                        public BMKGeoCodeSearchDelegate,
                                        public BMKPoiSearchDelegate,
                                        public BMKMapViewDelegate {
public:
    static constexpr const char* stoppedAlert = "百度地图已停止工作";

    QXBDLocationAmendViewController();
    ~QXBDLocationAmendViewController() override;
    std::string className() const override { return "QXBDLocationAmendViewController"; }


    // Adds the place when it lies under 300 m from the user; answers whether it did.
    bool addPoiInfo(const BMKPoiInfo&);

    void didUpdateBMKUserLocation(const BMKUserLocation&) override;
    void onGetReverseGeoCodeResult(BMKGeoCodeSearch&, const BMKReverseGeoCodeResult&, int errorCode) override;
    void onGetPoiResult(BMKPoiSearch&, const BMKPoiResult&, int errorCode) override;
    std::shared_ptr<BMKAnnotationView> mapView(BMKMapView&, const std::shared_ptr<BMKAnnotation>& viewForAnnotation) override;
    using BMKMapViewDelegate::mapView;

protected:
    BMKMapView* lifecycleMapView() const override { return m_bmkMapView.get(); }
    int firstPage() const override { return 0; }
    std::shared_ptr<qx::MapView> makeMapView(const qx::Rect&) override;
    void startLocating() override;
    bool searchNearby(const qx::LocationCoordinate2D&, int page, const std::string& keyword) override;
    void showPin(const PlaceRow&) override;

private:
    std::shared_ptr<BMKMapView> m_bmkMapView;
    std::unique_ptr<BMKLocationService> m_locService;
    std::unique_ptr<BMKGeoCodeSearch> m_geoCodeSearch;
    std::unique_ptr<BMKPoiSearch> m_poisearch;
    std::shared_ptr<BMKPointAnnotation> m_locationAnnotation;
};
