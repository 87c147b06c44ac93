/*
 * Answers a nearby search from the shared Geocoder's places, one page per call. A request is
 * logged first, so refused ones show up in the log too, then either turned down with false or
 * queued. The queued part searches, cuts out the page and hands it to the delegate. Positions
 * arrive and leave in BD-09, while the search itself runs in WGS-84.
 */
#include "platform/maps/BMKPoiSearch.h"

#include "platform/maps/BMKPoiSearchDelegate.h"
#include "platform/maps/BMKSearchErrorCode.h"
#include "platform/maps/CoordinateTransform.h"
#include "platform/maps/Geocoder.h"
#include "platform/maps/MapKitCallLog.h"

#include <cstdio>

BMKPoiSearch::BMKPoiSearch()
    : m_alive(std::make_shared<bool>(true))
{
}

bool BMKPoiSearch::poiSearchNearBy(const BMKNearbySearchOption& option)
{
    char line[160];
    std::snprintf(line, sizeof line, "BMKPoiSearch poiSearchNearBy %.6f,%.6f radius=%d sortType=%d pageIndex=%d pageCapacity=%d keyword=", option.location.latitude,
        option.location.longitude, option.radius, option.sortType, option.pageIndex, option.pageCapacity);
    // The keyword is appended outside the fixed buffer, so snprintf's limit cannot cut it.
    qx::MapKitCallLog::shared().record(line + option.keyword);
    if (!option.location.isValid() || option.radius <= 0 || option.pageCapacity <= 0 || option.pageIndex < 0)
        return false;
    if (qx::Geocoder::shared().isRefusing())
        return false;
    // The option is copied because the caller's may be gone by then. m_alive expires with this
    // object, which keeps the lambda from running on a dead this.
    qx::Geocoder::shared().answerAfterLatency(m_alive, [this, option](qx::Geocoder& geocoder) {
        BMKPoiResult result;
        int errorCode = BMKSearchNoError;
        if (geocoder.isFailing()) {
            errorCode = BMKSearchNetworkError;
        } else {
            auto hits = geocoder.placesAround(qx::CoordinateTransform::bd09ToWgs84(option.location), option.radius, option.keyword);
            size_t first = static_cast<size_t>(option.pageIndex) * static_cast<size_t>(option.pageCapacity);
            if (hits.empty() || first >= hits.size()) {
                errorCode = BMKSearchResultNotFound;
            } else {
                result.totalPoiNum = static_cast<int>(hits.size());
                result.pageIndex = option.pageIndex;
                // Rounds up: 23 hits at 10 per page give 32 / 10 = 3 pages; page 2 starts at hit
                // 20 and holds 3, and page 3 would start at 30 and is answered as not found.
                result.pageNum = static_cast<int>((hits.size() + option.pageCapacity - 1) / option.pageCapacity);
                for (size_t index = first; index < hits.size() && index < first + option.pageCapacity; ++index) {
                    auto& place = hits[index].place;
                    result.poiInfoList.push_back({ place.name, {}, place.address(), place.city, {}, qx::CoordinateTransform::wgs84ToBd09(place.coordinate) });
                }
                result.currPoiNum = static_cast<int>(result.poiInfoList.size());
            }
        }
        if (auto delegate = m_delegate.lock())
            delegate->onGetPoiResult(*this, result, errorCode);
    });
    return true;
}
