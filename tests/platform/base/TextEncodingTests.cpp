#include "platform/base/TextEncoding.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <vector>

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

// The conversions between UTF-8 and UTF-16 are the project's own, so that a program converts text
// without loading ICU; they must read every ill-formed sequence as ICU's converters do (one U+FFFD
// per maximal subpart). Every text of up to four bytes drawn from the bytes where the rules of
// UTF-8 change is converted both ways.
TEST(TextEncoding, UTF8AndUTF16ConversionsMatchICUOnEveryEdgeSequence)
{
    auto icuUTF16 = [](const std::string& text) {
        std::u16string result(text.size(), u'\0');
        UErrorCode status = U_ZERO_ERROR;
        int32_t written = 0;
        u_strFromUTF8WithSub(reinterpret_cast<UChar*>(result.data()), static_cast<int32_t>(result.size()), &written, text.data(),
            static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
        EXPECT_FALSE(U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING);
        result.resize(static_cast<size_t>(written));
        return result;
    };
    auto icuUTF8 = [](const std::u16string& text) {
        std::string result(text.size() * 3, '\0');
        UErrorCode status = U_ZERO_ERROR;
        int32_t written = 0;
        u_strToUTF8WithSub(result.data(), static_cast<int32_t>(result.size()), &written, reinterpret_cast<const UChar*>(text.data()),
            static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
        EXPECT_FALSE(U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING);
        result.resize(static_cast<size_t>(written));
        return result;
    };

    const std::vector<uint8_t> bytes { 0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED,
        0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF };
    size_t checked = 0;
    std::string text;
    auto checkAll = [&](auto& self, size_t length) -> void {
        if (text.size() == length) {
            std::u16string expected = icuUTF16(text);
            ASSERT_EQ(TextEncoding::utf8ToUTF16(text), expected) << testing::PrintToString(text);
            ASSERT_EQ(TextEncoding::utf16Length(text), expected.size()) << testing::PrintToString(text);
            ASSERT_EQ(TextEncoding::isValidUTF8(text), icuUTF8(expected) == text) << testing::PrintToString(text);
            ++checked;
            return;
        }
        for (uint8_t byte : bytes) {
            text.push_back(static_cast<char>(byte));
            self(self, length);
            text.pop_back();
            if (testing::Test::HasFatalFailure())
                return;
        }
    };
    for (size_t length = 1; length <= 4; ++length)
        checkAll(checkAll, length);
    EXPECT_EQ(checked, 22u + 22 * 22 + 22 * 22 * 22 + 22 * 22 * 22 * 22);

    // UTF-16 to UTF-8: every text of up to three units drawn from the units where the rules change,
    // lone and reversed surrogates among them.
    const std::vector<char16_t> units { 0x0000, 0x0041, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000,
        0xFFFD, 0xFFFF };
    std::u16string wide;
    auto checkWide = [&](auto& self, size_t length) -> void {
        if (wide.size() == length) {
            ASSERT_EQ(TextEncoding::utf16ToUTF8(wide), icuUTF8(wide)) << testing::PrintToString(std::vector<int>(wide.begin(), wide.end()));
            return;
        }
        for (char16_t unit : units) {
            wide.push_back(unit);
            self(self, length);
            wide.pop_back();
            if (testing::Test::HasFatalFailure())
                return;
        }
    };
    for (size_t length = 1; length <= 3; ++length)
        checkWide(checkWide, length);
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
        { Encoding::GB18030, "住宿须知：第四条", "\xD7\xA1\xCB\xDE\xD0\xEB\xD6\xAA\xA3\xBA\xB5\xDA\xCB\xC4\xCC\xF5" },
        { Encoding::GB18030, "😀", "\x94\x39\xFC\x36" }, // outside the basic plane: four bytes
        { Encoding::UTF16LE, "住宿", std::string("\x4F\x4F\xBF\x5B", 4) },
        { Encoding::UTF16BE, "a住", std::string("\x00\x61\x4F\x4F", 4) },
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

// A plain text file says nothing of its encoding, so the reader decides it from the bytes: a byte
// order mark first, then UTF-8 when the bytes are valid in it (a file read in part may end inside a
// character), then GB18030, then Latin-1, which reads any bytes. The text read leaves the mark and a
// character cut off at the end out.
TEST(TextEncoding, PlainTextFilesAreReadInTheEncodingTheirBytesShow)
{
    struct Case {
        const char* what;
        std::string bytes;
        Encoding encoding;
        std::string text;
    } cases[] = {
        { "ASCII", "Check-in 14:00", Encoding::UTF8, "Check-in 14:00" },
        { "nothing", "", Encoding::UTF8, "" },
        { "UTF-8", "住宿须知：第四条", Encoding::UTF8, "住宿须知：第四条" },
        { "UTF-8 with a byte order mark", "\xEF\xBB\xBF住宿须知", Encoding::UTF8, "住宿须知" },
        { "UTF-8 cut inside its last character", std::string("住宿须知").substr(0, 10), Encoding::UTF8, "住宿须" },
        { "UTF-16 little endian with a mark", std::string("\xFF\xFE\x4F\x4F\xBF\x5B", 6), Encoding::UTF16LE, "住宿" },
        { "UTF-16 big endian with a mark, cut inside a pair", std::string("\xFE\xFF\x4F\x4F\xD8\x3D\xDE", 7), Encoding::UTF16BE, "住" },
        { "GB18030", "\xD7\xA1\xCB\xDE\xD0\xEB\xD6\xAA", Encoding::GB18030, "住宿须知" },
        // C4 E3 could begin a UTF-8 character only if E3 were a continuation byte.
        { "GB18030 ending in a character whose first byte leads UTF-8", "Room \xC4\xE3", Encoding::GB18030, "Room 你" },
        { "GB18030 cut inside its last character", "\xB5\xDA\xCB\xC4\xCC", Encoding::GB18030, "第四" },
        { "neither", "caf\xE9 \xFF", Encoding::ISOLatin1, "café ÿ" },
    };
    for (const Case& test : cases) {
        Encoding encoding = TextEncoding::plainTextEncoding(test.bytes);
        EXPECT_EQ(TextEncoding::name(encoding), std::string(TextEncoding::name(test.encoding))) << test.what;
        EXPECT_EQ(TextEncoding::decodePlainText(test.bytes), test.text) << test.what;
    }
}

// A text that names its encoding (a server's answer, by the charset of its Content-Type) is read in
// that encoding only when its bytes are valid in it and carry no byte order mark; a label that the
// bytes contradict, or that names no encoding this side reads, leaves the bytes to decide as for a
// plain text file. Latin-1, valid for any bytes, gives way to UTF-8 that holds characters of
// several bytes.
TEST(TextEncoding, ALabelledTextIsReadInItsLabelOnlyWhereItsBytesAgree)
{
    const std::string national = "\xD7\xA1\xCB\xDE\xD0\xEB\xD6\xAA"; // 住宿须知 in GB18030
    struct Case {
        const char* what;
        const char* label;
        std::string bytes;
        Encoding encoding;
    } cases[] = {
        { "UTF-8 labelled UTF-8", "utf-8", "住宿须知", Encoding::UTF8 },
        { "GB18030 labelled UTF-8", "utf-8", national, Encoding::GB18030 },
        { "GB18030 labelled GBK, in capitals", "GBK", national, Encoding::GB18030 },
        { "GB18030 labelled with no charset", "", national, Encoding::GB18030 },
        { "GB18030 labelled with a charset this side does not read", "big5", national, Encoding::GB18030 },
        { "UTF-8 with a byte order mark labelled UTF-8", "UTF-8", "\xEF\xBB\xBF住宿须知", Encoding::UTF8 },
        { "UTF-16 with a byte order mark labelled UTF-8", "utf-8", std::string("\xFF\xFE\x4F\x4F\xBF\x5B", 6), Encoding::UTF16LE },
        { "UTF-16 with a byte order mark labelled GB18030", "gb18030", std::string("\xFF\xFE\x4F\x4F\xBF\x5B", 6), Encoding::UTF16LE },
        // The label wins where the bytes read in it, even where they would read in another too.
        { "UTF-8 labelled GB18030, whose bytes also read in GB18030", "gb18030", "\xE4\xBD\xA0\xE5\xA5\xBD", Encoding::GB18030 },
        { "Latin-1 labelled Latin-1", "ISO-8859-1", "caf\xE9", Encoding::ISOLatin1 },
        { "Latin-1 labelled UTF-8", "utf-8", "caf\xE9 \xFF", Encoding::ISOLatin1 },
        { "Shift_JIS labelled Shift_JIS", "Shift_JIS", "\x93\xFA\x96\x7B", Encoding::ShiftJIS },
        // A byte order mark outranks any label, even one whose encoding the bytes are valid in.
        { "UTF-8 with a byte order mark labelled Latin-1", "ISO-8859-1", "\xEF\xBB\xBF住宿须知", Encoding::UTF8 },
        { "UTF-8 with a byte order mark labelled GB18030, whose bytes also read in GB18030", "gb18030", "\xEF\xBB\xBF你好吗", Encoding::UTF8 },
        { "UTF-16 with a byte order mark labelled Latin-1", "latin1", std::string("\xFF\xFE\x4F\x4F\xBF\x5B", 6), Encoding::UTF16LE },
        { "UTF-16 big endian with a byte order mark labelled Shift_JIS", "Shift_JIS", std::string("\xFE\xFF\x4F\x4F", 4), Encoding::UTF16BE },
        // Any bytes read in Latin-1, the servers' default label: UTF-8 of several bytes a character is
        // UTF-8, while ASCII, and bytes that are not UTF-8, keep the label.
        { "Chinese UTF-8 labelled Latin-1", "ISO-8859-1", "住宿须知", Encoding::UTF8 },
        { "accented UTF-8 labelled Latin-1", "latin1", "caf\xC3\xA9", Encoding::UTF8 },
        { "ASCII labelled Latin-1", "ISO-8859-1", "cafe", Encoding::ISOLatin1 },
        { "GB18030 labelled Latin-1", "ISO-8859-1", national, Encoding::ISOLatin1 },
        { "UTF-8 cut inside its last character labelled Latin-1", "ISO-8859-1", std::string("住宿须知").substr(0, 10), Encoding::ISOLatin1 },
    };
    for (const Case& test : cases) {
        Encoding encoding = TextEncoding::labelledTextEncoding(test.bytes, test.label);
        EXPECT_EQ(TextEncoding::name(encoding), std::string(TextEncoding::name(test.encoding))) << test.what;
    }
}
