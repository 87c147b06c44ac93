#pragma once

#include "attendance/QXLocationAmendViewController.h"
#include "platform/maps/AMapSearchDelegate.h"
#include "platform/maps/MAMapViewDelegate.h"

#include <memory>

class AMapSearchAPI;
class MAMapView;
class MAPointAnnotation;

// The location-amend screen on the AMap map service: the map view's user location (switched off
// after the first update), and searches of 15 places a page of 20 kinds of place within 300 m, the
// first page right after the current position's address, further pages while the total goes on.
class QXGDLocationAmendViewController : public QXLocationAmendViewController, public MAMapViewDelegate, public AMapSearchDelegate {
public:
    static constexpr const char* placeTypes = "汽车服务|汽车销售|汽车维修|摩托车服务|餐饮服务|购物服务|生活服务|体育休闲服务|医疗保健服务|住宿服务|风景名胜|商务住宅|政府机构及社会团体|科教文化服务|交通设施服务|金融保险服务|公司企业|道路附属设施|地名地址信息|公共设施";

    QXGDLocationAmendViewController();
    ~QXGDLocationAmendViewController() override;
    std::string className() const override { return "QXGDLocationAmendViewController"; }

    void mapView(MAMapView&, MAUserLocation& didUpdateUserLocation, bool updatingLocation) override;
    std::shared_ptr<MAAnnotationView> mapView(MAMapView&, const std::shared_ptr<MAAnnotation>& viewForAnnotation) override;
    using MAMapViewDelegate::mapView;
    void onReGeocodeSearchDone(const std::shared_ptr<AMapReGeocodeSearchRequest>&, const std::shared_ptr<AMapReGeocodeSearchResponse>&) override;
    void onPOISearchDone(const std::shared_ptr<AMapPOIAroundSearchRequest>&, const std::shared_ptr<AMapPOISearchResponse>&) override;
    void AMapSearchRequest(const std::shared_ptr<AMapSearchObject>&, const qx::MapServiceError&) override;

protected:
    int firstPage() const override { return 1; }
    std::shared_ptr<qx::MapView> makeMapView(const qx::Rect&) override;
    void startLocating() override;
    bool searchNearby(const qx::LocationCoordinate2D&, int page, const std::string& keyword) override;
    void showPin(const PlaceRow&) override;

private:
    void hideProgress();

    std::shared_ptr<MAMapView> m_maMapView;
    std::unique_ptr<AMapSearchAPI> m_searchApi;
    std::shared_ptr<MAPointAnnotation> m_locationAnnotation;
    bool m_askedForAddress { false };
};
