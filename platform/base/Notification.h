#pragma once

#include "platform/base/Value.h"

#include <memory>
#include <string>

namespace qx {

// What a NotificationCenter delivers. The object is either an object the poster hands over
// (`object`, whose address is also the sender) or a text, number or dictionary (`value`).
class Notification {
public:
    std::string name;
    // The sender's identity, which observers may filter on; null when the poster names none.
    const void* sender { nullptr };
    // An object handed over with the notification and kept alive while it is delivered.
    std::shared_ptr<void> object;
    // The object when it is a plain value, such as an instance id or a height.
    Value value;
    Value userInfo;

    // The handed-over object as the type the observer knows it to have.
    template<typename T>
    std::shared_ptr<T> objectAs() const { return std::static_pointer_cast<T>(object); }
};

} // namespace qx
