#pragma once

#include "attendance/QXBDMapLifecycle.h"
#include "attendance/QXLocusPlaybackViewController.h"
#include "platform/maps/BMKMapViewDelegate.h"
#include "platform/maps/BMKPlanNode.h"
#include "platform/maps/BMKRouteSearchDelegate.h"

#include <memory>
#include <string>
#include <vector>

class BMKMapView;
class BMKRouteSearch;
class QXMkRouteAnnotation;

// Track playback on the Baidu map. The summary view marks where each tracked object is now, one
// point per row of the summary report; a point's callout opens that object's history, whose rows
// are joined by driving routes with an arrow at each step. The handle, then titled "重置", brings
// the summary back.
class QXBDLocusPlaybackViewController : public QXBDMapLifecycle<QXLocusPlaybackViewController>,
                                        public BMKMapViewDelegate,
                                        public BMKRouteSearchDelegate {
public:
    // Both reports are read one page of this many rows.
    static constexpr int64_t pageSize = 30;
    // The smallest span a fitted map shows, so one point or points close together are not shown
    // at the kit's deepest zoom.
    static constexpr double leastFittedSpanMeters = 500;

    QXBDLocusPlaybackViewController();
    ~QXBDLocusPlaybackViewController() override;
    std::string className() const override { return "QXBDLocusPlaybackViewController"; }

    std::shared_ptr<BMKMapView> mapView();
    std::shared_ptr<QXReportDataProcessor> currentPointsData();
    std::shared_ptr<QXReportDataProcessor> historyPointsData();
    const std::vector<std::shared_ptr<QXMkRouteAnnotation>>& allRouteAnnotations() const { return m_allRouteAnnotations; }
    const std::vector<BMKPlanNode>& planNodes() const { return m_planNodes; }
    int routeSegmentCount() const { return m_routeSegmentCount; }
    const qx::Value& indexValue() const { return m_indexValue; }
    std::shared_ptr<QXMkRouteAnnotation> selectedAnnotation() const { return m_selectedAnnotation.lock(); }

    // Redraws every point from the summary (YES) or the history report.
    void addAnnotationsForCurrentLocation(bool current);
    void drawLocusLine();
    void mapViewFitPointAnnotations();
    // The rectangle that shows every point: the bounding rectangle of their map points, widened
    // about its centre to the least span.
    static qx::MapRect fittingRectForMapPoints(const std::vector<qx::MapPoint>&, double leastSpan);

    void paopaoView(QXLocusPaoPaoView&, int64_t didSelectedLineAtIndex) override;
    void paopaoViewShowLocus(QXLocusPaoPaoView&) override;

    void onGetDrivingRouteResult(BMKRouteSearch&, const BMKDrivingRouteResult&, int errorCode) override;

    std::shared_ptr<BMKAnnotationView> mapView(BMKMapView&, const std::shared_ptr<BMKAnnotation>& viewForAnnotation) override;
    std::shared_ptr<BMKOverlayView> mapView(BMKMapView&, const std::shared_ptr<BMKOverlay>& viewForOverlay) override;
    void mapView(BMKMapView&, BMKAnnotationView& didSelectAnnotationView) override;
    void mapView(BMKMapView&, const qx::LocationCoordinate2D& onClickedMapBlank) override;
    void mapView(BMKMapView&, const BMKMapPoi& onClickedMapPoi) override;
    void mapView(BMKMapView&, BMKOverlayView& onClickedBMKOverlayView) override;

protected:
    const char* configItemName() const override;
    std::string expandedTitle() const override { return "过滤"; }
    std::string queryBusyTitle() const override { return "正在执行"; }
    std::shared_ptr<qx::MapView> mapViewForLayout() override;
    std::shared_ptr<QXReportDataProcessor> queryProcessor() override { return currentPointsData(); }
    void firstLoadFinished() override;
    void firstLoadFailed(const QXOutcome&) override;
    void queryFinished(const QXOutcome&) override;
    BMKMapView* lifecycleMapView() const override { return m_mapView.get(); }

private:
    std::shared_ptr<BMKAnnotationView> getRouteAnnotationView(BMKMapView&, const std::shared_ptr<QXMkRouteAnnotation>&);
    void clearMap();

    std::shared_ptr<BMKMapView> m_mapView;
    std::shared_ptr<QXReportDataProcessor> m_currentPointsData;
    std::shared_ptr<QXReportDataProcessor> m_historyPointsData;
    std::vector<BMKPlanNode> m_planNodes;
    int m_routeSegmentCount { 0 };
    std::vector<std::shared_ptr<QXMkRouteAnnotation>> m_allRouteAnnotations;
    std::weak_ptr<QXMkRouteAnnotation> m_selectedAnnotation;
    qx::Value m_indexValue;
    // Each route search lives until its answer has come.
    std::vector<std::unique_ptr<BMKRouteSearch>> m_routeSearches;
    bool m_firstDrawDone { false };
};
