#pragma once

namespace qx {

// What a remote notification may do on arrival, as a registration asks for it.
enum RemoteNotificationTypes : unsigned {
    RemoteNotificationTypeNone = 0,
    RemoteNotificationTypeBadge = 1 << 0,
    RemoteNotificationTypeSound = 1 << 1,
    RemoteNotificationTypeAlert = 1 << 2,
};

} // namespace qx
