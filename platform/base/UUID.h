#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qx {

// A random (version 4) universally unique identifier, written in upper case with dashes:
// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
class UUID {
public:
    // A new random identifier.
    UUID();
    // Reads an identifier in either case; nothing for a text of another form.
    static std::optional<UUID> fromString(std::string_view);
    // The text of a new random identifier.
    static std::string createString() { return UUID().string(); }

    const std::string& string() const { return m_text; }
    bool operator==(const UUID&) const = default;

private:
    explicit UUID(std::string text)
        : m_text(std::move(text))
    {
    }

    std::string m_text;
};

} // namespace qx
