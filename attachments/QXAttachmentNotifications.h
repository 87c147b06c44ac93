#pragma once

// The names of the notifications that the attachment screens post on the default centre.
namespace QXAttachmentNotifications {

// The photo upload screen sent its pictures.
inline constexpr const char* uploadImageDone = "uploadImageDone";
// The picture list entered (value true) or left (false) its delete mode; the picture cells follow.
inline constexpr const char* imageEditingBeginOrEnd = "ImageEditingBeginOrEnd";

} // namespace QXAttachmentNotifications
