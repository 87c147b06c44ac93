#pragma once

#include "platform/base/CodeTable.h"
#include "platform/base/Value.h"

#include <cstdint>

// What a comment message carries, as the storage form's "MessageType" field and the report's
// column hold it. The code is read into this type once, where a record enters the thread; a code
// this client does not know stays Unknown, which is kept but not shown and fetches nothing.
enum class MessageType : int64_t {
    Unknown = 0,
    Text = 1,
    Image = 2,
    Voice = 3,
    // Shown and browsed like an image; this client never creates one.
    Video = 4,
};

inline constexpr qx::CodeTable messageTypeCodes { MessageType::Text, MessageType::Image, MessageType::Voice, MessageType::Video };

inline MessageType messageTypeFromValue(const qx::Value& value)
{
    return messageTypeCodes.fromValue(value, MessageType::Unknown);
}

inline bool messageTypeHasFile(MessageType type)
{
    return type == MessageType::Image || type == MessageType::Voice || type == MessageType::Video;
}
