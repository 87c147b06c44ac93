/*
 * Receives the outcome of searches: one method for each kind of answer and a shared one for
 * failures. The bodies are empty, so an application overrides just those it needs, and an outcome
 * it does not override is silently ignored.
 */
#pragma once

#include "platform/maps/MapServiceError.h"

#include <memory>

// Forward declarations are enough for these references to shared pointers; an implementation that
// reads a request or response includes its header.
class AMapGeocodeSearchRequest;
class AMapGeocodeSearchResponse;
class AMapPOIAroundSearchRequest;
class AMapPOISearchResponse;
class AMapReGeocodeSearchRequest;
class AMapReGeocodeSearchResponse;
class AMapSearchObject;

// Each answer comes with the request object the application sent, subclass and all.
class AMapSearchDelegate {
public:
    virtual ~AMapSearchDelegate() = default;
    // onReGeocodeSearchDone:response:
    virtual void onReGeocodeSearchDone(const std::shared_ptr<AMapReGeocodeSearchRequest>&, const std::shared_ptr<AMapReGeocodeSearchResponse>& response) { }
    // onGeocodeSearchDone:response:
    virtual void onGeocodeSearchDone(const std::shared_ptr<AMapGeocodeSearchRequest>&, const std::shared_ptr<AMapGeocodeSearchResponse>& response) { }
    // onPOISearchDone:response:
    virtual void onPOISearchDone(const std::shared_ptr<AMapPOIAroundSearchRequest>&, const std::shared_ptr<AMapPOISearchResponse>& response) { }
    // AMapSearchRequest:didFailWithError:
    virtual void AMapSearchRequest(const std::shared_ptr<AMapSearchObject>& request, const qx::MapServiceError& didFailWithError) { }
};
