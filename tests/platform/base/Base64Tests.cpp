/*
 * Checks Base64 in both directions against known pairs, then long input and malformed text, for
 * which decode gives no result instead of the part it could read.
 */
#include "platform/base/Base64.h"

#include <gtest/gtest.h>

using qx::Base64;

TEST(Base64, EncodesAndDecodesTheStandardVectors)
{
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foobar", "Zm9vYmFy" },
        { std::string("\x00\xFF\xFE\x3E\x3F", 5), "AP/+Pj8=" }, // the alphabet's last two characters
    };
    for (const Case& test : cases) {
        EXPECT_EQ(Base64::encode(test.bytes), test.text);
        EXPECT_EQ(Base64::decode(test.text), test.bytes) << test.text;
    }
}

TEST(Base64, LongInputHasNoLineBreaks)
{
    std::string bytes(3000, '\x5A');
    std::string text = Base64::encode(bytes);
    // 3000 bytes are 1000 groups of three, and each group becomes four characters, so there is no
    // padding.
    EXPECT_EQ(text.size(), 4000u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(Base64::decode(text), bytes);
}

TEST(Base64, RejectsTextThatIsNotBase64)
{
    for (const char* text : { "Zg=", "Zm9v!", "Zm9-", "Z", "Zm9vY", "Zg==Zg", "====" })
        EXPECT_FALSE(Base64::decode(text)) << text;
    // Line breaks are skipped, unlike the stray characters above.
    EXPECT_EQ(Base64::decode("Zm9v\r\nYmFy"), "foobar");
}
