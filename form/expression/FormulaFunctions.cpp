// The built-in functions of the formula language: dates, money in words, rounding and text tests.

#include "form/expression/FormulaEngine.h"

#include "form/expression/FormulaCalendar.h"
#include "form/expression/FormulaError.h"
#include "form/expression/FormulaNumber.h"
#include "form/expression/FormulaRoundingWatch.h"
#include "form/expression/FormulaScanner.h"
#include "form/expression/FormulaText.h"
#include "platform/base/Regex.h"
#include "platform/base/TextSplit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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
// The places the groups hold: the 亿 group ends the amount.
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

// An amount as the words say it: its sign and its decimal digits.
struct AmountDigits {
    bool negative { false };
    std::string integer;
    std::string fraction;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// More integer places than any double has (309): such a number reads as infinity.
constexpr int64_t mostIntegerPlaces = 400;
// More decimals than any double other than zero has (1074): such a number reads as 0.
constexpr int64_t mostDecimals = 1100;

// The digits of a text's leading number, which is the number qx::Value reads from the text: after
// blanks, a sign, digits, a point, digits and an exponent (none is the amount 0). The exponent moves
// the point over the written digits, so that 9007199254740993e0 keeps the last digit that a double
// drops. Nothing where the exponent gives the number more integer places than any double has.
std::optional<AmountDigits> leadingDigits(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    AmountDigits amount;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        amount.negative = text[i++] == '-';
    size_t start = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    amount.integer = text.substr(start, i - start);
    if (i < text.size() && text[i] == '.') {
        start = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        amount.fraction = text.substr(start, i - start);
    }
    if (amount.integer.empty() && amount.fraction.empty())
        return AmountDigits {};
    bool exponent = i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E')
        && (isDigit(text[i + 1]) || (i + 2 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-') && isDigit(text[i + 2])));
    if (!exponent)
        return amount;
    ++i;
    bool negativeExponent = text[i] == '-';
    if (text[i] == '+' || text[i] == '-')
        ++i;
    // Past these bounds the number is beyond every double either way; the count stops there.
    int64_t places = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        places = std::min<int64_t>(places * 10 + (text[i] - '0'), mostIntegerPlaces + mostDecimals);
    std::string digits = amount.integer + amount.fraction;
    size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return AmountDigits { amount.negative, {}, {} };
    // The point stands after `point` of the digits once the exponent has moved it.
    int64_t point = static_cast<int64_t>(amount.integer.size()) + (negativeExponent ? -places : places);
    if (point - static_cast<int64_t>(first) > mostIntegerPlaces)
        return std::nullopt;
    if (point < -mostDecimals)
        return AmountDigits { amount.negative, {}, {} };
    int64_t count = static_cast<int64_t>(digits.size());
    if (point >= count)
        return AmountDigits { amount.negative, digits + std::string(static_cast<size_t>(point - count), '0'), {} };
    if (point <= 0)
        return AmountDigits { amount.negative, {}, std::string(static_cast<size_t>(-point), '0') + digits };
    return AmountDigits { amount.negative, digits.substr(0, static_cast<size_t>(point)), digits.substr(static_cast<size_t>(point)) };
}

// Tells a watch on this thread whether a number read from a text's leading number is exactly that
// number, as FormulaNumber::readNumber tells it of a number a formula writes.
void noteLeadingNumberRead(std::string_view text, double number)
{
    std::optional<AmountDigits> digits = leadingDigits(text);
    if (!digits) {
        FormulaRoundingWatch::noteRounded(number);
        return;
    }
    std::string plain = (digits->negative ? "-" : "") + (digits->integer.empty() ? std::string("0") : digits->integer);
    if (!digits->fraction.empty())
        plain += "." + digits->fraction;
    FormulaRoundingWatch::noteRead(plain, number);
}

// The leading number of the text form of the argument's result, 0 when there is none. A text whose
// number lies beyond the doubles' range raises the function's message with the argument. A watch on
// this thread hears whether the number is the text's own, as it hears of every number a formula reads.
double evaluatedNumber(std::string_view argument, std::string_view function)
{
    qx::Value result = FormulaEngine::eval(argument);
    std::string text = FormulaEngine::textForm(result);
    double number = qx::Value(text).doubleValue();
    if (!std::isfinite(number))
        FormulaScanner::releasAssert(outOfRange(argument, function));
    if (result.isString() && FormulaRoundingWatch::active())
        noteLeadingNumberRead(text, number);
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

// The digits of the amount that a money argument stands for, once the calls in it were worked out
// into `evaluated` under the watch (none where it holds no call). A number or a text that stands alone in the argument gives its
// own digits, however many: a double would keep only some sixteen of them. A computed amount gives
// the digits of the result's text form, which the computation wrote in plain digits; it is refused
// where a rounding of its size, anywhere in the steps that gave it, may have changed the digits down
// to the 分, since they would no longer be the amount the computation stands for.
AmountDigits amountOf(std::string_view argument, const std::optional<std::string>& evaluated, const FormulaRoundingWatch& watch)
{
    // A double holds every decimal number of fifteen significant digits: below 10^13 the digits down
    // to the 分 are held through any computation; at 10^13 and more they are held only where
    // nothing was rounded.
    constexpr double roundingLimit = 1e13;

    qx::Value result = FormulaEngine::eval(evaluated ? std::string_view(*evaluated) : argument);
    std::optional<FormulaToken> alone;
    if (!evaluated) {
        try {
            std::vector<FormulaToken> tokens = FormulaEngine::parseExpression(argument);
            if (tokens.size() == 1 && tokens.front().isOperand())
                alone = std::move(tokens.front());
        } catch (const FormulaError&) {
            // The argument is rewritten before it is evaluated (a text test); it is a computation.
        }
    }
    std::optional<AmountDigits> digits;
    if (alone && alone->type() == FormulaToken::Number && result.isDouble()) {
        digits = leadingDigits(alone->value());
        const std::shared_ptr<const FormulaToken>& sign = alone->unitaryNode();
        digits->negative = sign && sign->type() == FormulaToken::Minus;
        return *digits;
    }
    std::string text = FormulaEngine::textForm(result);
    bool alonePlainText = alone && alone->type() != FormulaToken::Number && text == FormulaText::stripOuterQuotes(alone->value());
    if (!alonePlainText && watch.largestRounded() >= roundingLimit)
        FormulaScanner::releasAssert(outOfRange(argument, moneyFunction));
    digits = leadingDigits(text);
    if (!digits)
        FormulaScanner::releasAssert(outOfRange(argument, moneyFunction));
    return *digits;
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
    // The calls inside the argument (GetRoundValue(...)) are worked out here, innermost first as
    // eval works them out, so that the watch hears of every rounding on the way to the amount: a
    // call worked out before it began would hand it a number whose rounding nobody heard of. An
    // argument without parentheses holds no call.
    FormulaRoundingWatch watch;
    std::optional<std::string> evaluated;
    if (argument.find('(') != std::string_view::npos) {
        evaluated = std::string(argument);
        while (rewriteCalls(*evaluated)) { }
        if (evaluated->find_first_of("()") != std::string::npos)
            FormulaScanner::releasAssert("函数[" + std::string(moneyFunction) + "]输入的参数" + FormulaNumber::shownInMessage(*evaluated) + "不合法");
    }
    AmountDigits amount = amountOf(argument, evaluated, watch);
    // An amount of more integer places than the groups hold (10^17 and more) has no words: dropping
    // the places beyond the groups would say a different amount (10^17 would read 零元整).
    size_t firstPlace = amount.integer.find_first_not_of('0');
    std::string integerDigits = firstPlace == std::string::npos ? std::string() : amount.integer.substr(firstPlace);
    if (integerDigits.size() > moneyDigitLimit)
        FormulaScanner::releasAssert(outOfRange(argument, moneyFunction));
    // The digits after the 分 are dropped, so an amount is owed (欠) only when what is said of it is
    // not zero: -0.005 says 零元整, as 0 does.
    int tenths = amount.fraction.size() > 0 ? amount.fraction[0] - '0' : 0;
    int hundredths = amount.fraction.size() > 1 ? amount.fraction[1] - '0' : 0;
    bool nonZero = !integerDigits.empty() || tenths || hundredths;
    std::string head = amount.negative && nonZero ? "欠" : "";
    std::string fraction;
    if (tenths)
        fraction += std::string(moneyDigits[static_cast<size_t>(tenths)]) + "角";
    if (hundredths)
        fraction += std::string(moneyDigits[static_cast<size_t>(hundredths)]) + "分";
    if (fraction.empty())
        fraction = "整";

    uint64_t number = 0;
    for (char digit : integerDigits)
        number = number * 10 + static_cast<uint64_t>(digit - '0');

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
