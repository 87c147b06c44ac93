/*
 * Draws report rows as pins on a Baidu map and, on request, one person's history as a driving
 * route. A summary load ends in addAnnotationsForCurrentLocation(true); a callout's request goes
 * through paopaoViewShowLocus() to a history load, a redraw that also gathers m_planNodes, and
 * drawLocusLine(), which asks for one route per pair of neighbouring nodes. The answers add lines
 * and arrows, and the last one fits the map. Every redraw starts with clearMap(), which empties
 * the pins and nodes and silences route searches still under way.
 */
#include "attendance/QXBDLocusPlaybackViewController.h"

#include "attendance/QXLocusPaoPaoView.h"
#include "attendance/QXMkRouteAnnotation.h"
#include "attendance/UIImageRotate.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXProgressHUD.h"
#include "net/QXFailureAlert.h"
#include "net/QXSessionState.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/maps/BMKActionPaopaoView.h"
#include "platform/maps/BMKDrivingRoutePlanOption.h"
#include "platform/maps/BMKDrivingRouteResult.h"
#include "platform/maps/BMKGeometry.h"
#include "platform/maps/BMKMapView.h"
#include "platform/maps/BMKPinAnnotationView.h"
#include "platform/maps/BMKPolyline.h"
#include "platform/maps/BMKPolylineView.h"
#include "platform/maps/BMKRouteSearch.h"
#include "platform/maps/MapGeometry.h"
#include "platform/runtime/WeakCallback.h"
#include "report/QXReportTableViewCell.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"

#include <algorithm>

using namespace qx;

namespace {

// Separate identifiers keep pins and arrows apart in the map's reuse pool, so an arrow is never
// handed a pin's view with its callout.
constexpr const char* pointIdentifier = "register_node";
constexpr const char* stepIdentifier = "route_node";

} // namespace

QXBDLocusPlaybackViewController::QXBDLocusPlaybackViewController() = default;

QXBDLocusPlaybackViewController::~QXBDLocusPlaybackViewController()
{
    // clearMap() also silences the searches, but it is reached only when a map exists, so they are
    // detached here in either case.
    for (auto& search : m_routeSearches)
        search->setDelegate({});
    if (m_mapView) {
        clearMap();
        m_mapView->setDelegate({});
    }
}

const char* QXBDLocusPlaybackViewController::configItemName() const
{
    return TrackConfigRecord::baiduItemName;
}

std::shared_ptr<BMKMapView> QXBDLocusPlaybackViewController::mapView()
{
    // Made on first use and kept. The delegate needs a shared pointer that already owns this
    // object, so this must not be called from the constructor.
    if (!m_mapView) {
        m_mapView = std::make_shared<BMKMapView>();
        m_mapView->setZoomLevel(14);
        m_mapView->setDelegate(std::weak_ptr<BMKMapViewDelegate>(qx::sharedFrom(this)));
        // The screen may have appeared before its first load made the map.
        if (isViewLoaded() && view()->window())
            m_mapView->viewWillAppear();
    }
    return m_mapView;
}

std::shared_ptr<MapView> QXBDLocusPlaybackViewController::mapViewForLayout()
{
    return mapView();
}

std::shared_ptr<QXReportDataProcessor> QXBDLocusPlaybackViewController::currentPointsData()
{
    // The processor is built once. The report id and group header are read at that moment, so the
    // configuration has to be loaded before the first call; the column rules are looked up again
    // whenever the hook runs.
    if (!m_currentPointsData) {
        m_currentPointsData = QXReportDataProcessor::create();
        m_currentPointsData->setReportTplId(Value(configDatas().reportId(TrackConfigRecord::summaryReportKey).value_or("")));
        m_currentPointsData->setLimit(Value(pageSize));
        setGroupHeader(configDatas().text(TrackConfigRecord::baiduGroupKey));
        QXReportDataProcessor::StepHooks hooks;
        // The screen owns the processor and the processor owns its hooks, so the hook holds the
        // screen weakly; a strong hold would keep both alive for good.
        hooks.afterPrepareReportColumns = weakLambda(this, [](QXBDLocusPlaybackViewController& self, QXReportDataProcessor& processor) {
            self.configDatas().applyColumnRules(processor, self.configDatas().text(TrackConfigRecord::baiduSortKey), self.groupHeader());
        });
        m_currentPointsData->setStepHooks(std::move(hooks));
    }
    return m_currentPointsData;
}

std::shared_ptr<QXReportDataProcessor> QXBDLocusPlaybackViewController::historyPointsData()
{
    if (!m_historyPointsData) {
        m_historyPointsData = QXReportDataProcessor::create();
        m_historyPointsData->setReportTplId(Value(configDatas().reportId(TrackConfigRecord::trackReportKey).value_or("")));
        m_historyPointsData->setLimit(Value(pageSize));
        QXReportDataProcessor::StepHooks hooks;
        // These rules use groupHeader(), which currentPointsData() sets when it builds its
        // processor, so the summary processor has to be made before a history is loaded.
        hooks.beforePrepareReportColumns = weakLambda(this, [](QXBDLocusPlaybackViewController& self, QXReportDataProcessor& processor) {
            self.configDatas().applyColumnRules(processor, self.configDatas().text(TrackConfigRecord::baiduSortKey), self.groupHeader());
        });
        // m_indexValue is read when the query is put together, not when the hook is set. That lets
        // one processor serve the history of whichever row was opened last.
        hooks.beforePackageReportQueryString = weakLambda(this, [](QXBDLocusPlaybackViewController& self, QXReportDataProcessor& processor) {
            self.configDatas().applyIndexCondition(processor, self.m_indexValue);
        });
        m_historyPointsData->setStepHooks(std::move(hooks));
    }
    return m_historyPointsData;
}

void QXBDLocusPlaybackViewController::firstLoadFinished()
{
    // The flag is raised after the drawing, because the drawing reads it: the first load therefore
    // shows no notice about rows left out, while later ones can.
    addAnnotationsForCurrentLocation(true);
    m_firstDrawDone = true;
}

void QXBDLocusPlaybackViewController::firstLoadFailed(const QXOutcome& outcome)
{
    // The panel's queries from now on name the rows they leave out, as after a first drawing.
    m_firstDrawDone = true;
    QXLocusPlaybackViewController::firstLoadFailed(outcome);
}

void QXBDLocusPlaybackViewController::queryFinished(const QXOutcome& outcome)
{
    // The rows are drawn before the outcome is looked at, since the drawing may raise the no-data
    // alert that the branches below have to respect.
    addAnnotationsForCurrentLocation(true);
    // A query that failed shows the rows it still had: the user must not take them for the answer.
    // One that found nothing keeps the no-data alert that the drawing showed, rather than "完成"
    // over an empty map.
    if (!outcome.success()) {
        QXProgressHUD::hudDismiss();
        QXFailureAlert::showUnlessTold("查询失败", outcome);
    } else if (!currentPointsData()->reportDataArray().empty())
        QXProgressHUD::hudCompleteWithTitle(Value("完成"));
}

void QXBDLocusPlaybackViewController::clearMap()
{
    if (!m_mapView)
        return;
    // The lists are copied before removal, so taking items off the map cannot change the list
    // being walked.
    auto annotations = m_mapView->annotations();
    m_mapView->removeAnnotations(annotations);
    auto overlays = m_mapView->overlays();
    m_mapView->removeOverlays(overlays);
    m_allRouteAnnotations.clear();
    m_planNodes.clear();
    // Answers to the routes of an earlier history no longer belong on the map.
    for (auto& search : m_routeSearches)
        search->setDelegate({});
}

// Pass true for the summary and false for a history. Both replace whatever the map shows, but only
// a history fills m_planNodes, in the order of the report's rows, and that order becomes the order
// of the route.
void QXBDLocusPlaybackViewController::addAnnotationsForCurrentLocation(bool current)
{
    auto processor = current ? currentPointsData() : historyPointsData();
    int64_t type = current ? QXMkRouteAnnotation::summaryPointType : QXMkRouteAnnotation::historyPointType;
    auto map = mapView();
    clearMap();
    bool raw = configDatas().coordinatesAreRawGPS();
    // A server may answer more rows than the page asked for: only the page is drawn.
    const auto& rows = processor->reportDataArray();
    size_t drawnRows = std::min(rows.size(), static_cast<size_t>(pageSize));
    for (size_t index = 0; index < drawnRows; ++index) {
        auto& row = rows[index];
        // A row without a readable position gets neither a pin nor a node, so a route runs
        // straight from the row before it to the row after.
        auto position = configDatas().latitudeLongitudeOf(row->valueForHeaderDic());
        if (!position)
            continue;
        LocationCoordinate2D coordinate { position->first, position->second };
        // Raw GPS readings use another datum than the Baidu map, and drawn unconverted they would
        // land away from their true places. The converted value also goes into the plan nodes, so
        // pins and route agree.
        if (raw)
            coordinate = BMKCoorDictionaryDecode(BMKConvertBaiduCoorFrom(coordinate, BMK_COORDTYPE_GPS));
        auto annotation = std::make_shared<QXMkRouteAnnotation>();
        annotation->setType(type);
        annotation->setCoordinate(coordinate);
        annotation->setReportLineModel(row);
        m_allRouteAnnotations.push_back(annotation);
        map->addAnnotation(annotation);
        if (!current)
            m_planNodes.push_back(BMKPlanNode { coordinate, {}, {} });
    }
    mapViewFitPointAnnotations();
    if (processor->reportDataArray().empty()) {
        QXProgressHUD::alertWithTitle(Value("当前筛选条件下没有轨迹数据！"), Value());
        return;
    }
    // Only one page is read: say so when the report holds more rows than are drawn.
    int64_t held = std::max(processor->totalReportDataCount(), static_cast<int64_t>(rows.size()));
    if (m_firstDrawDone && held > static_cast<int64_t>(drawnRows))
        QXAlertView::initWithTitle(Value("温馨提示"), Value("当前查询条件下数据量过大，部分轨迹未予以显示，建议输入更精确的筛选条件"), Value("知道"), Value())->show();
}

void QXBDLocusPlaybackViewController::paopaoViewShowLocus(QXLocusPaoPaoView& callout)
{
    QXProgressHUD::hudExecutingWithTitle(Value("正在为您绘制轨迹"), true);
    // The pin leaves the map but m_allRouteAnnotations still owns it, so the weak pointer can
    // bring it back if the load fails and nothing has redrawn the map meanwhile.
    if (auto selected = m_selectedAnnotation.lock())
        mapView()->removeAnnotation(selected);
    auto row = rowOf(callout);
    // This must be set before the load starts, because the query hook of historyPointsData() reads
    // it. A callout without a row leaves an empty value.
    m_indexValue = row ? row->valueForHeaderDic().get(configDatas().indexHeader()) : Value();
    historyPointsData()->loadDataWithFinishedBlock(weakLambda(this, [](QXBDLocusPlaybackViewController& self, const QXOutcome& outcome) {
        if (!outcome.success()) {
            // Neither the rows of an earlier history nor an empty map stand for a history that did
            // not arrive: the summary stays, with the point that was opened.
            if (auto selected = self.m_selectedAnnotation.lock())
                self.mapView()->addAnnotation(selected);
            QXProgressHUD::hudDismiss();
            QXFailureAlert::showUnlessTold("查询失败", outcome);
            return;
        }
        self.addAnnotationsForCurrentLocation(false);
        self.setPanelState(TrackPanelState::HistoryShown);
        // One node or none makes no route, so no route answer will come to take the busy notice
        // away. It is dismissed here unless the report was empty: then the drawing has already put
        // up its no-data alert, which a dismissal would remove.
        if (self.m_planNodes.size() < 2) {
            if (!self.historyPointsData()->reportDataArray().empty())
                QXProgressHUD::hudDismiss();
            return;
        }
        self.drawLocusLine();
    }));
}

// Asks for one route per pair of neighbours: nodes A, B, C and D give the three searches A-B, B-C
// and C-D. Answers may come in any order, since each leg is drawn on its own and merely counted.
void QXBDLocusPlaybackViewController::drawLocusLine()
{
    if (m_planNodes.size() < 2)
        return;
    // The count is reset before the loop, because a search that cannot be sent is answered inside
    // it and counts at once.
    m_routeSegmentCount = 0;
    m_routeSearches.clear();
    auto self = qx::sharedFrom(this);
    for (size_t i = 0; i + 1 < m_planNodes.size(); ++i) {
        auto search = std::make_unique<BMKRouteSearch>();
        search->setDelegate(std::weak_ptr<BMKRouteSearchDelegate>(self));
        BMKDrivingRoutePlanOption option { m_planNodes[i], m_planNodes[i + 1] };
        bool sent = search->drivingSearch(option);
        // The search is stored before any answer is made up for it, so the reference passed below
        // is to an object that the list keeps alive.
        m_routeSearches.push_back(std::move(search));
        // A search the kit cannot send still counts, so the last answer fits the map.
        if (!sent)
            onGetDrivingRouteResult(*m_routeSearches.back(), BMKDrivingRouteResult {}, -1);
    }
}

void QXBDLocusPlaybackViewController::onGetDrivingRouteResult(BMKRouteSearch& search, const BMKDrivingRouteResult& result, int errorCode)
{
    // Each search answers for one leg. Detaching it keeps a second answer from being counted and
    // setting off the fit too early.
    search.setDelegate({});
    QXProgressHUD::hudDismiss();
    // A leg that failed draws nothing and leaves a gap between its two pins, but it still reaches
    // the count below.
    if (errorCode == 0 && !result.routes.empty()) {
        std::vector<BMKMapPoint> points;
        for (auto& step : result.routes.front().steps) {
            auto arrow = std::make_shared<QXMkRouteAnnotation>();
            arrow->setType(QXMkRouteAnnotation::routeStepType);
            arrow->setCoordinate(step.entrace.location);
            arrow->setTitle(step.entraceInstruction);
            // The kit gives the direction in steps of 30 degrees, so 3 becomes 90 degrees.
            arrow->setDegree(step.direction * 30);
            mapView()->addAnnotation(arrow);
            m_allRouteAnnotations.push_back(arrow);
            // The stated count is held between 0 and the points present: a count of 10 with 8
            // points copies 8, and a count of -1 copies none.
            points.insert(points.end(), step.points.begin(), step.points.begin() + std::min<size_t>(step.points.size(), static_cast<size_t>(std::max(step.pointsCount, 0))));
        }
        if (!points.empty())
            mapView()->addOverlay(BMKPolyline::polylineWithPoints(points.data(), points.size()));
    }
    ++m_routeSegmentCount;
    // Four nodes make three legs, so the third answer, good or failed, fits the map. Arrows were
    // added to m_allRouteAnnotations, so the fit takes in the bends of the route as well as the
    // pins.
    if (m_routeSegmentCount == static_cast<int>(m_planNodes.size()) - 1)
        mapViewFitPointAnnotations();
}

// Returns the box around the points, widened about its centre to at least leastSpan each way.
// Points (100, 200) and (140, 210) with a least span of 100 give a 100 by 100 box centred on (120,
// 205), with its origin at (70, 155). No points give an empty box.
MapRect QXBDLocusPlaybackViewController::fittingRectForMapPoints(const std::vector<MapPoint>& points, double leastSpan)
{
    if (points.empty())
        return {};
    double minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
    for (auto& point : points) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    // A single point, or several on one spot, has no extent of its own; the least span keeps the
    // map from zooming in on a box of no size.
    double width = std::max(maxX - minX, leastSpan);
    double height = std::max(maxY - minY, leastSpan);
    double centreX = (minX + maxX) / 2;
    double centreY = (minY + maxY) / 2;
    return MapRect { { centreX - width / 2, centreY - height / 2 }, { width, height } };
}

void QXBDLocusPlaybackViewController::mapViewFitPointAnnotations()
{
    if (m_allRouteAnnotations.empty())
        return;
    std::vector<MapPoint> points;
    points.reserve(m_allRouteAnnotations.size());
    for (auto& annotation : m_allRouteAnnotations)
        points.push_back(BMKMapPointForCoordinate(annotation->coordinate()));
    // The length of a map point on the ground changes with latitude, so the least span in metres
    // is converted at the first annotation's latitude. At 0.5 m per map point, 500 m would become
    // 1000 points.
    double latitude = m_allRouteAnnotations.front()->coordinate().latitude;
    double leastSpan = leastFittedSpanMeters / MapGeometry::metersPerMapPointAtLatitude(latitude);
    auto map = mapView();
    map->setVisibleMapRect(fittingRectForMapPoints(points, leastSpan));
    // Zooming out by 0.3, say from 15 to 14.7, leaves some ground around the outermost points,
    // which would otherwise sit on the map's edge.
    map->setZoomLevel(static_cast<float>(map->zoomLevel() - 0.3));
}

std::shared_ptr<BMKAnnotationView> QXBDLocusPlaybackViewController::mapView(BMKMapView& map, const std::shared_ptr<BMKAnnotation>& annotation)
{
    auto route = std::dynamic_pointer_cast<QXMkRouteAnnotation>(annotation);
    return route ? getRouteAnnotationView(map, route) : nullptr;
}

std::shared_ptr<BMKAnnotationView> QXBDLocusPlaybackViewController::getRouteAnnotationView(BMKMapView& map, const std::shared_ptr<QXMkRouteAnnotation>& annotation)
{
    // The type is tested by bits, so summary and history points can share this branch while the
    // callout still receives the full type.
    if (annotation->type() & QXMkRouteAnnotation::ReportPoint) {
        auto view = map.dequeueReusableAnnotationViewWithIdentifier(pointIdentifier);
        if (!view) {
            view = std::make_shared<BMKPinAnnotationView>(annotation, pointIdentifier);
            view->setImage(ImageCatalog::named("icon_destination_button"));
            view->setAnimatesDrop(true);
            view->setCanShowCallout(true);
        }
        // The callout is built anew even for a reused view, because it shows the row of this
        // annotation and not that of the view's previous one.
        auto callout = QXLocusPaoPaoView::create();
        callout->setDelegate(std::weak_ptr<QXLocusPaoPaoViewDelegate>(qx::sharedFrom(this)));
        callout->refreshUIWithModel(annotation->reportLineModel(), annotation->type());
        auto paopao = std::make_shared<BMKActionPaopaoView>(callout);
        paopao->setUserInteractionEnabled(true);
        view->setPaopaoView(paopao);
        // A reused view still carries its earlier annotation. The selection handler reads the
        // annotation from the view, so a stale one would make paopaoViewShowLocus() remove the
        // wrong pin.
        view->setAnnotation(annotation);
        return view;
    }
    if (annotation->type() & QXMkRouteAnnotation::RouteStep) {
        auto view = map.dequeueReusableAnnotationViewWithIdentifier(stepIdentifier);
        if (!view) {
            view = std::make_shared<BMKAnnotationView>(annotation, stepIdentifier);
            view->setCanShowCallout(false);
        } else
            view->setNeedsDisplay();
        // The rotation belongs to the annotation, so the image is set on reused views too;
        // otherwise an arrow would keep the heading of the step it showed before.
        view->setImage(imageRotatedByDegrees(ImageCatalog::named("icon_direction"), annotation->degree()));
        view->setAnnotation(annotation);
        return view;
    }
    return nullptr;
}

std::shared_ptr<BMKOverlayView> QXBDLocusPlaybackViewController::mapView(BMKMapView&, const std::shared_ptr<BMKOverlay>& overlay)
{
    auto line = std::dynamic_pointer_cast<BMKPolyline>(overlay);
    if (!line)
        return nullptr;
    auto view = std::make_shared<BMKPolylineView>(line);
    view->setFillColor(Color(0, 1, 1, 1));
    view->setStrokeColor(Color(0, 0, 1, 0.7));
    view->setLineWidth(3);
    return view;
}

void QXBDLocusPlaybackViewController::mapView(BMKMapView&, BMKAnnotationView& view)
{
    // This is the pin that paopaoViewShowLocus() takes off the map. Selecting an annotation of
    // another type leaves the pointer empty, and nothing is removed then.
    m_selectedAnnotation = std::dynamic_pointer_cast<QXMkRouteAnnotation>(view.annotation());
    hideFilterWindow();
}

// The last parameter tells a tap on the bare map from one on a named place or an overlay; the
// three overloads all just close the filter window.
void QXBDLocusPlaybackViewController::mapView(BMKMapView&, const LocationCoordinate2D&)
{
    hideFilterWindow();
}

void QXBDLocusPlaybackViewController::mapView(BMKMapView&, const BMKMapPoi&)
{
    hideFilterWindow();
}

void QXBDLocusPlaybackViewController::mapView(BMKMapView&, BMKOverlayView&)
{
    hideFilterWindow();
}

void QXBDLocusPlaybackViewController::paopaoView(QXLocusPaoPaoView& callout, int64_t index)
{
    auto row = rowOf(callout);
    // The index comes from the callout and is checked against the row's own fields: with three
    // fields, 0 to 2 pass, while 3 and -1 are ignored.
    if (!row || index < 0 || static_cast<size_t>(index) >= row->reportFields().size())
        return;
    // The link opens from the session's current screen, or from this one when the session has
    // none.
    auto presenter = QXSessionState::shared().currentViewController();
    QXReportTableViewCell::openLinkTarget(presenter ? *presenter : static_cast<ViewController&>(*this), row->reportFields()[static_cast<size_t>(index)]->linkTargetObj());
}
