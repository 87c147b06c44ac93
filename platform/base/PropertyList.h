#pragma once

#include "platform/base/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace qx {

// XML property lists, the format of user defaults, Info.plist and localized strings.
//
// Elements map to Value as dict, array, string, integer, real, true and false read. A <date> reads as
// its text ("2026-01-01T00:00:00Z") and <data> as its decoded bytes, since Value has no types of
// its own for them.
class PropertyList {
public:
    // The value of the list, or none when the text is not a property list (the error says why).
    static Value fromXML(std::string_view, std::string* error = nullptr);
    // The XML text of the value. Nothing is written for a value that a property list cannot
    // carry: none or null at the top, or a text with characters that XML 1.0 cannot hold. None
    // and null inside a dictionary leave the key out, as a missing key reads the same; inside an
    // array they make the conversion fail, since dropping them would shift the other elements.
    static std::optional<std::string> toXML(const Value&, std::string* error = nullptr);
    // The text with what a property list cannot carry written as U+FFFD: bytes that are no UTF-8,
    // the controls below the space but tab and line breaks, U+FFFE and U+FFFF. For a text from
    // elsewhere (a server's name) that must be kept whatever it holds.
    static std::string carriableText(std::string_view);

    // A file larger than maximumBytes is refused unread: the lists the app keeps are small, and
    // parsing costs several times a file's size in memory.
    static constexpr uint64_t defaultMaximumFileBytes = 4u << 20;
    static Value readFile(const std::string& path, std::string* error = nullptr, uint64_t maximumBytes = defaultMaximumFileBytes);
    // Writes atomically; a failure leaves the old file whole.
    static bool writeFile(const std::string& path, const Value&, std::string* error = nullptr);
};

} // namespace qx
