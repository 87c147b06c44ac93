#pragma once

#include <mutex>

namespace qx {

// The stand-in for the device's proximity sensor. Sensing is off until the application switches it
// on; while it is off the sensor reports nothing near and announces nothing. Whoever plays the
// device (a test, or a host) says when something comes near or goes away; while sensing is on,
// every change is posted on the default notification centre under stateDidChangeNotification.
class ProximitySensor {
public:
    static constexpr const char* stateDidChangeNotification = "DeviceProximityStateDidChangeNotification";

    static ProximitySensor& shared();

    bool isProximityMonitoringEnabled() const;
    // Switching sensing off forgets what was near.
    void setProximityMonitoringEnabled(bool);
    // Whether something is near the sensor (the phone is held to the ear).
    bool proximityState() const;

    // Playing the device: an object comes near or goes away. Posts on the calling (main) thread
    // when sensing is on and the state changes; ignored while sensing is off.
    void setObjectNear(bool near);

    void reset();

private:
    ProximitySensor() = default;

    mutable std::mutex m_mutex;
    bool m_monitoring { false };
    bool m_near { false };
};

} // namespace qx
