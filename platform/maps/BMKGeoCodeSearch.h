#pragma once

#include "platform/maps/BMKGeoCodeSearchOption.h"
#include "platform/maps/BMKReverseGeoCodeOption.h"

#include <memory>

class BMKGeoCodeSearchDelegate;

// The Baidu kit's geocoder, in the kit's datum, answering from the shared Geocoder after its
// latency. A request it cannot send (no valid position, no address) gives NO and no answer. An
// answer reaches the delegate set when it arrives, and never after the searcher is gone.
class BMKGeoCodeSearch {
public:
    BMKGeoCodeSearch();
    virtual ~BMKGeoCodeSearch() = default;
    BMKGeoCodeSearch(const BMKGeoCodeSearch&) = delete;
    BMKGeoCodeSearch& operator=(const BMKGeoCodeSearch&) = delete;

    std::shared_ptr<BMKGeoCodeSearchDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<BMKGeoCodeSearchDelegate> delegate) { m_delegate = std::move(delegate); }

    // reverseGeoCode:
    bool reverseGeoCode(const BMKReverseGeoCodeOption&);
    // geoCode:
    bool geoCode(const BMKGeoCodeSearchOption&);

private:
    std::weak_ptr<BMKGeoCodeSearchDelegate> m_delegate;
    std::shared_ptr<bool> m_alive;
};
