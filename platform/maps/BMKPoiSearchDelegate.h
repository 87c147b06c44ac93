/*
 * Receives the answers of BMKPoiSearch; the empty default body makes overriding optional.
 */
#pragma once

#include "platform/maps/BMKPoiResult.h"

class BMKPoiSearch;

class BMKPoiSearchDelegate {
public:
    virtual ~BMKPoiSearchDelegate() = default;
    // onGetPoiResult:result:errorCode:
    virtual void onGetPoiResult(BMKPoiSearch&, const BMKPoiResult& result, int errorCode) { }
};
