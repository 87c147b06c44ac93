#pragma once

#include "platform/maps/AuthorizationStatus.h"
#include "platform/maps/Location.h"
#include "platform/maps/LocationError.h"

#include <memory>
#include <optional>

namespace qx {

class LocationManagerDelegate;

// A client of the device's position, in GPS coordinates. While updating it hears every fix of the
// LocationDevice that lies at least the distance filter away from the last one it passed on, and
// every failure. All callbacks come on the main run loop, never inside the call that caused them.
class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    static constexpr double distanceFilterNone = -1;

    static std::shared_ptr<LocationManager> create();
    ~LocationManager();

    static AuthorizationStatus authorizationStatus();
    static bool locationServicesEnabled();

    std::shared_ptr<LocationManagerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) { m_delegate = std::move(delegate); }

    double distanceFilter() const { return m_distanceFilter; }
    void setDistanceFilter(double meters) { m_distanceFilter = meters; }
    double desiredAccuracy() const { return m_desiredAccuracy; }
    void setDesiredAccuracy(double meters) { m_desiredAccuracy = meters; }

    // Asks the person for permission when it was never asked; the answer arrives as a status change.
    void requestWhenInUseAuthorization();
    void requestAlwaysAuthorization();

    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const { return m_updating; }

    // The last fix passed on, if any.
    std::optional<Location> location() const { return m_lastDelivered; }

    // Called by the device.
    void deviceDidUpdateLocation(const Location&);
    void deviceDidFail(const LocationError&);
    void deviceDidChangeAuthorization(AuthorizationStatus);

private:
    LocationManager() = default;
    void deliverCurrentLocation();

    std::weak_ptr<LocationManagerDelegate> m_delegate;
    double m_distanceFilter { distanceFilterNone };
    double m_desiredAccuracy { 10 };
    AuthorizationStatus m_knownStatus { AuthorizationStatus::NotDetermined };
    bool m_updating { false };
    std::optional<Location> m_lastDelivered;
};

} // namespace qx
