/*
 * Keeps the key and the started state, and reports to the general delegate later from the main run
 * loop. A malformed key still starts the manager and returns true; only the permission callback
 * tells it apart.
 */
#include "platform/maps/BMKMapManager.h"

#include "platform/maps/BMKGeneralDelegate.h"
#include "platform/maps/MapKitCallLog.h"
#include "platform/runtime/RunLoop.h"

#include <algorithm>
#include <cctype>

bool BMKMapManager::isWellFormedKey(const std::string& key)
{
    return key.size() == 24 && std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c); });
}

bool BMKMapManager::start(const std::string& key, std::weak_ptr<BMKGeneralDelegate> generalDelegate)
{
    qx::MapKitCallLog::shared().record("BMKMapManager start key=" + key + " delegate=" + (generalDelegate.expired() ? "no" : "yes"));
    // An empty key is logged but leaves an earlier key, delegate and start count as they were.
    if (key.empty())
        return false;
    m_key = key;
    m_generalDelegate = generalDelegate;
    m_started = true;
    ++m_startCount;
    int permission = isWellFormedKey(key) ? 0 : permissionKeyError;
    // The closure holds copies and not this, so it does not depend on the manager's lifetime; a
    // delegate gone by then is skipped.
    qx::RunLoop::main().post([generalDelegate, permission] {
        if (auto delegate = generalDelegate.lock()) {
            delegate->onGetNetworkState(0);
            delegate->onGetPermissionState(permission);
        }
    });
    return true;
}

bool BMKMapManager::stop()
{
    qx::MapKitCallLog::shared().record("BMKMapManager stop");
    bool wasStarted = m_started;
    m_started = false;
    return wasStarted;
}
