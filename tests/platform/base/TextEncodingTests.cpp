#include "platform/base/TextEncoding.h"

#include <gtest/gtest.h>

using qx::TextEncoding;
using Encoding = qx::TextEncoding::Encoding;

TEST(TextEncoding, ValidityAndSanitizing)
{
    struct Case {
        std::string bytes;
        bool valid;
        std::string sanitized;
    } cases[] = {
        { "", true, "" },
        { "abc", true, "abc" },
        { "审批 ✓ 😀", true, "审批 ✓ 😀" },
        { "a\xFF" "b", false, "a\xEF\xBF\xBD" "b" },
        { "\xE5\xAE", false, "\xEF\xBF\xBD" }, // truncated three-byte sequence at the end
        { "\xC0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD" }, // overlong NUL
        { "\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" }, // encoded surrogate
    };
    for (const Case& test : cases) {
        EXPECT_EQ(TextEncoding::isValidUTF8(test.bytes), test.valid) << test.bytes;
        EXPECT_EQ(TextEncoding::sanitizedUTF8(test.bytes), test.sanitized) << test.bytes;
        EXPECT_TRUE(TextEncoding::isValidUTF8(TextEncoding::sanitizedUTF8(test.bytes)));
    }
}

TEST(TextEncoding, UTF16LengthsAndRoundTrip)
{
    struct Case {
        std::string text;
        size_t units;
    } cases[] = {
        { "", 0 },
        { "abc", 3 },
        { "流程审批", 4 },
        { "a😀b", 4 }, // a character outside the basic plane takes a surrogate pair
        { "é\xFF", 2 }, // an invalid byte counts as one replacement character
    };
    for (const Case& test : cases) {
        std::u16string units = TextEncoding::utf8ToUTF16(test.text);
        EXPECT_EQ(units.size(), test.units) << test.text;
        EXPECT_EQ(TextEncoding::utf16Length(test.text), test.units) << test.text;
        EXPECT_EQ(TextEncoding::utf16ToUTF8(units), TextEncoding::sanitizedUTF8(test.text));
    }
    // A lone surrogate cannot be written as UTF-8 and becomes a replacement character.
    EXPECT_EQ(TextEncoding::utf16ToUTF8(std::u16string(u"x\xD800y")), "x\xEF\xBF\xBDy");
}

TEST(TextEncoding, OffsetsBetweenBytesAndUTF16Units)
{
    const std::string text = "a审😀b"; // bytes: a=0, 审=1..3, 😀=4..7, b=8; units: 0, 1, 2-3, 4
    EXPECT_EQ(TextEncoding::utf16OffsetFromByteOffset(text, 0), 0u);
    EXPECT_EQ(TextEncoding::utf16OffsetFromByteOffset(text, 1), 1u);
    EXPECT_EQ(TextEncoding::utf16OffsetFromByteOffset(text, 2), 1u); // inside 审
    EXPECT_EQ(TextEncoding::utf16OffsetFromByteOffset(text, 4), 2u);
    EXPECT_EQ(TextEncoding::utf16OffsetFromByteOffset(text, 8), 4u);
    EXPECT_EQ(TextEncoding::utf16OffsetFromByteOffset(text, 100), 5u);

    EXPECT_EQ(TextEncoding::byteOffsetFromUTF16Offset(text, 0), 0u);
    EXPECT_EQ(TextEncoding::byteOffsetFromUTF16Offset(text, 2), 4u);
    EXPECT_EQ(TextEncoding::byteOffsetFromUTF16Offset(text, 3), 4u); // inside the pair
    EXPECT_EQ(TextEncoding::byteOffsetFromUTF16Offset(text, 4), 8u);
    EXPECT_EQ(TextEncoding::byteOffsetFromUTF16Offset(text, 5), 9u);
    EXPECT_EQ(TextEncoding::byteOffsetFromUTF16Offset(text, 50), 9u);
}

TEST(TextEncoding, SubstringByUTF16Range)
{
    const std::string text = "报销😀单";
    EXPECT_EQ(TextEncoding::substringUTF16(text, 0, 2), "报销");
    EXPECT_EQ(TextEncoding::substringUTF16(text, 2, 2), "😀");
    EXPECT_EQ(TextEncoding::substringUTF16(text, 4, 10), "单");
    EXPECT_EQ(TextEncoding::substringUTF16(text, 5, 1), "");
    EXPECT_EQ(TextEncoding::substringUTF16(text, 99, 1), "");
    // Half a surrogate pair is kept as a replacement character rather than as broken UTF-8.
    EXPECT_EQ(TextEncoding::substringUTF16(text, 1, 2), "销\xEF\xBF\xBD");
}

TEST(TextEncoding, LegacyEncodingsRoundTripWhatTheyCanRepresent)
{
    struct Case {
        Encoding encoding;
        std::string text;
        std::string bytes;
    } cases[] = {
        { Encoding::ShiftJIS, "ABC-123", "ABC-123" },
        { Encoding::ShiftJIS, "日本", "\x93\xFA\x96\x7B" },
        { Encoding::ShiftJIS, "ｱ", "\xB1" }, // half-width katakana is one byte
        { Encoding::ISOLatin1, "café", "caf\xE9" },
        { Encoding::ISOLatin1, "", "" },
        { Encoding::UTF8, "审批", "审批" },
    };
    for (const Case& test : cases) {
        std::optional<std::string> encoded = TextEncoding::encode(test.text, test.encoding);
        ASSERT_TRUE(encoded) << test.text;
        EXPECT_EQ(*encoded, test.bytes);
        EXPECT_TRUE(TextEncoding::canEncode(test.text, test.encoding));
        std::optional<std::string> decoded = TextEncoding::decode(test.bytes, test.encoding);
        ASSERT_TRUE(decoded) << test.text;
        EXPECT_EQ(*decoded, test.text);
    }
}

TEST(TextEncoding, UnrepresentableCharactersAndInvalidBytesAreReported)
{
    std::string error;
    EXPECT_FALSE(TextEncoding::encode("ab😀", Encoding::ShiftJIS, &error));
    EXPECT_NE(error.find("U+1F600"), std::string::npos) << error;
    EXPECT_NE(error.find("offset 2"), std::string::npos) << error;

    error.clear();
    EXPECT_FALSE(TextEncoding::encode("价格€", Encoding::ISOLatin1, &error));
    EXPECT_NE(error.find("U+4EF7"), std::string::npos) << error;
    EXPECT_NE(error.find("offset 0"), std::string::npos) << error;
    EXPECT_FALSE(TextEncoding::canEncode("€", Encoding::ISOLatin1));

    // A lead byte without its trail byte is not Shift_JIS.
    error.clear();
    EXPECT_FALSE(TextEncoding::decode("A\x93", Encoding::ShiftJIS, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(TextEncoding::decode("\xFF", Encoding::UTF8));
    // Every byte is a Latin-1 character.
    EXPECT_EQ(TextEncoding::decode("\xFF", Encoding::ISOLatin1), "ÿ");
}
