#include "platform/base/DecimalText.h"
#include "platform/base/Value.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>

namespace {

double readByFromChars(const std::string& text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Wherever the short reader answers, it gives the very double std::from_chars gives: the digits of
// many random decimals of up to 15 digits with the point anywhere, and the edges by hand.
TEST(DecimalText, ReadsPlainDecimalsAsFromCharsDoes)
{
    std::mt19937_64 random(20261214);
    std::uniform_int_distribution<int> length(1, 15);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int round = 0; round < 200000; ++round) {
        std::string text;
        int count = length(random);
        for (int i = 0; i < count; ++i)
            text.push_back(static_cast<char>('0' + digit(random)));
        if (count > 1)
            text.insert(text.begin() + 1 + static_cast<long>(random() % static_cast<unsigned>(count - 1)), '.');
        std::optional<double> read = qx::shortDecimal(text);
        ASSERT_TRUE(read) << text;
        ASSERT_TRUE(sameBits(*read, readByFromChars(text))) << text;
    }
    for (const char* text : { "0", "0.1", "0.2", "0.3", "12.00", "999999999999999", "99999999999999.9", "0.00000000000001", "1.005", "900719925.474099",
             "0000000000000.1", "123456789012345" }) {
        std::optional<double> read = qx::shortDecimal(text);
        ASSERT_TRUE(read) << text;
        EXPECT_TRUE(sameBits(*read, readByFromChars(text))) << text;
    }
}

// Anything but a plain decimal of at most 15 digits is left to the general reader.
TEST(DecimalText, LeavesOtherTextsToTheGeneralReader)
{
    for (const char* text : { "", ".", ".5", "5.", "-5", "+5", "1e5", "1.2.3", "12a", " 12", "1234567890123456", "0.000000000000001", "１２", "1,5" })
        EXPECT_FALSE(qx::shortDecimal(text)) << text;
    // The readers that use it read those texts as before.
    EXPECT_EQ(qx::Value("12.5abc").doubleValue(), 12.5);
    EXPECT_EQ(qx::Value(" -1e3").doubleValue(), -1000);
    EXPECT_EQ(qx::Value("1234567890123456789").doubleValue(), 1234567890123456789.0);
    EXPECT_EQ(qx::Value("-0.5").doubleValue(), -0.5);
}

} // namespace
