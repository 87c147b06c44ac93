#pragma once

#include "platform/maps/AMapGeocodeSearchRequest.h"
#include "platform/maps/AMapPOIAroundSearchRequest.h"
#include "platform/maps/AMapReGeocodeSearchRequest.h"

#include <functional>
#include <memory>

namespace qx {
class Geocoder;
}

class AMapSearchDelegate;

// The AMap search kit, in its datum (GCJ-02), answering from the shared Geocoder after its
// latency. A request without a usable position or address, or sent while the service fails or
// refuses, ends in AMapSearchRequest:didFailWithError:. Answers reach the delegate set when they arrive,
// and never after the search object is gone.
class AMapSearchAPI {
public:
    static constexpr int invalidParameterError = 1;
    static constexpr int networkError = 2;
    static constexpr int refusedError = 3;

    AMapSearchAPI();
    virtual ~AMapSearchAPI() = default;
    AMapSearchAPI(const AMapSearchAPI&) = delete;
    AMapSearchAPI& operator=(const AMapSearchAPI&) = delete;

    std::shared_ptr<AMapSearchDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<AMapSearchDelegate> delegate) { m_delegate = std::move(delegate); }

    // AMapReGoecodeSearch: (the kit's own spelling).
    void AMapReGoecodeSearch(std::shared_ptr<AMapReGeocodeSearchRequest>);
    // AMapGeocodeSearch:
    void AMapGeocodeSearch(std::shared_ptr<AMapGeocodeSearchRequest>);
    // AMapPOIAroundSearch:
    void AMapPOIAroundSearch(std::shared_ptr<AMapPOIAroundSearchRequest>);

private:
    void fail(std::shared_ptr<AMapSearchObject>, int code, const std::string& message);
    // Runs `answer` after the search service's latency, unless this object is gone by then; while the
    // service fails, the request fails instead.
    void answerLater(std::shared_ptr<AMapSearchObject>, std::function<void(qx::Geocoder&)> answer);

    std::weak_ptr<AMapSearchDelegate> m_delegate;
    std::shared_ptr<bool> m_alive;
};
