#pragma once

#include "platform/maps/BMKNearbySearchOption.h"

#include <memory>

class BMKPoiSearchDelegate;

// The Baidu kit's search for places around a position, one page at a time, nearest first,
// answering from the shared Geocoder after its latency. NO, and no answer, for a request without
// a valid position, radius or page size, or with a negative page.
class BMKPoiSearch {
public:
    BMKPoiSearch();
    virtual ~BMKPoiSearch() = default;
    BMKPoiSearch(const BMKPoiSearch&) = delete;
    BMKPoiSearch& operator=(const BMKPoiSearch&) = delete;

    std::shared_ptr<BMKPoiSearchDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<BMKPoiSearchDelegate> delegate) { m_delegate = std::move(delegate); }

    // poiSearchNearBy:
    bool poiSearchNearBy(const BMKNearbySearchOption&);

private:
    std::weak_ptr<BMKPoiSearchDelegate> m_delegate;
    std::shared_ptr<bool> m_alive;
};
