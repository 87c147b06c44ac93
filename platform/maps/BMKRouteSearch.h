#pragma once

#include "platform/maps/BMKDrivingRoutePlanOption.h"

#include <memory>

class BMKRouteSearchDelegate;

// The Baidu kit's route planning. With no road data at hand a driving route is the straight line
// between the ends (DrivingRoute), in one step, answered after the shared Geocoder's latency.
class BMKRouteSearch {
public:
    BMKRouteSearch();
    virtual ~BMKRouteSearch() = default;
    BMKRouteSearch(const BMKRouteSearch&) = delete;
    BMKRouteSearch& operator=(const BMKRouteSearch&) = delete;

    std::shared_ptr<BMKRouteSearchDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<BMKRouteSearchDelegate> delegate) { m_delegate = std::move(delegate); }

    // drivingSearch: — NO, and no answer, when either end has no valid position.
    bool drivingSearch(const BMKDrivingRoutePlanOption&);

private:
    std::weak_ptr<BMKRouteSearchDelegate> m_delegate;
    std::shared_ptr<bool> m_alive;
};
