/*
 * Runs a location manager for the Baidu kit and relays its fixes and errors to a weakly held
 * delegate. A private listener takes the manager's callbacks, converts the fix to BD-09, stores it
 * in the user location and passes that on. Start and stop act only on a change of state, and the
 * manager's own updating flag is the one record of whether the service runs.
 */
#include "platform/maps/BMKLocationService.h"

#include "platform/maps/BMKLocationServiceDelegate.h"
#include "platform/maps/CoordinateTransform.h"
#include "platform/maps/LocationManagerDelegate.h"
#include "platform/maps/MapKitCallLog.h"

#include <cstdio>

// Stands between the manager and the service so that the link can be cut: after detach the pointer
// is null and both callbacks return without effect.
class BMKLocationService::Listener : public qx::LocationManagerDelegate {
public:
    explicit Listener(BMKLocationService& service)
        : m_service(&service)
    {
    }
    void detach() { m_service = nullptr; }

    void didUpdateLocations(qx::LocationManager&, const std::vector<qx::Location>& locations) override
    {
        if (!m_service || locations.empty())
            return;
        // Only the last fix of a batch counts; three fixes delivered together give one delegate
        // call.
        qx::Location location = locations.back();
        location.coordinate = qx::CoordinateTransform::wgs84ToBd09(location.coordinate);
        m_service->m_userLocation.setLocation(location);
        // The updating flag turns true with a fix, not at start, and is set before the delegate is
        // called so that userLocation() already agrees with what it receives.
        m_service->m_userLocation.setUpdating(true);
        if (auto delegate = m_service->m_delegate.lock())
            delegate->didUpdateBMKUserLocation(m_service->m_userLocation);
    }

    void didFailWithError(qx::LocationManager&, const qx::LocationError& error) override
    {
        if (!m_service)
            return;
        // An error changes neither the stored location nor the running state.
        if (auto delegate = m_service->m_delegate.lock())
            delegate->didFailToLocateUserWithError(error);
    }

private:
    BMKLocationService* m_service;
};

BMKLocationService::BMKLocationService()
    : m_manager(qx::LocationManager::create())
    , m_listener(std::make_shared<Listener>(*this))
{
    m_manager->setDelegate(m_listener);
}

BMKLocationService::~BMKLocationService()
{
    // Detaching comes first, so that a callback raised while stopping, or later, cannot reach a
    // service that is being destroyed.
    m_listener->detach();
    m_manager->stopUpdatingLocation();
}

double BMKLocationService::distanceFilter() const
{
    return m_manager->distanceFilter();
}

void BMKLocationService::setDistanceFilter(double meters)
{
    m_manager->setDistanceFilter(meters);
}

double BMKLocationService::desiredAccuracy() const
{
    return m_manager->desiredAccuracy();
}

void BMKLocationService::setDesiredAccuracy(double meters)
{
    m_manager->setDesiredAccuracy(meters);
}

void BMKLocationService::startUserLocationService()
{
    char line[80];
    std::snprintf(line, sizeof line, "BMKLocationService start distanceFilter=%g", m_manager->distanceFilter());
    qx::MapKitCallLog::shared().record(line);
    if (m_manager->isUpdatingLocation())
        return;
    // The delegate hears of the start before the manager runs, hence ahead of the first fix of
    // this run.
    if (auto delegate = m_delegate.lock())
        delegate->willStartLocatingUser();
    m_manager->startUpdatingLocation();
}

void BMKLocationService::stopUserLocationService()
{
    qx::MapKitCallLog::shared().record("BMKLocationService stop");
    if (!m_manager->isUpdatingLocation())
        return;
    m_manager->stopUpdatingLocation();
    // The last fix stays readable after a stop; only its updating flag is cleared.
    m_userLocation.setUpdating(false);
    if (auto delegate = m_delegate.lock())
        delegate->didStopLocatingUser();
}

bool BMKLocationService::isRunning() const
{
    return m_manager->isUpdatingLocation();
}
