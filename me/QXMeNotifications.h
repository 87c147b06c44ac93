#pragma once

// The names of the notifications that the personal pages post on the default centre.
namespace QXMeNotifications {

// The user's portrait changed, or the user switched to another position.
inline constexpr const char* userPortraitImageUpdate = "userPortraitImageUpdate";
inline constexpr const char* userPositionChange = "userPositionChange";

} // namespace QXMeNotifications
