#pragma once

#include "platform/base/Value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qx {

// What the application hears about push registration and arriving remote notifications. Every
// call arrives on the main thread; each operation has a default that does nothing.
class PushRegistrationDelegate {
public:
    virtual ~PushRegistrationDelegate() = default;

    // The user's answer to a request for notification settings: the types granted.
    virtual void didRegisterUserNotificationSettings(unsigned types) { }
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& deviceToken) { }
    virtual void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) { }
    // A notification that arrived while the application runs; the payload is a dictionary.
    virtual void didReceiveRemoteNotification(const Value& userInfo) { }
};

} // namespace qx
