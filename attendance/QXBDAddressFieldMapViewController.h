#pragma once

#include "attendance/QXAddressFieldMapViewController.h"
#include "platform/maps/BMKGeoCodeSearchDelegate.h"
#include "platform/maps/BMKLocationServiceDelegate.h"

#include <memory>

class BMKGeoCodeSearch;
class BMKLocationService;
class BMKMapView;

// The address map on the Baidu map service: its map view, location service and geocoder, all in
// the kit's own datum.
class QXBDAddressFieldMapViewController : public QXAddressFieldMapViewController,
                                          public BMKLocationServiceDelegate,
                                          public BMKGeoCodeSearchDelegate {
public:
    QXBDAddressFieldMapViewController();
    ~QXBDAddressFieldMapViewController() override;
    std::string className() const override { return "QXBDAddressFieldMapViewController"; }

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void didUpdateBMKUserLocation(const BMKUserLocation&) override;
    void onGetGeoCodeResult(BMKGeoCodeSearch&, const BMKGeoCodeResult&, int errorCode) override;
    void onGetReverseGeoCodeResult(BMKGeoCodeSearch&, const BMKReverseGeoCodeResult&, int errorCode) override;

protected:
    std::shared_ptr<qx::MapView> makeMapView(const qx::Rect&) override;
    void startLocating() override;
    void geocode(const std::string& city, const std::string& address) override;
    void reverseGeocode(const qx::LocationCoordinate2D&) override;
    void markDestination(const qx::LocationCoordinate2D&, const std::string& title, const std::string& subtitle) override;

private:
    std::shared_ptr<BMKMapView> m_bmkMapView;
    std::unique_ptr<BMKLocationService> m_locationService;
    std::unique_ptr<BMKGeoCodeSearch> m_geocoder;
};
