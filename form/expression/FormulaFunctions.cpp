// The built-in functions of the formula language: dates, money in words, rounding and text tests.

#include "form/expression/FormulaEngine.h"

#include "form/expression/FormulaCalendar.h"
#include "form/expression/FormulaNumber.h"
#include "form/expression/FormulaScanner.h"
#include "form/expression/FormulaText.h"
#include "platform/base/Regex.h"
#include "platform/base/TextSplit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr std::array<const char*, 4> quarterNames { "第一季度", "第二季度", "第三季度", "第四季度" };
constexpr std::array<const char*, 12> monthNames { "一月份", "二月份", "三月份", "四月份", "五月份", "六月份", "七月份", "八月份", "九月份",
    "十月份", "十一月份", "十二月份" };
constexpr std::array<const char*, 31> dayNames { "一日", "二日", "三日", "四日", "五日", "六日", "七日", "八日", "九日", "十日", "十一日",
    "十二日", "十三日", "十四日", "十五日", "十六日", "十七日", "十八日", "十九日", "廿日", "廿一日", "廿二日", "廿三日", "廿四日", "廿五日",
    "廿六日", "廿七日", "廿八日", "廿九日", "卅日", "卅一日" };
constexpr std::array<const char*, 9> weekDigits { "一", "二", "三", "四", "五", "六", "七", "八", "九" };
constexpr std::array<const char*, 7> weekdayNames { "星期天", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六" };
constexpr std::array<const char*, 10> moneyDigits { "零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖" };
constexpr std::array<const char*, 3> moneyGroupUnits { "元", "万", "亿" };
constexpr std::array<const char*, 9> moneyPlaceUnits { "", "拾", "佰", "仟", "万", "拾", "佰", "仟", "亿" };
constexpr std::array<int, 3> moneyGroupSizes { 4, 4, 9 };
// The 亿 group ends the amount: an amount of more integer places than the groups hold (10^17 and
// more) has no words.
constexpr size_t moneyDigitLimit = 17;

// Reads the argument of a one-date function; raises the function's message with the cleaned
// argument when it is no date.
FormulaCalendar readDateArgument(std::string_view argument, std::string_view functionName)
{
    std::string cleaned = FormulaText::cleanDateText(argument);
    std::optional<FormulaCalendar> date = FormulaCalendar::read(cleaned);
    if (!date)
        FormulaScanner::releasAssert("函数[" + std::string(functionName) + "(日期)]输入的参数" + cleaned + "不合法");
    return *date;
}

constexpr std::string_view moneyFunction = "GetLocalMoney(金额)";

// The message of a function whose argument gives a number the function cannot take.
std::string outOfRange(std::string_view argument, std::string_view function)
{
    return "函数[" + std::string(function) + "]输入的参数" + FormulaNumber::shownInMessage(argument) + "超出数值范围";
}

// The leading number of the text form of the argument's result, 0 when there is none. A text whose
// number lies beyond the doubles' range raises the function's message with the argument.
double evaluatedNumber(std::string_view argument, std::string_view function)
{
    double number = qx::Value(FormulaEngine::textForm(FormulaEngine::eval(argument))).doubleValue();
    if (!std::isfinite(number))
        FormulaScanner::releasAssert(outOfRange(argument, function));
    return number;
}

bool testContains(std::string_view call, std::string_view separator)
{
    std::string text(call);
    for (char removed : { '(', ')', '"' })
        text = FormulaText::removeAll(text, removed);
    std::vector<std::string> parts = qx::splitText(text, separator);
    if (parts.size() < 2 || parts[1].empty())
        return false;
    return FormulaText::contains(parts[0], parts[1]);
}

// The amount in decimal digits, rounded to the sixteen significant digits a double holds: ten
// decimals for small amounts, fewer for large ones, and never fewer than the two that the 角 and
// the 分 need. So the binary noise of both 4.56 and 1234567.89, which a double holds as
// 1234567.8899999999, is rounded away.
std::string printAmount(double value)
{
    constexpr int heldDigits = 16;
    constexpr int mostDecimals = 10;
    constexpr int leastDecimals = 2;
    // The largest double has 309 integer digits, so this always holds the whole text.
    char buffer[400];
    std::snprintf(buffer, sizeof(buffer), "%.*f", mostDecimals, value);
    int integerDigits = static_cast<int>(std::string_view(buffer).find('.'));
    int decimals = std::clamp(heldDigits - integerDigits, leastDecimals, mostDecimals);
    if (decimals < mostDecimals)
        std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, value);
    return buffer;
}

} // namespace

std::string FormulaEngine::dateDiff(std::string_view argument)
{
    auto invalid = [&] {
        FormulaScanner::releasAssert("函数[DateDiff(差值类型, 较早日期, 较晚日期)]输入的参数" + std::string(argument) + "不合法");
    };
    std::vector<std::string> parts = qx::splitText(FormulaText::cleanDateText(argument), ",");
    if (parts.size() != 3)
        invalid();
    std::optional<FormulaCalendar> earlier = FormulaCalendar::read(parts[1]);
    std::optional<FormulaCalendar> later = FormulaCalendar::read(parts[2]);
    if (!earlier || !later)
        invalid();

    // Each unit counts the boundaries crossed between the two dates. Days and longer units count
    // calendar boundaries. Hours, minutes and seconds count the clock's boundaries over the time that
    // really elapsed: both moments are read on the earlier date's clock, so a daylight-saving change
    // between them neither adds nor takes away an hour.
    int64_t earlierClock = earlier->dayNumber() * 86400 + earlier->hour() * 3600 + earlier->minute() * 60 + earlier->second();
    int64_t clockOffset = earlierClock - static_cast<int64_t>(std::llround(earlier->moment()));
    auto clockPosition = [&](const FormulaCalendar& date, int64_t unitSeconds) {
        int64_t seconds = static_cast<int64_t>(std::llround(date.moment())) + clockOffset;
        return seconds >= 0 ? seconds / unitSeconds : -((-seconds + unitSeconds - 1) / unitSeconds);
    };
    auto position = [&](const FormulaCalendar& date) -> int64_t {
        const std::string& unit = parts[0];
        if (unit == "dd")
            return date.dayNumber();
        if (unit == "ww")
            return date.weekNumber();
        if (unit == "mm")
            return int64_t { date.year() } * 12 + date.month();
        if (unit == "qq")
            return int64_t { date.year() } * 4 + date.quarter();
        if (unit == "yy")
            return date.year();
        if (unit == "hh")
            return clockPosition(date, 3600);
        if (unit == "mi")
            return clockPosition(date, 60);
        if (unit == "ss")
            return clockPosition(date, 1);
        invalid();
        return 0;
    };
    return std::to_string(position(*later) - position(*earlier));
}

std::string FormulaEngine::getYear(std::string_view argument)
{
    return std::to_string(readDateArgument(argument, "GetYear").year());
}

std::string FormulaEngine::getQuarter(std::string_view argument)
{
    return std::to_string(readDateArgument(argument, "GetQuarter").quarter());
}

std::string FormulaEngine::getLocaleQuarter(std::string_view argument)
{
    return quarterNames[static_cast<size_t>(readDateArgument(argument, "GetLocaleQuarter").quarter() - 1)];
}

std::string FormulaEngine::getMonth(std::string_view argument)
{
    return std::to_string(readDateArgument(argument, "GetMonth").month());
}

std::string FormulaEngine::getLocalMonth(std::string_view argument)
{
    return monthNames[static_cast<size_t>(readDateArgument(argument, "GetLocalMonth").month() - 1)];
}

std::string FormulaEngine::getDay(std::string_view argument)
{
    return std::to_string(readDateArgument(argument, "GetDay").day());
}

std::string FormulaEngine::getLocalDay(std::string_view argument)
{
    return dayNames[static_cast<size_t>(readDateArgument(argument, "GetLocalDay").day() - 1)];
}

std::string FormulaEngine::getWeek(std::string_view argument)
{
    return std::to_string(readDateArgument(argument, "GetWeek").weekOfYear());
}

std::string FormulaEngine::getLocaleWeek(std::string_view argument)
{
    int week = readDateArgument(argument, "GetLocaleWeek").weekOfYear();
    if (week < 10)
        return std::string("第") + weekDigits[static_cast<size_t>(week - 1)] + "周";
    // A round week (10, 20, ...) has no units digit to write; it reads 第一十周, 第二十周.
    int units = week % 10;
    return std::string("第") + weekDigits[static_cast<size_t>(week / 10 - 1)] + "十" + (units ? weekDigits[static_cast<size_t>(units - 1)] : "") + "周";
}

// The day of the week is counted from Sunday whatever the device's first weekday, so that Monday is
// always 1 and every day gets its own name.
std::string FormulaEngine::getDayOfWeek(std::string_view argument)
{
    int day = (readDateArgument(argument, "DayOfWeek").weekday() + 6) % 7;
    return std::to_string(day ? day : 7);
}

std::string FormulaEngine::getLocaleDayOfWeek(std::string_view argument)
{
    return weekdayNames[static_cast<size_t>(readDateArgument(argument, "LocaleDayOfWeek").weekday() - 1)];
}

std::string FormulaEngine::getLocalMoney(std::string_view argument)
{
    double amount = evaluatedNumber(argument, moneyFunction);
    std::string head = amount < 0 ? "欠" : "";

    // The amount is taken apart in decimal digits rather than by multiplying a double by 10 and
    // 100, whose products can fall just short of a whole number and lose a 分. The digits after the
    // 分 are dropped.
    std::string digits = printAmount(std::fabs(amount));
    size_t point = digits.find('.');
    std::string integerDigits = digits.substr(0, point);
    int tenths = digits[point + 1] - '0';
    int hundredths = digits[point + 2] - '0';

    std::string fraction;
    if (tenths)
        fraction += std::string(moneyDigits[static_cast<size_t>(tenths)]) + "角";
    if (hundredths)
        fraction += std::string(moneyDigits[static_cast<size_t>(hundredths)]) + "分";
    if (fraction.empty())
        fraction = "整";

    // Dropping the places beyond the groups would say a different amount (10^17 would read 零元整).
    if (integerDigits.size() > moneyDigitLimit)
        FormulaScanner::releasAssert(outOfRange(argument, moneyFunction));
    uint64_t number = std::stoull(integerDigits);

    static const qx::Regex trailingZeros("(零.)*零$");
    static const qx::Regex zerosBeforeYuan("(零.)*零元");
    static const qx::Regex zeroRuns("(零.)+");
    static const qx::Regex zerosBeforeTenThousand("(零.)*零万");

    std::string text = fraction;
    for (size_t group = 0; group < moneyGroupUnits.size() && number > 0; ++group) {
        std::string part;
        uint64_t groupValue = number;
        for (int place = 0; number > 0 && place < moneyGroupSizes[group]; ++place) {
            part = std::string(moneyDigits[number % 10]) + moneyPlaceUnits[static_cast<size_t>(place)] + part;
            number /= 10;
        }
        // Within the 亿 group the 万 stands for the four places under the group's own 亿: when one
        // of them is not zero the 万 is written even though the place that carries it is a zero
        // (贰拾万零伍亿), and is kept when every place below it is zero (壹拾万亿).
        if (group == moneyGroupUnits.size() - 1 && (groupValue / 10000) % 10000 != 0)
            part = zerosBeforeTenThousand.replaceAll(part, "万");
        part = trailingZeros.replaceAll(part, "");
        if (part.empty())
            part = "零";
        text = part + moneyGroupUnits[group] + text;
    }
    text = zerosBeforeYuan.replaceAll(text, "元");
    text = zeroRuns.replaceAll(text, "零");
    if (text == "整")
        text = "零元整";
    return head + text;
}

std::string FormulaEngine::getRoundValue(std::string_view argument)
{
    return FormulaNumber::printWhole(std::round(evaluatedNumber(argument, "GetRoundValue(数值)")));
}

std::string FormulaEngine::getCeilValue(std::string_view argument)
{
    return FormulaNumber::printWhole(std::ceil(evaluatedNumber(argument, "GetCeilValue(数值)")));
}

bool FormulaEngine::checkStringContains(std::string_view call)
{
    return testContains(call, ".contains");
}

bool FormulaEngine::checkStringUnContains(std::string_view call)
{
    return !testContains(call, ".unContains");
}
