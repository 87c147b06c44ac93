#pragma once

// The names of the notifications that the shared server operations post on the default centre.
namespace QXNetNotifications {

// A followed item was added or removed (posted by the follow operations and the report processor).
inline constexpr const char* positionFocusChange = "positionFocusChange";

} // namespace QXNetNotifications
