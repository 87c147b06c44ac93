#pragma once

// The names of the notifications that the form screens post on the default centre.
namespace QXFormScreenNotifications {

// The input panel came to rest at a new height (value: its top edge in window coordinates), or left.
inline constexpr const char* talkerViewDidShow = "TalkerViewDidShow";
inline constexpr const char* talkerViewDidHide = "TalkerViewDidHide";
// The form table scrolled.
inline constexpr const char* tableViewScrolling = "tableViewScrolling";

} // namespace QXFormScreenNotifications
