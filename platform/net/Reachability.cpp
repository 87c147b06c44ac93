/*
 * Keeps one process-wide network status and announces its changes to the monitors that asked for
 * them. Status queries read the atomic directly, whatever host name a monitor holds. startNotifier
 * enters a monitor in a mutex-guarded list of weak pointers, and setDeviceStatus posts a task to
 * the main run loop that walks this list and sends the notifications.
 */
#include "platform/net/Reachability.h"

#include "platform/base/NotificationCenter.h"

#include "platform/runtime/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace qx {

namespace {

std::atomic<NetworkStatus> s_deviceStatus { NetworkStatus::ReachableViaWiFi };

struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<Reachability>> monitors;
};

Registry& registry()
{
    // Never deleted, so the list stays usable while static objects are destroyed at exit.
    static Registry* registry = new Registry;
    return *registry;
}

} // namespace

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(std::string hostName)
{
    return std::shared_ptr<Reachability>(new Reachability(std::move(hostName)));
}

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection()
{
    return std::shared_ptr<Reachability>(new Reachability({}));
}

Reachability::Reachability(std::string hostName)
    : m_hostName(std::move(hostName))
{
}

Reachability::~Reachability() = default;

NetworkStatus Reachability::currentReachabilityStatus() const
{
    return s_deviceStatus.load();
}

bool Reachability::startNotifier()
{
    if (m_notifierRunning)
        return true;
    m_notifierRunning = true;
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    // A destroyed monitor leaves its expired entry behind; it is swept out here or in
    // stopNotifier.
    std::erase_if(shared.monitors, [](const std::weak_ptr<Reachability>& monitor) { return monitor.expired(); });
    shared.monitors.push_back(weak_from_this());
    return true;
}

void Reachability::stopNotifier()
{
    if (!m_notifierRunning)
        return;
    m_notifierRunning = false;
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    std::erase_if(shared.monitors, [this](const std::weak_ptr<Reachability>& monitor) {
        auto strong = monitor.lock();
        return !strong || strong.get() == this;
    });
}

bool Reachability::isInternetReachableViaWiFi()
{
    return s_deviceStatus.load() == NetworkStatus::ReachableViaWiFi;
}

bool Reachability::isInternetReachableViaWWAN()
{
    return s_deviceStatus.load() == NetworkStatus::ReachableViaWWAN;
}

NetworkStatus Reachability::deviceStatus()
{
    return s_deviceStatus.load();
}

void Reachability::setDeviceStatus(NetworkStatus status)
{
    // Setting the same status again announces nothing. Wi-Fi to mobile data and back before the
    // loop runs posts two tasks, and observers in both read Wi-Fi.
    if (s_deviceStatus.exchange(status) == status)
        return;
    RunLoop::main().post([] {
        auto& shared = registry();
        std::vector<std::shared_ptr<Reachability>> monitors;
        {
            // Observers run after this lock is released, because one that calls startNotifier or
            // stopNotifier takes the same mutex.
            std::lock_guard lock(shared.mutex);
            for (auto& weak : shared.monitors) {
                if (auto monitor = weak.lock())
                    monitors.push_back(std::move(monitor));
            }
        }
        for (auto& monitor : monitors) {
            // An observer called earlier in this loop may have stopped this monitor.
            if (monitor->m_notifierRunning)
                NotificationCenter::defaultCenter().post(changedNotificationName, monitor);
        }
    });
}

} // namespace qx
