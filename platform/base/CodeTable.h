#pragma once

#include "platform/base/Value.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qx {

// The codes a server sends as numbers, read into the enum whose members carry those numbers. The
// table lists the members that exist; a number it does not list reads as none, never as a
// neighbour's code, so a server that grows a new code is not taken for an old one.
//
//   inline constexpr qx::CodeTable menuObjTypes { MenuObjType::Form, MenuObjType::WebPage, ... };
//   std::optional<MenuObjType> type = menuObjTypes.fromValue(item.get("objType"));
template <typename Enum, std::size_t Count>
class CodeTable {
public:
    template <typename... Codes>
    constexpr explicit CodeTable(Enum first, Codes... rest)
        : m_codes { first, rest... }
    {
    }

    // The member that carries the number, compared whole (a number past the enum's own range is
    // none, not its low bits).
    constexpr std::optional<Enum> fromNumber(int64_t number) const
    {
        for (Enum code : m_codes) {
            if (static_cast<int64_t>(code) == number)
                return code;
        }
        return std::nullopt;
    }

    // The member that a server value names: a number, or a text read by the number it starts with.
    // No value, a null, an empty text, a flag and a container name none.
    std::optional<Enum> fromValue(const Value& value) const
    {
        if (value.isInteger() || value.isDouble() || (value.isString() && !value.asString().empty()))
            return fromNumber(value.integerValue());
        return std::nullopt;
    }

    // The same, with `otherwise` for a value that names no member.
    Enum fromValue(const Value& value, Enum otherwise) const { return fromValue(value).value_or(otherwise); }

    constexpr const std::array<Enum, Count>& codes() const { return m_codes; }

private:
    std::array<Enum, Count> m_codes;
};

template <typename Enum, typename... Codes>
CodeTable(Enum, Codes...) -> CodeTable<Enum, 1 + sizeof...(Codes)>;

} // namespace qx
