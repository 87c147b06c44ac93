/*
 * Receives the answers of BMKRouteSearch; a receiver that overrides nothing simply ignores them.
 */
#pragma once

#include "platform/maps/BMKDrivingRouteResult.h"

class BMKRouteSearch;

class BMKRouteSearchDelegate {
public:
    virtual ~BMKRouteSearchDelegate() = default;
    // onGetDrivingRouteResult:result:errorCode:
    virtual void onGetDrivingRouteResult(BMKRouteSearch&, const BMKDrivingRouteResult& result, int errorCode) { }
};
