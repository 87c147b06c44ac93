#pragma once

#include "platform/gfx/AttributedString.h"

#include <map>
#include <string>
#include <string_view>

namespace qx {

// Named styles for marked-up label text such as "张三<Gray>发起的</Gray>[请假单]". The style named
// "body" applies to the whole text; a tag <Name>…</Name> whose name the book holds applies that
// style inside it (tags may nest, the inner one winning). Tags the book does not know, and any
// "<" that does not start a tag, stay in the text as written, so server text with angle brackets
// is shown whole rather than silently cut. The entities "&lt;", "&gt;" and "&amp;" stand for
// their characters.
class StyleBook {
public:
    void setColor(const std::string& name, const Color&);
    void setFont(const std::string& name, const Font&);
    void setUnderline(const std::string& name, UnderlineStyle);
    void setStyle(const std::string& name, const TextAttributes&);
    void removeStyle(const std::string& name);
    bool hasStyle(std::string_view name) const;
    const TextAttributes* style(std::string_view name) const;

    AttributedString attributedStringFromMarkup(std::string_view markup) const;
    // The text with "<", ">" and "&" written as "&lt;", "&gt;" and "&amp;", which the markup reads
    // back as those characters: how outside text goes into markup without becoming tags.
    static std::string escapeMarkup(std::string_view text);

private:
    std::map<std::string, TextAttributes, std::less<>> m_styles;
};

} // namespace qx
