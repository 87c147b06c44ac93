/*
 * Keeps two flags behind one mutex: whether sensing is on and whether something is near. The
 * second can be true only while the first is. Switching off and reset clear it silently;
 * setObjectNear is the one place that posts.
 */
#include "platform/media/ProximitySensor.h"

#include "platform/base/NotificationCenter.h"

namespace qx {

ProximitySensor& ProximitySensor::shared()
{
    static ProximitySensor sensor;
    return sensor;
}

bool ProximitySensor::isProximityMonitoringEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_monitoring;
}

void ProximitySensor::setProximityMonitoringEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_monitoring = enabled;
    if (!enabled)
        m_near = false;
}

bool ProximitySensor::proximityState() const
{
    std::lock_guard lock(m_mutex);
    return m_near;
}

void ProximitySensor::setObjectNear(bool near)
{
    {
        std::lock_guard lock(m_mutex);
        // A repeated report stops here, so near, near, away posts two notifications, not three.
        if (!m_monitoring || m_near == near)
            return;
        m_near = near;
    }
    // Posted outside the lock: observers read the state back.
    NotificationCenter::defaultCenter().postFromSender(stateDidChangeNotification, this);
}

void ProximitySensor::reset()
{
    std::lock_guard lock(m_mutex);
    m_monitoring = false;
    m_near = false;
}

} // namespace qx
