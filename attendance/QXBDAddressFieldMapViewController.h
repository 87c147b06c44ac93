#pragma once

#include "attendance/QXAddressFieldMapViewController.h"
#include "attendance/QXBDMapLifecycle.h"
#include "platform/maps/BMKGeoCodeSearchDelegate.h"
#include "platform/maps/BMKLocationServiceDelegate.h"
#include "platform/maps/BMKMapViewDelegate.h"

#include <memory>
#include <vector>

class BMKLocationService;
class BMKMapView;
class BMKPointAnnotation;
class QXMKGeoCodeSearch;
class QXMapPaopaoView;

// The address map on the Baidu map service: its location service (fixes 10 m apart, handed to the
// map), a geocoder per lookup, and the kit's callouts holding the place callout, all in the kit's
// own datum.
class QXBDAddressFieldMapViewController : public QXBDMapLifecycle<QXAddressFieldMapViewController>,
                                          public BMKLocationServiceDelegate,
                                          public BMKGeoCodeSearchDelegate,
                                          public BMKMapViewDelegate {
public:
    static constexpr double locationDistanceFilter = 10;

    QXBDAddressFieldMapViewController();
    ~QXBDAddressFieldMapViewController() override;
    std::string className() const override { return "QXBDAddressFieldMapViewController"; }

    std::shared_ptr<BMKPointAnnotation> destinationAnnotation() const { return m_destinationAnnotation; }
    std::shared_ptr<BMKPointAnnotation> userLocationAnnotation() const { return m_userLocationAnnotation; }
    // The place callout of the user's position, made the first time the location mark is selected.
    std::shared_ptr<QXMapPaopaoView> userLocationPaopaoView() const { return m_userLocationPaopaoView; }

    void didUpdateBMKUserLocation(const BMKUserLocation&) override;
    void onGetGeoCodeResult(BMKGeoCodeSearch&, const BMKGeoCodeResult&, int errorCode) override;
    void onGetReverseGeoCodeResult(BMKGeoCodeSearch&, const BMKReverseGeoCodeResult&, int errorCode) override;

    std::shared_ptr<BMKAnnotationView> mapView(BMKMapView&, const std::shared_ptr<BMKAnnotation>& viewForAnnotation) override;
    void mapView(BMKMapView&, BMKAnnotationView& didSelectAnnotationView) override;

    // The map and the location service speak to the screen only while it is on screen: a screen
    // covered by another stops locating, and takes up the position again when it shows.
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    BMKMapView* lifecycleMapView() const override { return m_bmkMapView.get(); }
    std::shared_ptr<qx::MapView> makeMapView(const qx::Rect&) override;
    void startLocating() override;
    bool geocode(const std::string& city, const std::string& address) override;
    bool reverseGeocode(const qx::LocationCoordinate2D&, LookupTag) override;
    void placeDestination(const qx::LocationCoordinate2D&, bool animated) override;
    void selectDestination() override;

private:
    QXMKGeoCodeSearch& newSearch(LookupTag);
    void searchAnswered(BMKGeoCodeSearch&);

    std::shared_ptr<BMKMapView> m_bmkMapView;
    std::unique_ptr<BMKLocationService> m_locationService;
    bool m_locating { false };
    // Each lookup's geocoder lives until its answer has come.
    std::vector<std::unique_ptr<QXMKGeoCodeSearch>> m_searches;
    std::shared_ptr<BMKPointAnnotation> m_destinationAnnotation;
    std::shared_ptr<BMKPointAnnotation> m_userLocationAnnotation;
    bool m_isFirstShowUserLocationPaopaoView { true };
    std::shared_ptr<QXMapPaopaoView> m_userLocationPaopaoView;
};
