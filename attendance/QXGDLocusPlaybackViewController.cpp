/*
 * Draws the rows of a track report as markers on a map and fits the view to them. The map and the
 * report processor are each built on first use, so either may be asked for in any order. When the
 * first load or a query ends, the old markers are cleared, the processor's rows are read again and
 * new markers are added, sorted into runs that share a group value. The same markers then decide
 * the centre or the visible rectangle.
 */
#include "attendance/QXGDLocusPlaybackViewController.h"

#include "attendance/QXMAPointAnnotation.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXProgressHUD.h"
#include "net/QXFailureAlert.h"
#include "platform/maps/MAGeometry.h"
#include "platform/maps/MAMapView.h"
#include "platform/runtime/WeakCallback.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportLineModel.h"

#include <cmath>

using namespace qx;

QXGDLocusPlaybackViewController::QXGDLocusPlaybackViewController() = default;

QXGDLocusPlaybackViewController::~QXGDLocusPlaybackViewController()
{
    m_planLines.clear();
    if (m_mapView) {
        auto annotations = m_mapView->annotations();
        m_mapView->removeAnnotations(annotations);
        auto overlays = m_mapView->overlays();
        m_mapView->removeOverlays(overlays);
        m_mapView->setDelegate({});
    }
}

const char* QXGDLocusPlaybackViewController::configItemName() const
{
    return TrackConfigRecord::amapItemName;
}

// Builds the map on the first call and returns the same one afterwards. The map holds this
// controller weakly as its delegate: the controller owns the map, so a strong reference back would
// keep both alive for good.
std::shared_ptr<MAMapView> QXGDLocusPlaybackViewController::mapView()
{
    if (!m_mapView) {
        m_mapView = std::make_shared<MAMapView>();
        m_mapView->setZoomLevel(14);
        m_mapView->setDelegate(std::weak_ptr<MAMapViewDelegate>(qx::sharedFrom(this)));
    }
    return m_mapView;
}

std::shared_ptr<MapView> QXGDLocusPlaybackViewController::mapViewForLayout()
{
    return mapView();
}

// Creates the processor once, complete with its report id, group header and hook, before anyone
// can run a query on it. The group header is set here too, so code that reads groupHeader() should
// call this first, as addAnnotationsShowLimitMessage does.
std::shared_ptr<QXReportDataProcessor> QXGDLocusPlaybackViewController::reportDataProcessor()
{
    if (!m_reportDataProcessor) {
        m_reportDataProcessor = QXReportDataProcessor::create();
        m_reportDataProcessor->setReportTplId(Value(configDatas().reportId(TrackConfigRecord::trackReportKey).value_or("")));
        // No page size: the whole result comes back, and the screen draws what it can of it.
        m_reportDataProcessor->setLimit(Value());
        setGroupHeader(configDatas().text(TrackConfigRecord::amapGroupKey));
        QXReportDataProcessor::StepHooks hooks;
        // The rules run before the first query of the processor only: once it holds rows, the
        // user's own choices stand.
        hooks.beforeGetReportInstanceData = weakLambda(this, [](QXGDLocusPlaybackViewController& self, QXReportDataProcessor& processor) {
            if (processor.reportDataArray().empty())
                self.configDatas().applyColumnRules(processor, self.configDatas().text(TrackConfigRecord::amapSortKey), self.groupHeader());
        });
        m_reportDataProcessor->setStepHooks(std::move(hooks));
    }
    return m_reportDataProcessor;
}

// The first load draws quietly: only a query by the user brings up the notice about rows left out.
void QXGDLocusPlaybackViewController::firstLoadFinished()
{
    addAnnotationsShowLimitMessage(false);
}

void QXGDLocusPlaybackViewController::queryFinished(const QXOutcome& outcome)
{
    // Drawing comes before the outcome is looked at, so after a failed query the map shows
    // whatever rows the processor holds.
    addAnnotationsShowLimitMessage(true);
    // The busy notice goes either way; a failure the sender has told is not told again.
    QXProgressHUD::hudDismiss();
    if (!outcome.success())
        QXFailureAlert::showUnlessTold("查询失败", outcome);
}

void QXGDLocusPlaybackViewController::addAnnotationsShowLimitMessage(bool showLimitMessage)
{
    auto map = mapView();
    auto annotations = map->annotations();
    map->removeAnnotations(annotations);
    auto overlays = map->overlays();
    map->removeOverlays(overlays);
    // The groups share ownership of the markers just taken off the map, so they are emptied
    // together with it.
    m_planLines.clear();

    const auto& rows = reportDataProcessor()->reportDataArray();
    std::string groupHeader = this->groupHeader();
    std::vector<std::shared_ptr<QXMAPointAnnotation>> drawn;
    std::optional<std::string> previousGroup;
    // Rows past the limit are left out by position in the report: of 150 rows, indexes 0 to 100
    // are looked at and the last 49 are not.
    for (size_t i = 0; i < rows.size() && i < drawnRowLimit; ++i) {
        const auto& row = rows[i];
        const Value& values = row->valueForHeaderDic();
        Value groupValue = values.get(groupHeader);
        // A missing and a null group value both become the empty string, so such neighbouring rows
        // fall into one group.
        std::string group = groupValue.isNoneOrNull() ? std::string() : groupValue.description();
        // Only neighbours are compared: the values A, A, B, A give three groups, not two, so the
        // row order matters. The optional is empty for the first row alone, which lets a first
        // group with an empty value open its list as well.
        if (!previousGroup || *previousGroup != group)
            m_planLines.emplace_back();
        previousGroup = group;
        auto position = configDatas().latitudeLongitudeOf(values);
        // A row without a position is skipped after its group has been opened, so a group can stay
        // empty, while back() below still has a list to add to.
        if (!position)
            continue;
        auto annotation = std::make_shared<QXMAPointAnnotation>();
        annotation->setCoordinate(LocationCoordinate2D { position->first, position->second });
        annotation->setReportLineModel(row);
        drawn.push_back(annotation);
        map->addAnnotation(annotation);
        m_planLines.back().push_back(annotation);
    }
    // The test counts report rows, not markers, so rows skipped for want of a position count as
    // well.
    if (rows.size() > drawnRowLimit && showLimitMessage)
        QXAlertView::initWithTitle(Value("温馨提示"), Value("当前查询条件下数据量过大，部分轨迹未予以显示，建议输入更精确的筛选条件"), Value("知道"), Value())->show();
    mapViewFitPointAnnotations(drawn);
    if (rows.empty())
        QXProgressHUD::alertWithTitle(Value("当前筛选条件下没有轨迹数据！"), Value());
}

// The count is of points, not of doubles: the buffer must hold twice as many values. The points
// (10, 20) and (4, 50) give the origin (4, 20), width 6 and height 30.
MapRect QXGDLocusPlaybackViewController::minMapRectForMapPoints(const double* points, size_t count)
{
    if (!points || count < 2)
        return {};
    double minX = points[0], maxX = points[0], minY = points[1], maxY = points[1];
    for (size_t i = 1; i < count; ++i) {
        minX = std::min(minX, points[2 * i]);
        maxX = std::max(maxX, points[2 * i]);
        minY = std::min(minY, points[2 * i + 1]);
        maxY = std::max(maxY, points[2 * i + 1]);
    }
    return MAMapRectMake(minX, minY, std::abs(maxX - minX), std::abs(maxY - minY));
}

void QXGDLocusPlaybackViewController::mapViewFitPointAnnotations(const std::vector<std::shared_ptr<QXMAPointAnnotation>>& points)
{
    auto map = mapView();
    // A single point has no extent to fit, so the map is only centred on it and keeps its zoom
    // level.
    if (points.size() == 1) {
        map->setCenterCoordinate(points.front()->coordinate());
        return;
    }
    if (points.empty())
        return;
    std::vector<double> buffer;
    buffer.reserve(points.size() * 2);
    for (auto& point : points) {
        // The rectangle is measured in the map's projected points, so each coordinate is converted
        // before it goes into the buffer.
        auto mapPoint = MAMapPointForCoordinate(point->coordinate());
        buffer.push_back(mapPoint.x);
        buffer.push_back(mapPoint.y);
    }
    map->setVisibleMapRect(minMapRectForMapPoints(buffer.data(), points.size()));
    // Zooming out a little after the fit leaves a margin, so the outermost markers don't sit on
    // the map's edge. It has to follow setVisibleMapRect, which sets the zoom level it starts
    // from.
    map->setZoomLevel(map->zoomLevel() - 0.3);
}
