#include "platform/net/Reachability.h"

#include "platform/runtime/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace qx {

namespace {

std::atomic<NetworkStatus> s_deviceStatus { NetworkStatus::ReachableViaWiFi };

struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<Reachability>> monitors;
    std::map<Reachability::ObserverId, Reachability::Observer> observers;
    Reachability::ObserverId nextObserverId { 1 };
};

Registry& registry()
{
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
    if (s_deviceStatus.exchange(status) == status)
        return;
    RunLoop::main().post([] {
        auto& shared = registry();
        std::vector<std::shared_ptr<Reachability>> monitors;
        std::vector<Observer> observers;
        {
            std::lock_guard lock(shared.mutex);
            for (auto& weak : shared.monitors) {
                if (auto monitor = weak.lock())
                    monitors.push_back(std::move(monitor));
            }
            for (auto& [id, observer] : shared.observers)
                observers.push_back(observer);
        }
        for (auto& monitor : monitors) {
            if (!monitor->m_notifierRunning)
                continue;
            for (auto& observer : observers)
                observer(monitor);
        }
    });
}

Reachability::ObserverId Reachability::addChangeObserver(Observer observer)
{
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    auto id = shared.nextObserverId++;
    shared.observers.emplace(id, std::move(observer));
    return id;
}

void Reachability::removeChangeObserver(ObserverId id)
{
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    shared.observers.erase(id);
}

} // namespace qx
