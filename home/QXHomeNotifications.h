#pragma once

// The names of the notifications that the first page hears from the application delegate, which
// sits above it.
namespace QXHomeNotifications {

// A remote notification arrived.
inline constexpr const char* getPushMessage = "getPushMessage";

} // namespace QXHomeNotifications
