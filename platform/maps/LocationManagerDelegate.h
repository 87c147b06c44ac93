/*
 * Receives the fixes, failures and status changes of a LocationManager. The callbacks do nothing
 * by default, so a delegate overrides just those it needs.
 */
#pragma once

#include "platform/maps/AuthorizationStatus.h"
#include "platform/maps/Location.h"
#include "platform/maps/LocationError.h"

#include <vector>

namespace qx {

class LocationManager;

// The manager holds it weakly, so someone else must own it.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void didUpdateLocations(LocationManager&, const std::vector<Location>&) { }
    virtual void didFailWithError(LocationManager&, const LocationError&) { }
    virtual void didChangeAuthorizationStatus(LocationManager&, AuthorizationStatus) { }
};

} // namespace qx
