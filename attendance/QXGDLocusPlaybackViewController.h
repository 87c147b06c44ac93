#pragma once

#include "attendance/QXLocusPlaybackViewController.h"
#include "platform/maps/MAMapViewDelegate.h"
#include "platform/maps/MapGeometry.h"

#include <memory>
#include <string>
#include <vector>

class MAMapView;
class QXMAPointAnnotation;

// Track playback on the AMap map: every row of the track report, up to 101, becomes a marker, kept
// in groups that end where the group column's value changes, and the map is fitted to them. The
// query panel narrows the rows; when the report holds more than can be drawn the screen says so.
class QXGDLocusPlaybackViewController : public QXLocusPlaybackViewController, public MAMapViewDelegate {
public:
    static constexpr size_t drawnRowLimit = 101;

    QXGDLocusPlaybackViewController();
    ~QXGDLocusPlaybackViewController() override;
    std::string className() const override { return "QXGDLocusPlaybackViewController"; }

    std::shared_ptr<MAMapView> mapView();
    std::shared_ptr<QXReportDataProcessor> reportDataProcessor();
    const std::vector<std::vector<std::shared_ptr<QXMAPointAnnotation>>>& planLines() const { return m_planLines; }

    // Redraws the points; with the flag, rows left out are announced.
    void addAnnotationsShowLimitMessage(bool showLimitMessage);
    void mapViewFitPointAnnotations(const std::vector<std::shared_ptr<QXMAPointAnnotation>>&);
    // The bounding rectangle of count map points (x and y pairs in the buffer); a zero rectangle for
    // fewer than two.
    static qx::MapRect minMapRectForMapPoints(const double* points, size_t count);

protected:
    const char* configItemName() const override;
    std::string expandedTitle() const override { return "绘制轨迹"; }
    std::string queryBusyTitle() const override { return "正在为您绘制轨迹"; }
    std::shared_ptr<qx::MapView> mapViewForLayout() override;
    std::shared_ptr<QXReportDataProcessor> queryProcessor() override { return reportDataProcessor(); }
    void firstLoadFinished() override;
    void queryFinished(const QXOutcome&) override;

private:
    std::shared_ptr<MAMapView> m_mapView;
    std::shared_ptr<QXReportDataProcessor> m_reportDataProcessor;
    std::vector<std::vector<std::shared_ptr<QXMAPointAnnotation>>> m_planLines;
};
