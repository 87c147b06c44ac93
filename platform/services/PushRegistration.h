#pragma once

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class PushRegistrationDelegate;

// The stand-in for the platform's push registration. The application asks for notification
// settings and registration; the answers come from whoever plays the push service: a test, or a
// host that was given a device token and payloads to deliver. Registration stays pending until one
// of them answers, unless an automatic token is set.
class PushRegistration {
public:
    static PushRegistration& shared();

    void setDelegate(std::weak_ptr<PushRegistrationDelegate>);

    // Whether the platform has notification settings (newer versions); off to play an older one,
    // which registers for remote notifications with the types directly.
    bool supportsUserNotificationSettings() const;
    void setSupportsUserNotificationSettings(bool);

    // Requests from the application. Asking for settings grants them: the delegate hears of the
    // granted types on the main run loop.
    void registerUserNotificationSettings(unsigned types);
    void registerForRemoteNotifications();
    void registerForRemoteNotificationTypes(unsigned types);
    bool isRegisteredForRemoteNotifications() const;
    // How often registration was asked for, and the types of the last settings or type request.
    int registrationRequestCount() const;
    unsigned requestedTypes() const;

    // The token that every registration receives at once, on the main run loop; none leaves
    // registrations pending.
    void setAutomaticDeviceToken(std::optional<std::vector<uint8_t>>);

    // The notification the application was launched from, if any (a dictionary).
    Value launchNotification() const;
    void setLaunchNotification(const Value&);

    // Playing the push service. These call the delegate at once, on the calling (main) thread.
    void deliverDeviceToken(const std::vector<uint8_t>&);
    void failRegistration(const std::string& error);
    // A payload that is not a dictionary is refused: false, and the reason when asked.
    bool deliverRemoteNotification(const Value& payload, std::string* error = nullptr);
    // The same from JSON text, as hosts and scripted runs receive payloads.
    bool deliverRemoteNotificationJSON(std::string_view json, std::string* error = nullptr);

    // The platform's printed form of token bytes: lowercase hexadecimal in angle brackets, a space
    // after every fourth byte ("<0aff0102 03>").
    static std::string tokenDescription(const std::vector<uint8_t>&);

    void reset();

private:
    PushRegistration() = default;
    std::shared_ptr<PushRegistrationDelegate> delegate() const;

    mutable std::mutex m_mutex;
    std::weak_ptr<PushRegistrationDelegate> m_delegate;
    bool m_supportsUserNotificationSettings { true };
    bool m_registered { false };
    int m_registrationRequests { 0 };
    unsigned m_requestedTypes { 0 };
    std::optional<std::vector<uint8_t>> m_automaticToken;
    Value m_launchNotification;
};

} // namespace qx
