#include "FormulaTestSupport.h"

#include "form/expression/FormulaEngine.h"
#include "platform/base/Date.h"

#include <gtest/gtest.h>

namespace {

class FunctionOutcome : public testing::TestWithParam<FormulaCase> { };

TEST_P(FunctionOutcome, GivesExpectedTextOrError)
{
    EXPECT_EQ(outcomeOf(GetParam().formula), GetParam().expected);
}

// The documented calls of the built-in functions.
INSTANTIATE_TEST_SUITE_P(Documented, FunctionOutcome,
    testing::Values(
        FormulaCase { "DateDiff(dd,2015-01-31,2015-03-01)", "29" },
        FormulaCase { "DateDiff(mm,2015-01-31,2015-02-01)", "1" },
        FormulaCase { "DateDiff(yy,2015-12-31,2016-01-01)", "1" },
        FormulaCase { "DateDiff(dd,2015-03-01,2015-01-31)", "-29" },
        FormulaCase { "DateDiff(xx,2015-01-01,2015-02-01)", "error: 函数[DateDiff(差值类型, 较早日期, 较晚日期)]输入的参数xx,2015-01-01,2015-02-01不合法" },
        FormulaCase { "DateDiff(dd,2015-01-01)", "error: 函数[DateDiff(差值类型, 较早日期, 较晚日期)]输入的参数dd,2015-01-01不合法" },
        FormulaCase { "DateDiff(dd,abc,2015-01-01)", "error: 函数[DateDiff(差值类型, 较早日期, 较晚日期)]输入的参数dd,abc,2015-01-01不合法" },
        FormulaCase { "GetYear(2015-08-09 10@col@20@col@30)", "2015" },
        FormulaCase { "GetQuarter(2015-08-09)", "3" },
        FormulaCase { "GetLocaleQuarter(2015-08-09)", "第三季度" },
        FormulaCase { "GetMonth(2015-08-09)", "8" },
        FormulaCase { "GetLocalMonth(2015-08-09)", "八月份" },
        FormulaCase { "GetDay(2015-08-28)", "28" },
        FormulaCase { "GetLocalDay(2015-08-28)", "廿八日" },
        FormulaCase { "GetDayOfWeek(2015-08-09)", "7" },
        FormulaCase { "GetLocaleDayOfWeek(2015-08-09)", "星期天" },
        FormulaCase { "GetLocaleWeek(2015-01-14)", "第三周" },
        FormulaCase { "GetLocaleWeek(2015-06-03)", "第二十三周" },
        FormulaCase { "GetLocalMoney(234.5)", "贰佰叁拾肆元伍角" },
        FormulaCase { "GetLocalMoney(0)", "零元整" },
        FormulaCase { "GetLocalMoney(-0.5)", "欠伍角" },
        FormulaCase { "GetLocalMoney(1234567890123)", "壹万贰仟叁佰肆拾伍亿陆仟柒佰捌拾玖万零壹佰贰拾叁元整" },
        FormulaCase { "GetRoundValue(2.5)", "3" },
        FormulaCase { "GetCeilValue(2.1)", "3" },
        FormulaCase { "GetRoundValue(1+1.4)", "2" },
        FormulaCase { "GetYear(abc)", "error: 函数[GetYear(日期)]输入的参数abc不合法" }));

// Each unit of DateDiff counts the boundaries crossed, not the time elapsed; weeks begin on Sunday.
INSTANTIATE_TEST_SUITE_P(DateDiffUnits, FunctionOutcome,
    testing::Values(
        FormulaCase { "DateDiff(dd,2015-01-01 23@col@59@col@00,2015-01-02 00@col@01@col@00)", "1" },
        FormulaCase { "DateDiff(hh,2015-01-01 23@col@59@col@00,2015-01-02 00@col@01@col@00)", "1" },
        FormulaCase { "DateDiff(mi,2015-01-01 23@col@59@col@00,2015-01-02 00@col@01@col@00)", "2" },
        FormulaCase { "DateDiff(ss,2015-01-01 23@col@59@col@00,2015-01-02 00@col@01@col@00)", "120" },
        FormulaCase { "DateDiff(ww,2015-08-08,2015-08-09)", "1" },
        FormulaCase { "DateDiff(ww,2015-08-09,2015-08-15)", "0" },
        FormulaCase { "DateDiff(ww,2015-01-01,2016-01-01)", "52" },
        FormulaCase { "DateDiff(qq,2015-03-31,2015-04-01)", "1" },
        FormulaCase { "DateDiff(qq,2014-12-31,2015-12-31)", "4" },
        FormulaCase { "DateDiff(mm,2014-12-31,2015-01-01)", "1" },
        FormulaCase { "DateDiff(yy,2015-01-01,2016-12-31)", "1" },
        FormulaCase { "DateDiff(dd,2016-02-28,2016-03-01)", "2" },
        FormulaCase { "DateDiff(dd,\"2015-01-01\",\"2015-01-11\")", "10" },
        FormulaCase { "DateDiff(dd,2015-01-01,2015-01-31)+GetDay(2015-08-28)", "58" },
        FormulaCase { "DateDiff(dd,2015-01-01,2015-01-02,2015-01-03)", "error: 函数[DateDiff(差值类型, 较早日期, 较晚日期)]输入的参数dd,2015-01-01,2015-01-02,2015-01-03不合法" },
        FormulaCase { "DateDiff(dd,\"2015-02-30\",2015-03-01)", "error: 函数[DateDiff(差值类型, 较早日期, 较晚日期)]输入的参数dd,\"2015-02-30\",2015-03-01不合法" }));

INSTANTIATE_TEST_SUITE_P(DateParts, FunctionOutcome,
    testing::Values(
        FormulaCase { "GetMonth(\"2015-08-09\")", "8" },
        FormulaCase { "GetYear(\"2015-08-09 23@col@59@col@59\")+1", "2016" },
        FormulaCase { "GetQuarter(2015-01-01)", "1" },
        FormulaCase { "GetQuarter(2015-12-31)", "4" },
        FormulaCase { "GetLocaleQuarter(2015-12-31)", "第四季度" },
        FormulaCase { "GetLocalMonth(2015-12-01)", "十二月份" },
        FormulaCase { "GetLocalDay(2015-08-01)", "一日" },
        FormulaCase { "GetLocalDay(2015-08-20)", "廿日" },
        FormulaCase { "GetLocalDay(2015-08-31)", "卅一日" },
        FormulaCase { "GetDayOfWeek(2015-08-10)", "1" },
        FormulaCase { "GetDayOfWeek(2015-08-15)", "6" },
        FormulaCase { "GetLocaleDayOfWeek(2015-08-10)", "星期一" },
        FormulaCase { "GetLocaleDayOfWeek(2015-08-15)", "星期六" },
        FormulaCase { "GetWeek(2015-01-01)", "1" },
        FormulaCase { "GetWeek(2015-01-04)", "2" },
        FormulaCase { "GetWeek(2015-06-03)", "23" },
        FormulaCase { "GetLocalMonth(2015-08-09)+GetLocalDay(2015-08-09)", "八月份九日" },
        FormulaCase { "GetYear(2015-02-30)", "error: 函数[GetYear(日期)]输入的参数2015-02-30不合法" }));

// Round weeks have no units digit in the week-digit table; they read 第一十周, 第二十周, and so on.
INSTANTIATE_TEST_SUITE_P(WeekNames, FunctionOutcome,
    testing::Values(
        FormulaCase { "GetLocaleWeek(2015-01-01)", "第一周" },
        FormulaCase { "GetLocaleWeek(2015-03-03)", "第一十周" },
        FormulaCase { "GetLocaleWeek(2015-03-10)", "第一十一周" },
        FormulaCase { "GetLocaleWeek(2015-05-12)", "第二十周" },
        FormulaCase { "GetLocaleWeek(2015-07-21)", "第三十周" },
        FormulaCase { "GetLocaleWeek(2015-09-29)", "第四十周" },
        FormulaCase { "GetLocaleWeek(2015-12-08)", "第五十周" }));

// Each date function names itself in its message and shows the argument without quotes, with
// "@col@" read as ":".
INSTANTIATE_TEST_SUITE_P(DateErrors, FunctionOutcome,
    testing::Values(
        FormulaCase { "GetYear(\"x@col@y\")", "error: 函数[GetYear(日期)]输入的参数x:y不合法" },
        FormulaCase { "GetQuarter(abc)", "error: 函数[GetQuarter(日期)]输入的参数abc不合法" },
        FormulaCase { "GetLocaleQuarter(abc)", "error: 函数[GetLocaleQuarter(日期)]输入的参数abc不合法" },
        FormulaCase { "GetMonth(abc)", "error: 函数[GetMonth(日期)]输入的参数abc不合法" },
        FormulaCase { "GetLocalMonth(abc)", "error: 函数[GetLocalMonth(日期)]输入的参数abc不合法" },
        FormulaCase { "GetDay(abc)", "error: 函数[GetDay(日期)]输入的参数abc不合法" },
        FormulaCase { "GetLocalDay(abc)", "error: 函数[GetLocalDay(日期)]输入的参数abc不合法" },
        FormulaCase { "GetWeek(abc)", "error: 函数[GetWeek(日期)]输入的参数abc不合法" },
        FormulaCase { "GetLocaleWeek(abc)", "error: 函数[GetLocaleWeek(日期)]输入的参数abc不合法" },
        FormulaCase { "GetDayOfWeek(abc)", "error: 函数[DayOfWeek(日期)]输入的参数abc不合法" },
        FormulaCase { "GetLocaleDayOfWeek(abc)", "error: 函数[LocaleDayOfWeek(日期)]输入的参数abc不合法" }));

// Money in words. Amounts such as 4.56 used to lose a 分 to a floating-point product that fell
// just below a whole number, and 1234567.89 to a double that holds it as 1234567.8899999999; the
// amount is now taken apart in the decimal digits that the double holds. An amount owed of less
// than a 分 (-0.001, -0.005) used to read 欠零元整.
INSTANTIATE_TEST_SUITE_P(Money, FunctionOutcome,
    testing::Values(
        FormulaCase { "GetLocalMoney(1.5)", "壹元伍角" },
        FormulaCase { "GetLocalMoney(100)", "壹佰元整" },
        FormulaCase { "GetLocalMoney(1001.01)", "壹仟零壹元壹分" },
        FormulaCase { "GetLocalMoney(100000000)", "壹亿元整" },
        FormulaCase { "GetLocalMoney(-5)", "欠伍元整" },
        FormulaCase { "GetLocalMoney(10000)", "壹万元整" },
        FormulaCase { "GetLocalMoney(100010)", "壹拾万零壹拾元整" },
        FormulaCase { "GetLocalMoney(1000000.05)", "壹佰万元伍分" },
        FormulaCase { "GetLocalMoney(0.05)", "伍分" },
        FormulaCase { "GetLocalMoney(0.56)", "伍角陆分" },
        FormulaCase { "GetLocalMoney(4.56)", "肆元伍角陆分" },
        FormulaCase { "GetLocalMoney(26.56)", "贰拾陆元伍角陆分" },
        FormulaCase { "GetLocalMoney(0.47)", "肆角柒分" },
        FormulaCase { "GetLocalMoney(1.13)", "壹元壹角叁分" },
        FormulaCase { "GetLocalMoney(2/3)", "陆角陆分" },
        FormulaCase { "GetLocalMoney(1.999)", "壹元玖角玖分" },
        FormulaCase { "GetLocalMoney(1234567.89)", "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分" },
        FormulaCase { "GetLocalMoney(123456789012.34)", "壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰元叁角肆分" },
        FormulaCase { "GetLocalMoney(4.5+0.06)", "肆元伍角陆分" },
        FormulaCase { "GetLocalMoney(\"abc\")", "零元整" },
        // Less than a 分 owed is nothing to say: the words are those of zero, without 欠.
        FormulaCase { "GetLocalMoney(-0.001)", "零元整" },
        FormulaCase { "GetLocalMoney(-0.005)", "零元整" },
        FormulaCase { "GetLocalMoney(\"-0.009\")", "零元整" },
        FormulaCase { "GetLocalMoney(-0.01)", "欠壹分" },
        FormulaCase { "GetLocalMoney(\"12.5\")", "壹拾贰元伍角" },
        FormulaCase { "GetLocalMoney(GetRoundValue(1.5))", "贰元整" },
        FormulaCase { "1>0?GetLocalMoney(5):0", "伍元整" },
        FormulaCase { "GetLocalMoney(1+)", "error: 表达式\"{1+}\"在位置({2})上缺少操作数!" }));

// Amounts from 10^8 to 10^16. The 亿 group spans nine places, the upper four read in 万: its 万
// stays when the 万 place itself is zero, and a zero between the 万 and the 亿 reads once.
INSTANTIATE_TEST_SUITE_P(MoneyOfTheHundredMillions, FunctionOutcome,
    testing::Values(
        FormulaCase { "GetLocalMoney(1000000000)", "壹拾亿元整" },
        FormulaCase { "GetLocalMoney(100000001)", "壹亿零壹元整" },
        FormulaCase { "GetLocalMoney(300000000.5)", "叁亿元伍角" },
        FormulaCase { "GetLocalMoney(1000000000000)", "壹万亿元整" },
        FormulaCase { "GetLocalMoney(1000500000000)", "壹万零伍亿元整" },
        FormulaCase { "GetLocalMoney(10000000000000)", "壹拾万亿元整" },
        FormulaCase { "GetLocalMoney(0-10000000000000)", "欠壹拾万亿元整" },
        FormulaCase { "GetLocalMoney(10000000000001)", "壹拾万亿零壹元整" },
        FormulaCase { "GetLocalMoney(10000000000000.05)", "壹拾万亿元伍分" },
        FormulaCase { "GetLocalMoney(20000500000000)", "贰拾万零伍亿元整" },
        FormulaCase { "GetLocalMoney(100000100000000)", "壹佰万零壹亿元整" },
        FormulaCase { "GetLocalMoney(500000000000000)", "伍佰万亿元整" },
        FormulaCase { "GetLocalMoney(1000000000000000)", "壹仟万亿元整" },
        FormulaCase { "GetLocalMoney(1100000000000000)", "壹仟壹佰万亿元整" },
        FormulaCase { "GetLocalMoney(1234567890123456)", "壹仟贰佰叁拾肆万伍仟陆佰柒拾捌亿玖仟零壹拾贰万叁仟肆佰伍拾陆元整" },
        FormulaCase { "GetLocalMoney(10000000000000000)", "壹亿亿元整" },
        FormulaCase { "GetLocalMoney(10000000100000000)", "壹亿零壹亿元整" },
        FormulaCase { "GetLocalMoney(10001000000000000)", "壹亿零壹万亿元整" },
        FormulaCase { "GetLocalMoney(11000000000000000)", "壹亿壹仟万亿元整" }));

// Amounts of more digits than a double holds. An amount written as digits, as a number or as a
// field's text, is said from its own digits; a computed amount whose digits a rounding of its size
// may have changed is refused as out of range, as 10^17 is. They used to be said as the amount
// that the nearest double, or the result's 16 digits, made of them: 99999999999999990 as
// …984, 9007199254740993 as …992, 123456789012345.64 as …伍角玖分.
INSTANTIATE_TEST_SUITE_P(MoneyOfMoreDigitsThanADoubleHolds, FunctionOutcome,
    testing::Values(
        FormulaCase { "GetLocalMoney(99999999999999990)", "玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾元整" },
        FormulaCase { "GetLocalMoney(-99999999999999990)", "欠玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾元整" },
        FormulaCase { "GetLocalMoney(9007199254740993)", "玖仟零柒万壹仟玖佰玖拾贰亿伍仟肆佰柒拾肆万零玖佰玖拾叁元整" },
        FormulaCase { "GetLocalMoney(123456789012345.64)", "壹佰贰拾叁万肆仟伍佰陆拾柒亿捌仟玖佰零壹万贰仟叁佰肆拾伍元陆角肆分" },
        FormulaCase { "GetLocalMoney(123456789012345.67)", "壹佰贰拾叁万肆仟伍佰陆拾柒亿捌仟玖佰零壹万贰仟叁佰肆拾伍元陆角柒分" },
        FormulaCase { "GetLocalMoney(\"123456789012345.67\")", "壹佰贰拾叁万肆仟伍佰陆拾柒亿捌仟玖佰零壹万贰仟叁佰肆拾伍元陆角柒分" },
        FormulaCase { "GetLocalMoney(\" 9007199254740993元\")", "玖仟零柒万壹仟玖佰玖拾贰亿伍仟肆佰柒拾肆万零玖佰玖拾叁元整" },
        FormulaCase { "GetLocalMoney(0.019999999999999999)", "壹分" },
        FormulaCase { "GetLocalMoney(99999999999999990*1)", "error: 函数[GetLocalMoney(金额)]输入的参数99999999999999990*1超出数值范围" },
        FormulaCase { "GetLocalMoney(9007199254740993+0)", "error: 函数[GetLocalMoney(金额)]输入的参数9007199254740993+0超出数值范围" },
        FormulaCase { "GetLocalMoney(9007199254740993-9007199254740992)", "error: 函数[GetLocalMoney(金额)]输入的参数9007199254740993-9007199254740992超出数值范围" },
        FormulaCase { "GetLocalMoney(10000000000000000+1)", "error: 函数[GetLocalMoney(金额)]输入的参数10000000000000000+1超出数值范围" },
        FormulaCase { "GetLocalMoney(123456789012345.64+0.01)", "error: 函数[GetLocalMoney(金额)]输入的参数123456789012345.64+0.01超出数值范围" },
        FormulaCase { "GetLocalMoney(\"9007199254740993\"*1)", "error: 函数[GetLocalMoney(金额)]输入的参数\"9007199254740993\"*1超出数值范围" },
        // A computation that rounds nothing keeps every digit, however large its amount.
        FormulaCase { "GetLocalMoney(10000000000000000*2)", "贰亿亿元整" },
        FormulaCase { "GetLocalMoney(9007199254740992+2)", "玖仟零柒万壹仟玖佰玖拾贰亿伍仟肆佰柒拾肆万零玖佰玖拾肆元整" },
        FormulaCase { "GetLocalMoney(12345678901234.5*2)", "贰拾肆万陆仟玖佰壹拾叁亿伍仟柒佰捌拾万贰仟肆佰陆拾玖元整" }));

// However the amount reaches the words, they name every digit of the amount meant or the call is
// refused. The calls inside the argument are worked out under the money function's watch, so a
// rounding inside GetRoundValue counts as one in the argument's own computation (they used to be
// worked out first, and 9007199254740993 rounded to …992 was said as …992); a text's exponent moves
// the point over its own digits rather than through a double (9007199254740993e0 was said as …992).
INSTANTIATE_TEST_SUITE_P(MoneyHoweverTheAmountArrives, FunctionOutcome,
    testing::Values(
        FormulaCase { "GetLocalMoney(GetRoundValue(9007199254740993))", "error: 函数[GetLocalMoney(金额)]输入的参数GetRoundValue(9007199254740993)超出数值范围" },
        FormulaCase { "GetLocalMoney(GetCeilValue(9007199254740992.5))", "error: 函数[GetLocalMoney(金额)]输入的参数GetCeilValue(9007199254740992.5)超出数值范围" },
        FormulaCase { "GetLocalMoney(GetRoundValue(99999999999999990))", "error: 函数[GetLocalMoney(金额)]输入的参数GetRoundValue(99999999999999990)超出数值范围" },
        FormulaCase { "GetLocalMoney(GetRoundValue(\"9007199254740993\"))", "error: 函数[GetLocalMoney(金额)]输入的参数GetRoundValue(\"9007199254740993\")超出数值范围" },
        FormulaCase { "GetLocalMoney(1+GetRoundValue(GetCeilValue(9007199254740993)))",
            "error: 函数[GetLocalMoney(金额)]输入的参数1+GetRoundValue(GetCeilValue(90071992547…(47 字节)超出数值范围" },
        FormulaCase { "GetLocalMoney(\"9007199254740993e0\")", "玖仟零柒万壹仟玖佰玖拾贰亿伍仟肆佰柒拾肆万零玖佰玖拾叁元整" },
        FormulaCase { "GetLocalMoney(\"1.2345678901234567e16\")", "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖亿零壹佰贰拾叁万肆仟伍佰陆拾柒元整" },
        FormulaCase { "GetLocalMoney(\"90071992547409.93E+2\"+\"\")", "玖仟零柒万壹仟玖佰玖拾贰亿伍仟肆佰柒拾肆万零玖佰玖拾叁元整" },
        FormulaCase { "GetLocalMoney(\" -1.5e1元\")", "欠壹拾伍元整" },
        FormulaCase { "GetLocalMoney(\"125e-2\")", "壹元贰角伍分" },
        FormulaCase { "GetLocalMoney(\"5e-99999999999\")", "零元整" },
        FormulaCase { "GetLocalMoney(\"1e17\")", "error: 函数[GetLocalMoney(金额)]输入的参数\"1e17\"超出数值范围" },
        FormulaCase { "GetLocalMoney(\"1e999999999999\")", "error: 函数[GetLocalMoney(金额)]输入的参数\"1e999999999999\"超出数值范围" },
        // Calls that round nothing of the amount's size keep their words.
        FormulaCase { "GetLocalMoney(GetRoundValue(1234567.891))", "壹佰贰拾叁万肆仟伍佰陆拾捌元整" },
        FormulaCase { "GetLocalMoney(GetRoundValue(9007199254740992))", "玖仟零柒万壹仟玖佰玖拾贰亿伍仟肆佰柒拾肆万零玖佰玖拾贰元整" },
        FormulaCase { "GetLocalMoney(GetCeilValue(12345678901234.5))", "壹拾贰万叁仟肆佰伍拾陆亿柒仟捌佰玖拾万壹仟贰佰叁拾伍元整" },
        FormulaCase { "GetLocalMoney(GetYear(2015-08-09)*100+GetRoundValue(0.6))", "贰拾万壹仟伍佰零壹元整" },
        FormulaCase { "GetLocalMoney(GetLocalMoney(5))", "零元整" },
        // Parentheses that no call accounts for are still refused, with the argument as far as it was worked out.
        FormulaCase { "GetLocalMoney(GetRoundValue(1.5)*(2))", "error: 函数[GetLocalMoney(金额)]输入的参数2*(2)不合法" }));

INSTANTIATE_TEST_SUITE_P(Rounding, FunctionOutcome,
    testing::Values(
        FormulaCase { "GetRoundValue(-2.5)", "-3" },
        FormulaCase { "GetRoundValue(2.4)", "2" },
        FormulaCase { "GetRoundValue(7/2)", "4" },
        FormulaCase { "GetRoundValue(\"abc\")", "0" },
        FormulaCase { "GetCeilValue(-2.9)", "-2" },
        FormulaCase { "GetCeilValue(3)", "3" },
        FormulaCase { "GetCeilValue(-0.5)", "0" },
        FormulaCase { "GetRoundValue(2.5)*2", "6" }));

INSTANTIATE_TEST_SUITE_P(TextTests, FunctionOutcome,
    testing::Values(
        FormulaCase { "\"abc\".contains(\"d\")", "0" },
        FormulaCase { "\"abc\".contains\"b\"", "1" },
        FormulaCase { "\"abc\".unContains(\"b\")", "0" },
        FormulaCase { "\"abc\".unContains(\"d\")", "1" },
        FormulaCase { "\"Abc\".contains(\"a\")", "0" },
        FormulaCase { "\"abc\".contains(\"\")", "0" },
        FormulaCase { "\"a@col@b\".contains(\"@col@\")", "1" },
        FormulaCase { "\"abc\".contains(\"b\")&&\"abc\".unContains(\"z\")", "1" },
        FormulaCase { "\"abc\".contains(\"b\")+\"abc\".contains(\"c\")", "2" }));

TEST(FormulaFunctions, TextTestsReadTheWholeCall)
{
    EXPECT_TRUE(FormulaEngine::checkStringContains("\"abc\".contains(\"bc\")"));
    EXPECT_FALSE(FormulaEngine::checkStringContains("\"abc\".contains(\"\")"));
    // A call whose separator is not a point has no second part and contains nothing.
    EXPECT_FALSE(FormulaEngine::checkStringContains("\"abc\"xcontains(\"b\")"));
    EXPECT_FALSE(FormulaEngine::checkStringUnContains("\"abc\".unContains\"a\""));
    EXPECT_TRUE(FormulaEngine::checkStringUnContains("\"abc\".unContains(\"x\")"));
}

} // namespace

namespace {

// Hours, minutes and seconds count the time that elapsed, also across a daylight-saving change;
// days still count midnights.
TEST(DateDiffAcrossDaylightSaving, CountsElapsedClockUnits)
{
    std::string previous = qx::Date::deviceTimeZone();
    qx::Date::setDeviceTimeZone("America/New_York");
    struct Case {
        const char* formula;
        const char* expected;
    } cases[] = {
        { "DateDiff(hh,2015-03-08 00@col@30@col@00,2015-03-08 03@col@30@col@00)", "2" },
        { "DateDiff(mi,2015-03-08 00@col@30@col@00,2015-03-08 03@col@30@col@00)", "120" },
        { "DateDiff(ss,2015-03-08 00@col@30@col@00,2015-03-08 03@col@30@col@00)", "7200" },
        { "DateDiff(hh,2015-11-01 00@col@30@col@00,2015-11-01 03@col@30@col@00)", "4" },
        { "DateDiff(hh,2015-03-08 03@col@30@col@00,2015-03-08 00@col@30@col@00)", "-2" },
        { "DateDiff(dd,2015-03-07 23@col@30@col@00,2015-03-08 03@col@30@col@00)", "1" },
        { "DateDiff(hh,2015-01-01 23@col@59@col@00,2015-01-02 00@col@01@col@00)", "1" },
    };
    for (auto& c : cases)
        EXPECT_EQ(outcomeOf(c.formula), c.expected) << c.formula;
    qx::Date::setDeviceTimeZone(previous);
}

// A date without a time stands for the first instant of its day in the device's zone: midnight, or,
// where the zone skips midnight for daylight saving, the instant the clock jumps to. Zones with
// half-hour offsets read their midnights at the right instant too.
TEST(DateOnlyValues, StandForTheFirstInstantOfTheirDay)
{
    std::string previous = qx::Date::deviceTimeZone();
    struct Case {
        const char* zone;
        const char* formula;
        const char* expected;
    } cases[] = {
        // Skipped midnights: 00:00 to 01:00 at the change.
        { "America/Santiago", "DateDiff(mi,2020-09-05 23@col@00@col@00,2020-09-06)", "60" },
        { "America/Santiago", "\"2020-09-06\"==\"2020-09-06 01@col@00@col@00\"", "1" },
        { "America/Santiago", "DateDiff(dd,2020-09-05,2020-09-06)", "1" },
        { "America/Santiago", "GetDay(2020-09-06)", "6" },
        { "America/Havana", "DateDiff(mi,2020-03-07 23@col@30@col@00,2020-03-08)", "30" },
        { "America/Havana", "\"2020-03-08\">\"2020-03-07\"", "1" },
        { "Asia/Beirut", "DateDiff(hh,2020-03-28 23@col@00@col@00,2020-03-29)", "1" },
        { "Asia/Beirut", "GetDayOfWeek(2020-03-29)", "7" },
        // A half-hour offset with a skipped midnight.
        { "Asia/Tehran", "DateDiff(mi,2020-03-20 23@col@30@col@00,2020-03-21)", "30" },
        { "Asia/Tehran", "GetMonth(2020-03-21)", "3" },
        // Half-hour offsets whose midnights exist.
        { "Asia/Kolkata", "DateDiff(mi,2020-03-20 23@col@30@col@00,2020-03-21)", "30" },
        { "America/St_Johns", "DateDiff(hh,2020-03-08,2020-03-08 04@col@00@col@00)", "3" },
        { "Australia/Lord_Howe", "DateDiff(mi,2020-10-04,2020-10-04 03@col@00@col@00)", "150" },
        // A day that no calendar has stays no date.
        { "America/Santiago", "GetDay(2020-02-30)", "error: 函数[GetDay(日期)]输入的参数2020-02-30不合法" },
    };
    for (auto& c : cases) {
        qx::Date::setDeviceTimeZone(c.zone);
        EXPECT_EQ(outcomeOf(c.formula), c.expected) << c.zone << " " << c.formula;
    }
    qx::Date::setDeviceTimeZone(previous);
}

} // namespace
