#pragma once

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

enum class UnderlineStyle {
    None,
    Single,
    Double,
};

// What a stretch of text may set; what it leaves unset comes from the text's base style.
struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> color;
    std::optional<UnderlineStyle> underline;

    // Takes every attribute that other sets.
    void merge(const TextAttributes& other);
    bool isEmpty() const { return !font && !color && !underline; }
    bool operator==(const TextAttributes&) const = default;
};

// UTF-8 text with attributes over byte ranges. Ranges may overlap; where they do, the later one
// wins for the attributes it sets.
class AttributedString {
public:
    struct Run {
        std::size_t start;
        std::size_t length;
        TextAttributes attributes;
        bool operator==(const Run&) const = default;
    };

    AttributedString() = default;
    explicit AttributedString(std::string text, const TextAttributes& = {});

    const std::string& string() const { return m_text; }
    std::size_t length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.empty(); }
    const std::vector<Run>& runs() const { return m_runs; }

    void append(std::string_view, const TextAttributes& = {});
    void append(const AttributedString&);
    // Ranges beyond the text are cut to it.
    void addAttributes(std::size_t start, std::size_t length, const TextAttributes&);
    // The attributes in force at a byte offset.
    TextAttributes attributesAt(std::size_t offset) const;

    bool operator==(const AttributedString&) const = default;

private:
    std::string m_text;
    std::vector<Run> m_runs;
};

} // namespace qx
