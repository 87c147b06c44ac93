/*
 * Holds the state of push registration and carries its answers and incoming notifications to a
 * delegate. Registration requests are recorded at once and answered later through the main run
 * loop, whereas the deliver and fail methods call the delegate directly on the calling thread. The
 * mutex guards the fields and is released before the delegate is called, so the delegate may call
 * back in.
 */
#include "platform/services/PushRegistration.h"

#include "platform/runtime/RunLoop.h"
#include "platform/services/PushRegistrationDelegate.h"

namespace qx {

PushRegistration& PushRegistration::shared()
{
    static PushRegistration* registration = new PushRegistration;
    return *registration;
}

void PushRegistration::setDelegate(std::weak_ptr<PushRegistrationDelegate> delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

std::shared_ptr<PushRegistrationDelegate> PushRegistration::delegate() const
{
    std::lock_guard lock(m_mutex);
    // The weak pointer becomes a strong one here, so the delegate stays alive for the length of
    // the caller's call; null means none is set or it is gone.
    return m_delegate.lock();
}

bool PushRegistration::supportsUserNotificationSettings() const
{
    std::lock_guard lock(m_mutex);
    return m_supportsUserNotificationSettings;
}

void PushRegistration::setSupportsUserNotificationSettings(bool supports)
{
    std::lock_guard lock(m_mutex);
    m_supportsUserNotificationSettings = supports;
}

void PushRegistration::registerUserNotificationSettings(unsigned types)
{
    {
        std::lock_guard lock(m_mutex);
        m_requestedTypes = types;
    }
    RunLoop::main().post([this, types] {
        // Looked up when the task runs, so a delegate set after the request but before the task
        // still gets the answer.
        if (auto delegate = this->delegate())
            delegate->didRegisterUserNotificationSettings(types);
    });
}

void PushRegistration::registerForRemoteNotifications()
{
    std::optional<std::vector<uint8_t>> token;
    {
        std::lock_guard lock(m_mutex);
        ++m_registrationRequests;
        // Copied now, so the answer carries the token in place at the time of the request. Without
        // one nothing is posted, and the request waits for deliverDeviceToken or failRegistration.
        token = m_automaticToken;
    }
    if (token)
        RunLoop::main().post([this, token] { deliverDeviceToken(*token); });
}

void PushRegistration::registerForRemoteNotificationTypes(unsigned types)
{
    {
        std::lock_guard lock(m_mutex);
        m_requestedTypes = types;
    }
    // Called after the block above has released the lock, because it takes the same non-recursive
    // mutex.
    registerForRemoteNotifications();
}

bool PushRegistration::isRegisteredForRemoteNotifications() const
{
    std::lock_guard lock(m_mutex);
    return m_registered;
}

int PushRegistration::registrationRequestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_registrationRequests;
}

unsigned PushRegistration::requestedTypes() const
{
    std::lock_guard lock(m_mutex);
    return m_requestedTypes;
}

void PushRegistration::setAutomaticDeviceToken(std::optional<std::vector<uint8_t>> token)
{
    std::lock_guard lock(m_mutex);
    m_automaticToken = std::move(token);
}

Value PushRegistration::launchNotification() const
{
    std::lock_guard lock(m_mutex);
    return m_launchNotification;
}

void PushRegistration::setLaunchNotification(const Value& payload)
{
    std::lock_guard lock(m_mutex);
    // The deep copy keeps later changes to the caller's payload out of the stored one. Anything
    // but a dictionary clears the launch notification.
    m_launchNotification = payload.isDictionary() ? payload.deepCopy() : Value();
}

void PushRegistration::deliverDeviceToken(const std::vector<uint8_t>& token)
{
    {
        std::lock_guard lock(m_mutex);
        // Set before the delegate is told, so it already reads as registered inside the callback,
        // and set even when there is no delegate.
        m_registered = true;
    }
    if (auto delegate = this->delegate())
        delegate->didRegisterForRemoteNotificationsWithDeviceToken(token);
}

void PushRegistration::failRegistration(const std::string& error)
{
    if (auto delegate = this->delegate())
        delegate->didFailToRegisterForRemoteNotificationsWithError(error);
}

bool PushRegistration::deliverRemoteNotification(const Value& payload, std::string* error)
{
    if (!payload.isDictionary()) {
        if (error)
            *error = "a remote notification payload must be a dictionary";
        return false;
    }
    if (auto delegate = this->delegate())
        delegate->didReceiveRemoteNotification(payload);
    // True says the payload was acceptable, whether or not a delegate was there to receive it.
    return true;
}

bool PushRegistration::deliverRemoteNotificationJSON(std::string_view json, std::string* error)
{
    std::string parseError;
    Value payload = Value::fromJSON(json, &parseError);
    if (payload.isNone()) {
        if (error)
            *error = "the remote notification payload is not JSON: " + parseError;
        return false;
    }
    // Valid JSON can still be refused here: "[1, 2]" parses, but it is no dictionary and gets that
    // method's error.
    return deliverRemoteNotification(payload, error);
}

// Writes the bytes as lowercase hex in groups of four: de ad be ef 01 02 gives "<deadbeef 0102>",
// and an empty token gives "<>".
std::string PushRegistration::tokenDescription(const std::vector<uint8_t>& token)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = "<";
    for (size_t i = 0; i < token.size(); ++i) {
        if (i && i % 4 == 0)
            text += ' ';
        text += digits[token[i] >> 4];
        text += digits[token[i] & 0xf];
    }
    text += '>';
    return text;
}

void PushRegistration::reset()
{
    std::lock_guard lock(m_mutex);
    m_delegate.reset();
    m_supportsUserNotificationSettings = true;
    m_registered = false;
    m_registrationRequests = 0;
    m_requestedTypes = 0;
    m_automaticToken.reset();
    m_launchNotification = Value();
}

} // namespace qx
