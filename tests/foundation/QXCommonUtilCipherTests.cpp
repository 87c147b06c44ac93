/*
 * Checks the text cipher from the inside out: DES blocks with padding, Base64 over the bytes, and
 * UTF-8 text at the end. Fixed answers guard compatibility with text enciphered elsewhere, while
 * round trips cover lengths around the block size. Deciphering reports bad input as an empty
 * optional, so failure stays distinct from an empty text.
 */
#include "foundation/QXCommonUtil.h"

#include <gtest/gtest.h>

namespace {

// Known answers from an independent DES implementation, key "com.chen" (the first 8 bytes of the
// key text).
TEST(QXCommonUtilCipher, MatchesKnownAnswers)
{
    // Eleven bytes are padded to 16, which Base64 writes as 24 characters. The longer key is cut
    // to its first eight bytes.
    EXPECT_EQ(QXCommonUtil::base64StringFromText("hello world", "com.chenglan.qxbpm"), "nojpvIrjLb4dKRLH59I9JQ==");
    EXPECT_EQ(QXCommonUtil::base64StringFromText("{}", "com.chen"), "Nbm1MB5oF78=");
    EXPECT_EQ(QXCommonUtil::textFromBase64String("Nbm1MB5oF78=", "com.chenXYZ"), "{}");
}

TEST(QXCommonUtilCipher, RoundTripsAnyTextAndRejectsOtherKeys)
{
    // The lengths matter: 8 and 1000 are multiples of the block size, so those texts gain a whole
    // block of padding.
    for (std::string text : { std::string("a"), std::string("12345678"), std::string("记住的用户 \"quoted\""), std::string(1000, 'x') }) {
        std::string cipherText = QXCommonUtil::base64StringFromText(text);
        EXPECT_EQ(QXCommonUtil::textFromBase64String(cipherText), text);
        auto other = QXCommonUtil::textFromBase64String(cipherText, "another.app.id");
        // A wrong key may give nothing or garbled text, depending on how the padding happens to
        // decipher, so only inequality is checked.
        EXPECT_NE(other, text);
    }
    EXPECT_EQ(QXCommonUtil::base64StringFromText(""), "");
    EXPECT_EQ(QXCommonUtil::textFromBase64String(""), "");
}

TEST(QXCommonUtilCipher, ShortKeysArePaddedWithZeroBytes)
{
    std::string cipherText = QXCommonUtil::base64StringFromText("text", "ab");
    // The length is passed explicitly because a string made from the bare literal would stop at
    // the first zero byte.
    EXPECT_EQ(QXCommonUtil::textFromBase64String(cipherText, std::string("ab\0\0\0\0\0\0", 8)), "text");
    EXPECT_EQ(QXCommonUtil::textFromBase64String(QXCommonUtil::base64StringFromText("t", ""), ""), "t");
}

TEST(QXCommonUtilCipher, DecipheringRejectsBadLengthAndPadding)
{
    // Seven bytes take one byte of padding and fill exactly one block.
    auto block = QXCommonUtil::DESEncrypt("1234567", "key");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->size(), 8u);
    EXPECT_EQ(QXCommonUtil::DESDecrypt(*block, "key"), "1234567");
    EXPECT_EQ(QXCommonUtil::DESEncrypt("12345678", "key")->size(), 16u);
    EXPECT_FALSE(QXCommonUtil::DESDecrypt("", "key"));
    EXPECT_FALSE(QXCommonUtil::DESDecrypt(block->substr(0, 7), "key"));
    // A first block whose last byte is no valid padding length, and one whose padding bytes differ.
    for (std::string plain : { std::string("ABCDEFG\x09"), std::string("ABCDEF\x02\x03"), std::string("ABCDEFG\x00", 8) }) {
        // Each text is eight bytes, so its padding sits in a second block. Cutting that off makes
        // the crafted block the last one, and its final byte is read as the padding length: 9 is
        // above 8, 0 is below 1, and 3 needs three equal bytes.
        auto blocks = QXCommonUtil::DESEncrypt(plain, "key");
        ASSERT_EQ(blocks->size(), 16u);
        EXPECT_FALSE(QXCommonUtil::DESDecrypt(blocks->substr(0, 8), "key"));
    }
}

TEST(QXCommonUtilCipher, Base64DecodingFiltersAsTheFileNeeds)
{
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    // Blanks, line ends and "=" are skipped wherever they stand, and other characters outside the
    // alphabet reject the text. "aGVsb" fails because its fifth digit carries six bits, too few
    // for a byte.
    const Case cases[] = {
        { "", std::string() },
        { "aGVsbG8=", std::string("hello") },
        { "aGVs\nbG8", std::string("hello") },
        { " a G V s b G 8 = = ", std::string("hello") },
        { "a=GVsbG8", std::string("hello") },
        { "====", std::string() },
        { "aGVsbG8*", std::nullopt },
        { "aGVsb", std::nullopt },
        { "aGVsbG8é", std::nullopt },
        { "aGVs-G8=", std::nullopt },
    };
    for (auto& c : cases)
        EXPECT_EQ(QXCommonUtil::dataWithBase64EncodedString(c.text), c.bytes) << c.text;

    EXPECT_EQ(QXCommonUtil::base64EncodedStringFrom(""), "");
    EXPECT_EQ(QXCommonUtil::base64EncodedStringFrom("h"), "aA==");
    EXPECT_EQ(QXCommonUtil::base64EncodedStringFrom("he"), "aGU=");
    // The 100 bytes become 136 characters, long enough to show that no line breaks are put in.
    EXPECT_EQ(QXCommonUtil::base64EncodedStringFrom(std::string(100, 'z')).find('\n'), std::string::npos);
}

TEST(QXCommonUtilCipher, TextThatIsNotUTF8GivesNone)
{
    // The default key is used so that deciphering succeeds and the UTF-8 check is what fails.
    std::string cipherText = QXCommonUtil::base64EncodedStringFrom(*QXCommonUtil::DESEncrypt("\xff\xfe", QXCommonUtil::applicationIdentifier()));
    EXPECT_FALSE(QXCommonUtil::textFromBase64String(cipherText));
    EXPECT_FALSE(QXCommonUtil::textFromBase64String("not base64!"));
}

} // namespace
