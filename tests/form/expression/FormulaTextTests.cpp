#include "form/expression/FormulaText.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

std::string printedWithPrintf(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.16g", value);
    return buffer;
}

// Every number that reads back from this text prints with it (FormulaText::plainNumber), and stored
// results and formula caches compare it: it must stay exactly printf's "%.16g", exponent forms and
// rounding at the 16th digit included.
TEST(FormulaTextNumber, PrintsSixteenSignificantDigitsAsPrintfDoes)
{
    const double values[] = { 0, -0.0, 1, -1, 7.0 / 2, 0.1 + 0.2, 1.0 / 3, -2.0 / 3, 123456789012345678.0, 1e15, 1e16, 1e17, 9999999999999999.0,
        1e-4, 1e-5, 0.000123456789, 1.5e300, -2.5e-300, std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
        std::numeric_limits<double>::denorm_min(), 2.675, 1234.5678, 100, 42, -42, 999999999999999.0, -999999999999999.0, 1e15, -1e15, 4503599627370497.0, 1e21, std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity() };
    for (double value : values)
        EXPECT_EQ(FormulaText::formatNumber(value), printedWithPrintf(value)) << value;
    EXPECT_EQ(FormulaText::formatNumber(0.1 + 0.2), "0.3");
    EXPECT_EQ(FormulaText::formatNumber(1e17), "1e+17");
    EXPECT_EQ(FormulaText::formatNumber(std::nan("")), printedWithPrintf(std::nan("")));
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
