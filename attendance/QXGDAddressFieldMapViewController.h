#pragma once

#include "attendance/QXAddressFieldMapViewController.h"
#include "platform/maps/AMapSearchDelegate.h"
#include "platform/maps/MAMapViewDelegate.h"

#include <memory>

class AMapSearchAPI;
class MAMapView;

// The address map on the AMap service: its map view follows the user, its search kit geocodes, both
// in the kit's own datum.
class QXGDAddressFieldMapViewController : public QXAddressFieldMapViewController,
                                          public MAMapViewDelegate,
                                          public AMapSearchDelegate {
public:
    QXGDAddressFieldMapViewController();
    ~QXGDAddressFieldMapViewController() override;
    std::string className() const override { return "QXGDAddressFieldMapViewController"; }

    using MAMapViewDelegate::mapView;
    void mapView(MAMapView&, MAUserLocation& didUpdateUserLocation, bool updatingLocation) override;
    void onGeocodeSearchDone(const std::shared_ptr<AMapGeocodeSearchRequest>&, const std::shared_ptr<AMapGeocodeSearchResponse>&) override;
    void onReGeocodeSearchDone(const std::shared_ptr<AMapReGeocodeSearchRequest>&, const std::shared_ptr<AMapReGeocodeSearchResponse>&) override;
    void AMapSearchRequest(const std::shared_ptr<AMapSearchObject>& request, const qx::MapServiceError& didFailWithError) override;

protected:
    std::shared_ptr<qx::MapView> makeMapView(const qx::Rect&) override;
    void startLocating() override;
    void geocode(const std::string& city, const std::string& address) override;
    void reverseGeocode(const qx::LocationCoordinate2D&) override;
    void markDestination(const qx::LocationCoordinate2D&, const std::string& title, const std::string& subtitle) override;

private:
    void connect();

    std::shared_ptr<MAMapView> m_maMapView;
    std::unique_ptr<AMapSearchAPI> m_search;
};
