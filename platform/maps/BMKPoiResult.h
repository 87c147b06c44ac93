#pragma once

#include "platform/maps/BMKPoiInfo.h"

#include <vector>

struct BMKPoiResult {
    // Every match, over all pages.
    int totalPoiNum { 0 };
    // The matches on this page.
    int currPoiNum { 0 };
    int pageNum { 0 };
    int pageIndex { 0 };
    std::vector<BMKPoiInfo> poiInfoList;
};
