#include "form/expression/FormulaText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// The fewest significant digits of a "%.*g" text that reads back as the number.
int fewestDigitsThatReadBack(double value)
{
    for (int digits = 1; digits < 17; ++digits) {
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), "%.*g", digits, value);
        if (std::strtod(buffer, nullptr) == value)
            return digits;
    }
    return 17;
}

// The digits of a plain decimal text, without its sign, point and leading and trailing zeros.
size_t significantDigits(const std::string& text)
{
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    size_t last = text.find('.') == std::string::npos ? digits.size() - 1 : digits.find_last_not_of('0');
    return last - first + 1;
}

// A number prints in plain digits that read back as it, a whole number with all its digits and any
// other with no more digits than it needs: sixteen digits wrote 0.07 as 0.07000000000000001 and 99.99
// as 99.98999999999999, which a field showed as the result of a formula choosing a rate.
TEST(FormulaTextNumber, PrintsTheFewestPlainDigitsThatReadBackAsTheNumber)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        { 0.07, "0.07" },
        { 99.99, "99.99" },
        { 8.675, "8.675" },
        { -2.675, "-2.675" },
        { 0.1 + 0.2, "0.30000000000000004" },
        { 1.0 / 3, "0.3333333333333333" },
        { 123456789012345.64, "123456789012345.64" },
        { 1e-20, "0.00000000000000000001" },
        { 1e16, "10000000000000000" },
        { 1e17, "100000000000000000" },
        { 4503599627370497.0, "4503599627370497" },
        { 42, "42" },
        { -0.0, "-0" },
        { std::numeric_limits<double>::infinity(), "inf" },
        { -std::numeric_limits<double>::infinity(), "-inf" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormulaText::plainNumber(c.value), c.text) << c.text;

    const double values[] = { 0.07, 99.99, 8.675, 1.1, 2.675, 1234.5678, 0.000123456789, 1.0 / 3, -2.0 / 3, 7.0 / 2, 1e15 + 0.5, 1e-5,
        1.5e-300, std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(), 123456789.987654321, 0.1 * 3, 1.0 / 7 };
    for (double value : values) {
        std::string text = FormulaText::plainNumber(value);
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        EXPECT_EQ(FormulaText::parseDecimal(text), value) << text;
        EXPECT_EQ(significantDigits(text), static_cast<size_t>(fewestDigitsThatReadBack(value))) << text;
    }
}

struct ConversionCase {
    std::string utf8;
    std::u16string utf16;
};

class FormulaTextConversion : public testing::TestWithParam<ConversionCase> { };

TEST_P(FormulaTextConversion, ReadsTheSameTextInBothForms)
{
    EXPECT_EQ(FormulaText::toUTF16(GetParam().utf8), GetParam().utf16);
    EXPECT_EQ(FormulaText::toUTF8(GetParam().utf16), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, FormulaTextConversion,
    testing::Values(ConversionCase { "", u"" }, ConversionCase { "[a]*2+\"x\"\t~", u"[a]*2+\"x\"\t~" },
        ConversionCase { "总计>0:1", u"总计>0:1" }, ConversionCase { "aéb", u"aéb" },
        ConversionCase { "😀1", u"😀1" }));

// A damaged formula is still scanned: a byte that starts no character reads as U+FFFD.
TEST(FormulaTextConversionDamaged, ReadsABadByteAsTheReplacementCharacter)
{
    EXPECT_EQ(FormulaText::toUTF16("1+\xff+2"), u"1+\uFFFD+2");
    EXPECT_EQ(FormulaText::toUTF16("\x80"), u"\uFFFD");
}

} // namespace
