/*
 * Checks how markup with named tags turns into an attributed string: tags known to the book vanish
 * and style their text, while unknown ones stay as text. Styles are registered in a book first,
 * then markup is parsed, then the plain string and the attributes at given offsets are compared.
 * Offsets count UTF-8 bytes of the resulting string, not of the markup, so a Han character takes
 * three.
 */
#include "platform/gfx/StyleBook.h"

#include <gtest/gtest.h>

using namespace qx;

namespace {

StyleBook focusRowBook()
{
    StyleBook book;
    // "body" is the base style: it colours text outside the tags and shows through where a tag
    // sets nothing.
    book.setColor("body", Color::fromRGB255(0x17, 0x17, 0x17));
    book.setColor("Gray", Color::fromRGB255(0x99, 0x99, 0x99));
    book.setColor("Orange", Color::fromRGB255(0xF7, 0x7E, 0x59));
    book.setFont("Big", Font::boldSystemFontOfSize(20));
    return book;
}

} // namespace

TEST(StyleBook, TagsStyleTheirTextAndDisappear)
{
    StyleBook book = focusRowBook();
    AttributedString text = book.attributedStringFromMarkup("张三<Gray>发起的</Gray>[请假单]");
    EXPECT_EQ(text.string(), "张三发起的[请假单]");
    EXPECT_EQ(text.attributesAt(0).color, Color::fromRGB255(0x17, 0x17, 0x17));
    // The first two Han characters take bytes 0 to 5, so 6 is the first byte that was inside the
    // Gray tag.
    EXPECT_EQ(text.attributesAt(6).color, Color::fromRGB255(0x99, 0x99, 0x99));
    EXPECT_EQ(text.attributesAt(std::string("张三发起的").size()).color, Color::fromRGB255(0x17, 0x17, 0x17));
}

TEST(StyleBook, MarkupCases)
{
    StyleBook book = focusRowBook();
    struct Case {
        const char* markup;
        const char* text;
    } cases[] = {
        { "plain", "plain" },
        { "a<b>c</b>", "a<b>c</b>" }, // not in the book: shown as written
        { "1 < 2 > 0", "1 < 2 > 0" },
        { "<Gray>open to the end", "open to the end" },
        { "stray </Gray>close", "stray close" },
        { "<Gray>x<Orange>y</Orange>z</Gray>", "xyz" },
        { "<Gray", "<Gray" },
        { "", "" },
        { "&lt;Gray&gt;x&lt;/Gray&gt; &amp;lt;", "<Gray>x</Gray> &lt;" }, // entities stand for their characters
        { "a & b &amp c", "a & b &amp c" }, // an unfinished entity is text
    };
    for (const auto& c : cases)
        EXPECT_EQ(book.attributedStringFromMarkup(c.markup).string(), c.text) << c.markup;

    // With the tags gone, x, y and z sit at offsets 0, 1 and 2; z shows that closing the inner tag
    // brings the outer colour back.
    AttributedString nested = book.attributedStringFromMarkup("<Gray>x<Orange>y</Orange>z</Gray>");
    EXPECT_EQ(nested.attributesAt(0).color, Color::fromRGB255(0x99, 0x99, 0x99));
    EXPECT_EQ(nested.attributesAt(1).color, Color::fromRGB255(0xF7, 0x7E, 0x59)) << "inner tag wins";
    EXPECT_EQ(nested.attributesAt(2).color, Color::fromRGB255(0x99, 0x99, 0x99));
}

TEST(StyleBook, EscapedTextComesBackAsWrittenAndStyledByNothing)
{
    StyleBook book = focusRowBook();
    for (const char* text : { "<Gray>灰</Gray>", "a &lt; b & c", "<<>>&&", "" }) {
        AttributedString shown = book.attributedStringFromMarkup("<Orange>" + StyleBook::escapeMarkup(text) + "</Orange>");
        EXPECT_EQ(shown.string(), text);
        // Each byte is checked, so an escaped Gray tag cannot have coloured part of the text; for
        // the empty text the loop does not run.
        for (size_t index = 0; index < shown.string().size(); ++index)
            EXPECT_EQ(shown.attributesAt(index).color, Color::fromRGB255(0xF7, 0x7E, 0x59)) << text;
    }
}

TEST(StyleBook, StylesCombineFontColourAndUnderline)
{
    StyleBook book;
    book.setFont("body", Font::italicSystemFontOfSize(13));
    book.setUnderline("u", UnderlineStyle::Single);
    AttributedString text = book.attributedStringFromMarkup("<u>前缀值</u>");
    EXPECT_EQ(text.string(), "前缀值");
    TextAttributes attributes = text.attributesAt(3);
    EXPECT_EQ(attributes.font, Font::italicSystemFontOfSize(13)) << "body still applies under the tag";
    EXPECT_EQ(attributes.underline, UnderlineStyle::Single);
    EXPECT_FALSE(attributes.color);

    // Without its style the tag is unknown again, so it is kept as written.
    book.removeStyle("u");
    EXPECT_EQ(book.attributedStringFromMarkup("<u>x</u>").string(), "<u>x</u>");
}
