/*
 * Declares an address screen that is itself the delegate of both its AMap map view and its search
 * object. The protected overrides are steps the base class asks for, while the public delegate
 * methods bring the kit's answers back. Two annotations live as long as the screen and hold what
 * is known of the destination and the user; a third comes and goes with the callout.
 */
#pragma once

#include "attendance/QXAddressFieldMapViewController.h"
#include "platform/maps/AMapSearchDelegate.h"
#include "platform/maps/MAMapViewDelegate.h"

#include <memory>

class AMapSearchAPI;
class MAMapView;
class QXMAPointAnnotation;
class QXMapPaopaoView;

// The address map on the AMap service: the map view locates the user, the search kit looks places
// up with a tagged request per lookup, and a callout annotation stands for the open place callout,
// all in the kit's own datum.
class QXGDAddressFieldMapViewController : public QXAddressFieldMapViewController,
                                          public MAMapViewDelegate,
                                          public AMapSearchDelegate {
public:
    // Radii in metres for the lookups by coordinate; reverseGeocode picks one by the lookup's tag.
    static constexpr int destinationRadius = 50;
    static constexpr int userRadius = 100;

    QXGDAddressFieldMapViewController();
    ~QXGDAddressFieldMapViewController() override;
    std::string className() const override { return "QXGDAddressFieldMapViewController"; }

    std::shared_ptr<QXMAPointAnnotation> destinationAnnotation() const { return m_destinationAnnotation; }
    std::shared_ptr<QXMAPointAnnotation> userLocationAnnotation() const { return m_userLocationAnnotation; }
    // Null while no callout is open.
    std::shared_ptr<QXMAPointAnnotation> calloutAnnotation() const { return m_calloutAnnotation; }

    using MAMapViewDelegate::mapView;
    void mapView(MAMapView&, MAUserLocation& didUpdateUserLocation, bool updatingLocation) override;
    std::shared_ptr<MAAnnotationView> mapView(MAMapView&, const std::shared_ptr<MAAnnotation>& viewForAnnotation) override;
    void mapView(MAMapView&, const std::vector<std::shared_ptr<MAAnnotationView>>& didAddAnnotationViews) override;
    void mapView(MAMapView&, MAAnnotationView& didSelectAnnotationView) override;
    void mapViewDidDeselectAnnotationView(MAMapView&, MAAnnotationView&) override;
    void onGeocodeSearchDone(const std::shared_ptr<AMapGeocodeSearchRequest>&, const std::shared_ptr<AMapGeocodeSearchResponse>&) override;
    void onReGeocodeSearchDone(const std::shared_ptr<AMapReGeocodeSearchRequest>&, const std::shared_ptr<AMapReGeocodeSearchResponse>&) override;
    void AMapSearchRequest(const std::shared_ptr<AMapSearchObject>& request, const qx::MapServiceError& didFailWithError) override;

protected:
    std::shared_ptr<qx::MapView> makeMapView(const qx::Rect&) override;
    void startLocating() override;
    bool geocode(const std::string& city, const std::string& address) override;
    bool reverseGeocode(const qx::LocationCoordinate2D&, LookupTag) override;
    void placeDestination(const qx::LocationCoordinate2D&, bool animated) override;
    void selectDestination() override;
    double centreOnUserDelay() const override { return selectionDelay; }

private:
    // Null until makeMapView has run. The destructor tests for that, while the other methods that
    // use it rely on it being there.
    std::shared_ptr<MAMapView> m_maMapView;
    std::unique_ptr<AMapSearchAPI> m_search;
    std::shared_ptr<QXMAPointAnnotation> m_destinationAnnotation;
    // This one is not added to the map. It collects the title, address and latest coordinate from
    // which the user's callout is filled.
    std::shared_ptr<QXMAPointAnnotation> m_userLocationAnnotation;
    std::shared_ptr<QXMAPointAnnotation> m_calloutAnnotation;
    // Made with a callout's pin view and refreshed whenever the map asks for that view.
    std::shared_ptr<QXMapPaopaoView> m_calloutPaopaoView;
    // Set when the view of the user's mark has been found, which ends the search for it.
    bool m_isHaveFindUserLocationAnnotation { false };
};
