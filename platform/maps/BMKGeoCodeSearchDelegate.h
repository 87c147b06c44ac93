/*
 * Callbacks for finished geocoding requests, with empty bodies so that a delegate overrides only
 * what it needs. Check the error code first: on an error the result holds only defaults.
 */
#pragma once

#include "platform/maps/BMKGeoCodeResult.h"
#include "platform/maps/BMKReverseGeoCodeResult.h"

class BMKGeoCodeSearch;

class BMKGeoCodeSearchDelegate {
public:
    virtual ~BMKGeoCodeSearchDelegate() = default;
    // onGetGeoCodeResult:result:errorCode:
    virtual void onGetGeoCodeResult(BMKGeoCodeSearch&, const BMKGeoCodeResult& result, int errorCode) { }
    // onGetReverseGeoCodeResult:result:errorCode:
    virtual void onGetReverseGeoCodeResult(BMKGeoCodeSearch&, const BMKReverseGeoCodeResult& result, int errorCode) { }
};
