#pragma once

#include "platform/maps/BMKPointAnnotation.h"

#include <cstdint>
#include <memory>

class QXReportLineModel;

// A mark of the Baidu track screen: a report point or a route step arrow. Its kind is a bit set.
class QXMkRouteAnnotation : public BMKPointAnnotation {
public:
    enum TypeBit : int64_t {
        // A report point that opens the track point callout.
        ReportPoint = 1,
        // A route step arrow.
        RouteStep = 2,
        // The callout carries "查看轨迹".
        ShowsLocus = 4,
        // A point of a history track.
        HistoryPoint = 8,
    };
    static constexpr int64_t summaryPointType = ReportPoint | ShowsLocus;
    static constexpr int64_t historyPointType = ReportPoint | HistoryPoint;
    static constexpr int64_t routeStepType = RouteStep;

    int64_t type() const { return m_type; }
    void setType(int64_t type) { m_type = type; }
    // The arrow's heading in degrees, clockwise.
    int32_t degree() const { return m_degree; }
    void setDegree(int32_t degree) { m_degree = degree; }
    // The row of a point; the processor's rows own it.
    std::shared_ptr<QXReportLineModel> reportLineModel() const { return m_reportLineModel.lock(); }
    void setReportLineModel(std::weak_ptr<QXReportLineModel> row) { m_reportLineModel = std::move(row); }

private:
    int64_t m_type { 0 };
    int32_t m_degree { 0 };
    std::weak_ptr<QXReportLineModel> m_reportLineModel;
};
