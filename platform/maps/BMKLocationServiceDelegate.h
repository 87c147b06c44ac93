/*
 * Callbacks of the Baidu location service, optional through their empty bodies. Updates and
 * failures come between willStart and didStop, but destroying a running service sends no didStop.
 */
#pragma once

#include "platform/maps/LocationError.h"

class BMKUserLocation;

class BMKLocationServiceDelegate {
public:
    virtual ~BMKLocationServiceDelegate() = default;
    virtual void willStartLocatingUser() { }
    virtual void didStopLocatingUser() { }
    // didUpdateBMKUserLocation: — a fix in the kit's datum.
    virtual void didUpdateBMKUserLocation(const BMKUserLocation&) { }
    // didFailToLocateUserWithError:
    virtual void didFailToLocateUserWithError(const qx::LocationError&) { }
};
