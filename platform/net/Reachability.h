#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qx {

enum class NetworkStatus : uint8_t {
    NotReachable = 0,
    ReachableViaWWAN = 1, // mobile data
    ReachableViaWiFi = 2,
};

// Watches how the device reaches the internet: not at all, over mobile data, or over Wi-Fi.
//
// A desktop has no mobile data, so the device's state is a setting: it starts as Wi-Fi, and the
// application's tools and the tests set it. Each monitor whose notifier runs announces every change,
// on the main run loop and never from inside the call that made it, to the change observers, with
// itself as the object.
class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    // The name under which changes are announced.
    static constexpr const char* changedNotificationName = "kNetworkReachabilityChangedNotification";

    // A monitor for a host's reachability; a host is reachable as the internet is.
    static std::shared_ptr<Reachability> reachabilityWithHostName(std::string hostName);
    static std::shared_ptr<Reachability> reachabilityForInternetConnection();
    ~Reachability();

    const std::string& hostName() const { return m_hostName; }
    NetworkStatus currentReachabilityStatus() const;
    bool isReachable() const { return currentReachabilityStatus() != NetworkStatus::NotReachable; }
    bool isReachableViaWiFi() const { return currentReachabilityStatus() == NetworkStatus::ReachableViaWiFi; }
    bool isReachableViaWWAN() const { return currentReachabilityStatus() == NetworkStatus::ReachableViaWWAN; }

    bool startNotifier();
    void stopNotifier();
    bool isNotifierRunning() const { return m_notifierRunning; }

    // Whether the internet is reachable over Wi-Fi, and whether over mobile data. Thread-safe.
    static bool isInternetReachableViaWiFi();
    static bool isInternetReachableViaWWAN();

    // The device's network state. Setting a new one schedules the announcements; thread-safe.
    static NetworkStatus deviceStatus();
    static void setDeviceStatus(NetworkStatus);

private:
    explicit Reachability(std::string hostName);

    std::string m_hostName;
    bool m_notifierRunning { false };
};

} // namespace qx
