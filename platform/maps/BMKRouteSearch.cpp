/*
 * Plans a driving route between two positions and delivers it to the delegate later. The request
 * is logged, then turned down with false or queued on the shared Geocoder. The queued part wraps
 * the DrivingRoute in a single step, that step in a single line, and that line in the result. On a
 * network error the delegate still gets its call, with no routes.
 */
#include "platform/maps/BMKRouteSearch.h"

#include "platform/maps/BMKRouteSearchDelegate.h"
#include "platform/maps/BMKSearchErrorCode.h"
#include "platform/maps/DrivingRoute.h"
#include "platform/maps/Geocoder.h"
#include "platform/maps/MapKitCallLog.h"

#include <cmath>
#include <cstdio>

BMKRouteSearch::BMKRouteSearch()
    : m_alive(std::make_shared<bool>(true))
{
}

bool BMKRouteSearch::drivingSearch(const BMKDrivingRoutePlanOption& option)
{
    char line[160];
    std::snprintf(line, sizeof line, "BMKRouteSearch drivingSearch from=%.6f,%.6f to=%.6f,%.6f", option.from.pt.latitude, option.from.pt.longitude, option.to.pt.latitude,
        option.to.pt.longitude);
    qx::MapKitCallLog::shared().record(line);
    if (!option.from.pt.isValid() || !option.to.pt.isValid())
        return false;
    // Refusing is checked now and ends the call without an answer; failing is checked when the
    // answer is due and is reported to the delegate.
    if (qx::Geocoder::shared().isRefusing())
        return false;
    qx::Geocoder::shared().answerAfterLatency(m_alive, [this, option](qx::Geocoder& geocoder) {
        BMKDrivingRouteResult result;
        int errorCode = BMKSearchNoError;
        if (geocoder.isFailing()) {
            errorCode = BMKSearchNetworkError;
        } else {
            auto route = qx::DrivingRoute::plan(option.from.pt, option.to.pt);
            BMKDrivingStep step;
            step.entrace = { option.from.pt, option.from.name };
            step.entraceInstruction = route.instruction;
            step.exit = { option.to.pt, option.to.name };
            step.exitInstruction = "到达终点";
            step.instruction = route.instruction;
            // Twelve sectors of 30 degrees centred on north: 95 gives 3, while 350 rounds to 12
            // and the modulo brings it back to 0.
            step.direction = static_cast<int>(std::lround(route.bearing / 30)) % 12;
            step.distance = static_cast<int>(std::lround(route.distance));
            for (auto& point : route.points)
                step.points.push_back(BMKMapPointForCoordinate(point));
            // Counted before the step is moved into the line, which empties its points.
            step.pointsCount = static_cast<int>(step.points.size());
            BMKDrivingRouteLine line;
            line.distance = step.distance;
            line.duration = static_cast<int>(std::lround(route.duration));
            line.steps.push_back(std::move(step));
            result.routes.push_back(std::move(line));
        }
        if (auto delegate = m_delegate.lock())
            delegate->onGetDrivingRouteResult(*this, result, errorCode);
    });
    return true;
}
