// Marked-up label texts carry server text. Any text must give styled text whose runs lie within
// it, that is never longer than the markup and equals it where there is neither a tag nor an
// entity ("&lt;", "&gt;" and "&amp;" stand for their characters, which is how escapeMarkup puts
// outside text into markup), and that lays out in a label's width and lines, broken bytes and all.
// Any text escaped and read back as markup is that text again.

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/StyleBook.h"
#include "platform/gfx/TextLayout.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static qx::StyleBook* book = [] {
        auto* styles = new qx::StyleBook;
        styles->setColor("Gray", qx::Color::grayColor());
        styles->setColor("Red", qx::Color::redColor());
        styles->setFont("Bold", qx::Font::boldSystemFontOfSize(15));
        styles->setUnderline("Link", qx::UnderlineStyle::Single);
        return styles;
    }();
    std::string_view markup(reinterpret_cast<const char*>(data), size);
    qx::AttributedString styled = book->attributedStringFromMarkup(markup);
    if (styled.length() > markup.size())
        std::abort();
    if (markup.find_first_of("<&") == std::string_view::npos && styled.string() != markup)
        std::abort();
    if (book->attributedStringFromMarkup(qx::StyleBook::escapeMarkup(markup)).string() != markup)
        std::abort();
    for (const auto& run : styled.runs()) {
        if (run.start > styled.length() || run.length > styled.length() - run.start)
            std::abort();
    }

    // Laying out is slow for long texts, and what matters is the mix of bytes, not the length.
    if (size <= 2048) {
        qx::TextStyle style;
        style.font = qx::Font::systemFontOfSize(14);
        style.numberOfLines = size % 4;
        style.lineBreakMode = size % 2 ? qx::LineBreakMode::TruncatingTail : qx::LineBreakMode::WordWrap;
        qx::TextLayout layout(styled, style, { 200, 300 });
        qx::Size measured = layout.size();
        if (measured.width < 0 || measured.height <= 0 || layout.lineCount() < 1)
            std::abort();
        if (style.numberOfLines > 0 && layout.lineCount() > style.numberOfLines)
            std::abort();
    }
    return 0;
}
