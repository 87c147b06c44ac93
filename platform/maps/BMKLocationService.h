#pragma once

#include "platform/maps/BMKUserLocation.h"
#include "platform/maps/LocationManager.h"

#include <memory>

class BMKLocationServiceDelegate;

// The Baidu kit's location source: the device's fixes, moved into the kit's datum (BD-09) and
// thinned by the distance filter, go to the delegate as a BMKUserLocation.
class BMKLocationService {
public:
    BMKLocationService();
    ~BMKLocationService();
    BMKLocationService(const BMKLocationService&) = delete;
    BMKLocationService& operator=(const BMKLocationService&) = delete;

    std::shared_ptr<BMKLocationServiceDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<BMKLocationServiceDelegate> delegate) { m_delegate = std::move(delegate); }
    double distanceFilter() const;
    void setDistanceFilter(double meters);
    double desiredAccuracy() const;
    void setDesiredAccuracy(double meters);

    void startUserLocationService();
    void stopUserLocationService();
    bool isRunning() const;

    const BMKUserLocation& userLocation() const { return m_userLocation; }

private:
    class Listener;
    std::weak_ptr<BMKLocationServiceDelegate> m_delegate;
    std::shared_ptr<qx::LocationManager> m_manager;
    std::shared_ptr<Listener> m_listener;
    BMKUserLocation m_userLocation;
};
