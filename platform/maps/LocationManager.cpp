/*
 * Stands between the shared LocationDevice and one delegate, deciding what the delegate hears.
 * Starting posts a task that checks services, then permission, and then hands over the position or
 * failure at hand; later ones come from the device. Both routes meet in deviceDidUpdateLocation
 * and deviceDidFail, which stay silent unless the manager is updating. Status changes reach the
 * delegate even when it is not.
 */
#include "platform/maps/LocationManager.h"

#include "platform/maps/LocationDevice.h"
#include "platform/maps/LocationManagerDelegate.h"
#include "platform/runtime/RunLoop.h"

namespace qx {

std::shared_ptr<LocationManager> LocationManager::create()
{
    // The constructor is private, so make_shared can't call it. The manager must be owned by a
    // shared pointer before it is registered, because the device keeps a weak one.
    std::shared_ptr<LocationManager> manager(new LocationManager);
    manager->m_knownStatus = LocationDevice::shared().authorizationStatus();
    LocationDevice::shared().addManager(manager);
    return manager;
}

LocationManager::~LocationManager()
{
    LocationDevice::shared().removeManager(this);
}

AuthorizationStatus LocationManager::authorizationStatus()
{
    return LocationDevice::shared().authorizationStatus();
}

bool LocationManager::locationServicesEnabled()
{
    return LocationDevice::shared().locationServicesEnabled();
}

void LocationManager::requestWhenInUseAuthorization()
{
    LocationDevice::shared().requestAuthorization();
}

void LocationManager::requestAlwaysAuthorization()
{
    // The device knows one kind of request, so the status that follows is its set answer,
    // whichever of the two was asked for.
    LocationDevice::shared().requestAuthorization();
}

void LocationManager::startUpdatingLocation()
{
    if (m_updating)
        return;
    m_updating = true;
    // A weak pointer lets the manager die before the task runs.
    std::weak_ptr<LocationManager> weakThis = weak_from_this();
    RunLoop::main().post([weakThis] {
        auto manager = weakThis.lock();
        // Stopping before the task runs cancels the start.
        if (!manager || !manager->m_updating)
            return;
        auto& device = LocationDevice::shared();
        if (!device.locationServicesEnabled()) {
            manager->deviceDidFail({ LocationError::Code::Denied, "Location services are off." });
            return;
        }
        switch (device.authorizationStatus()) {
        case AuthorizationStatus::NotDetermined:
            // The fix follows the person's answer.
            device.requestAuthorization();
            // The manager stays updating, so deviceDidChangeAuthorization delivers the fix once
            // permission is given.
            return;
        case AuthorizationStatus::Denied:
        case AuthorizationStatus::Restricted:
            manager->deviceDidFail({ LocationError::Code::Denied, "The application may not use the location." });
            return;
        case AuthorizationStatus::AuthorizedAlways:
        case AuthorizationStatus::AuthorizedWhenInUse:
            manager->deliverCurrentLocation();
            return;
        }
    });
}

void LocationManager::stopUpdatingLocation()
{
    m_updating = false;
}

void LocationManager::deliverCurrentLocation()
{
    if (auto failure = LocationDevice::shared().standingFailure()) {
        deviceDidFail(*failure);
        return;
    }
    // Without a position nothing is told, and the delegate waits for the first one set.
    if (auto current = LocationDevice::shared().currentLocation())
        deviceDidUpdateLocation(*current);
}

void LocationManager::deviceDidUpdateLocation(const Location& location)
{
    auto& device = LocationDevice::shared();
    // The switches are read on arrival, so a fix posted before services or permission were
    // withdrawn is dropped.
    if (!m_updating || !device.locationServicesEnabled() || !isAuthorized(device.authorizationStatus()))
        return;
    // The fix at hand when updating starts may also be on its way from the device; it is told once.
    if (m_lastDelivered == location)
        return;
    // Distance is measured from the last fix passed on, not the last one heard. With a filter of
    // 100, a fix 60 m away is dropped and one 120 m away is delivered. A filter of 0 or less lets
    // every changed fix through.
    if (m_lastDelivered && m_distanceFilter > 0 && location.distanceFromLocation(*m_lastDelivered) < m_distanceFilter)
        return;
    // Stored before the callback, so location() already returns this fix inside it.
    m_lastDelivered = location;
    if (auto delegate = m_delegate.lock())
        delegate->didUpdateLocations(*this, { location });
}

void LocationManager::deviceDidFail(const LocationError& error)
{
    if (!m_updating)
        return;
    if (auto delegate = m_delegate.lock())
        delegate->didFailWithError(*this, error);
}

void LocationManager::deviceDidChangeAuthorization(AuthorizationStatus status)
{
    // A manager made after the change already started from the new status.
    if (status == m_knownStatus)
        return;
    m_knownStatus = status;
    if (auto delegate = m_delegate.lock())
        delegate->didChangeAuthorizationStatus(*this, status);
    // Tested after the callback, in which the delegate may have started or stopped updating.
    if (!m_updating)
        return;
    if (isAuthorized(status))
        deliverCurrentLocation();
    else if (status != AuthorizationStatus::NotDetermined)
        deviceDidFail({ LocationError::Code::Denied, "The application may not use the location." });
}

} // namespace qx
