#include "form/expression/FormulaEngine.h"

#include "form/expression/FormulaCalendar.h"
#include "form/expression/FormulaError.h"
#include "form/expression/FormulaNumber.h"
#include "form/expression/FormulaRoundingWatch.h"
#include "form/expression/FormulaScanner.h"
#include "form/expression/FormulaText.h"
#include "platform/base/Regex.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace {

using FormulaText::contains;
using FormulaText::removeAll;
using FormulaText::textForm;

[[noreturn]] void fail(std::string message)
{
    FormulaScanner::releasAssert(std::move(message));
}

std::optional<double> readDate(std::string_view operand)
{
    std::optional<FormulaCalendar> date = FormulaCalendar::read(FormulaText::cleanDateText(operand));
    if (!date)
        return std::nullopt;
    return date->moment();
}

int64_t toInteger(std::string_view operand)
{
    double number = FormulaEngine::convertToDecimal(operand);
    std::optional<int64_t> integer = FormulaNumber::truncatedInteger(number);
    if (!integer)
        fail(FormulaNumber::shownInMessage(removeAll(operand, '"')) + " 操作数非法，超出64位整数范围");
    return *integer;
}

// The computation "{a}op{b}" as the messages of failed operators show it.
std::string computationText(std::string_view a, std::string_view operatorText, std::string_view b)
{
    return "{" + FormulaNumber::shownInMessage(a) + "}" + std::string(operatorText) + "{" + FormulaNumber::shownInMessage(b) + "}";
}

// An arithmetic result as calculate() prints it; a result that is no finite number fails, naming
// the computation that gave it.
std::string printComputed(double result, std::string_view a, std::string_view operatorText, std::string_view b)
{
    if (!std::isfinite(result))
        FormulaNumber::checkFinite(result, computationText(a, operatorText, b));
    return FormulaNumber::printResult(result);
}

// Whether x^y is exactly the double `result`: only a whole power of a number can be, and it is when
// multiplying the number by itself loses nothing at any step.
bool isExactPower(double x, double y, double result)
{
    constexpr double mostFactors = 1100;
    if (y != std::trunc(y) || std::fabs(y) > mostFactors)
        return false;
    double power = 1;
    for (double factor = 0; factor < std::fabs(y); ++factor) {
        double next = power * x;
        if (!std::isfinite(next) || std::fma(power, x, -next) != 0)
            return false;
        power = next;
    }
    if (y < 0) {
        double inverse = 1 / power;
        if (std::fma(inverse, power, -1) != 0)
            return false;
        power = inverse;
    }
    return power == result;
}

// Tells a watch on this thread that an arithmetic operation rounded its result: the exact sum,
// difference, product or quotient of two doubles is told apart from the double by the exact
// remainder that floating-point arithmetic gives of it.
void noteArithmetic(int type, double x, double y, double result)
{
    if (!FormulaRoundingWatch::active() || !std::isfinite(result))
        return;
    bool exact = true;
    switch (type) {
    case FormulaToken::Plus:
    case FormulaToken::Minus: {
        double addend = type == FormulaToken::Plus ? y : -y;
        double addendPart = result - x;
        exact = (x - (result - addendPart)) + (addend - addendPart) == 0;
        break;
    }
    case FormulaToken::Multiply:
        exact = std::fma(x, y, -result) == 0;
        break;
    case FormulaToken::Divide:
        exact = std::fma(result, y, -x) == 0;
        break;
    case FormulaToken::Power:
        exact = isExactPower(x, y, result);
        break;
    default:
        break;
    }
    if (!exact)
        FormulaRoundingWatch::noteRounded(result);
}

double raised(double x, double y)
{
    return std::pow(x, y);
}

// An arithmetic operation of two operands, read from left to right, computed, told to a watch and
// printed.
template <typename Operation>
std::string computeArithmetic(int type, std::string_view a, std::string_view b, Operation&& operation, std::string_view operatorText)
{
    double x = FormulaEngine::convertToDecimal(a);
    double y = FormulaEngine::convertToDecimal(b);
    double result = operation(x, y);
    noteArithmetic(type, x, y, result);
    return printComputed(result, a, operatorText, b);
}

bool equalOperands(std::string_view a, std::string_view b, bool isString, bool isDate)
{
    if (isDate) {
        std::optional<double> first = readDate(a);
        std::optional<double> second = readDate(b);
        return first && second && *first == *second;
    }
    if (isString)
        return a == b;
    return FormulaEngine::convertToDecimal(a) == FormulaEngine::convertToDecimal(b);
}

// -1, 0 or 1 as the first operand orders before, with or after the second.
int compareOperands(std::string_view a, std::string_view b, bool isDate)
{
    if (isDate) {
        std::optional<double> first = readDate(a);
        // A left side that is no date compares as equal to anything, as it always has; a right
        // side that is no date has no meaningful order, so the comparison fails.
        if (!first)
            return 0;
        std::optional<double> second = readDate(b);
        if (!second)
            fail(FormulaText::cleanDateText(b) + " 操作数非法，不是日期");
        return *first < *second ? -1 : (*first > *second ? 1 : 0);
    }
    double first = FormulaEngine::convertToDecimal(a);
    double second = FormulaEngine::convertToDecimal(b);
    return first < second ? -1 : (first > second ? 1 : 0);
}

qx::Value firstTrueOperand(std::string_view a, std::string_view b, bool isString, bool isDate)
{
    std::array<std::string_view, 2> operands { a, b };
    if (isDate) {
        for (std::string_view operand : operands) {
            if (readDate(operand))
                return qx::Value(FormulaText::cleanDateText(operand));
        }
        return qx::Value(false);
    }
    if (isString) {
        for (std::string_view operand : operands) {
            bool quotedText = FormulaToken::isString(operand) && FormulaText::toUTF16(operand).size() > 2;
            if (quotedText || qx::Value(operand).boolValue())
                return qx::Value(removeAll(operand, '"'));
        }
        return qx::Value(false);
    }
    for (std::string_view operand : operands) {
        if (FormulaEngine::convertToBool(operand))
            return qx::Value(FormulaNumber::printResult(FormulaEngine::convertToDecimal(operand)));
    }
    return qx::Value(false);
}

// Finds every call "name(argument)" whose argument is not empty and holds no parenthesis, and puts
// the text that produce() makes of the argument in its place. Returns whether a call was found.
template <typename Produce>
bool replaceCalls(std::string& text, std::string_view name, Produce&& produce)
{
    std::string opener(name);
    opener.push_back('(');
    size_t found = text.find(opener);
    if (found == std::string::npos)
        return false;

    std::string result;
    size_t copied = 0;
    bool changed = false;
    while (found != std::string::npos) {
        size_t argumentStart = found + opener.size();
        size_t end = text.find_first_of("()", argumentStart);
        if (end == std::string::npos)
            break;
        if (text[end] == ')' && end > argumentStart) {
            result.append(text, copied, found - copied);
            result += produce(std::string_view(text).substr(argumentStart, end - argumentStart));
            copied = end + 1;
            changed = true;
            found = text.find(opener, copied);
        } else {
            found = text.find(opener, found + 1);
        }
    }
    if (!changed)
        return false;
    result.append(text, copied);
    text = std::move(result);
    return true;
}

// Finds every call "name(argument)" whose argument, up to its matching parenthesis, is not empty
// and holds no call of the same name, and puts the text that produce() makes of the argument in its
// place; the argument may hold other calls and parentheses. Returns whether a call was found.
template <typename Produce>
bool replaceCallsHoldingCalls(std::string& text, std::string_view name, Produce&& produce)
{
    std::string opener(name);
    opener.push_back('(');
    size_t found = text.find(opener);
    if (found == std::string::npos)
        return false;

    std::string result;
    size_t copied = 0;
    bool changed = false;
    while (found != std::string::npos) {
        size_t argumentStart = found + opener.size();
        // A call of the same name inside the argument goes first: the scan stops where it starts,
        // so that the text is read once however deep such calls nest.
        size_t inner = text.find(opener, argumentStart);
        size_t end = argumentStart;
        for (size_t depth = 1; end < text.size() && end < inner; ++end) {
            depth += text[end] == '(';
            depth -= text[end] == ')';
            if (!depth)
                break;
        }
        if (end < text.size() && end < inner && end > argumentStart) {
            result.append(text, copied, found - copied);
            result += produce(std::string_view(text).substr(argumentStart, end - argumentStart));
            copied = end + 1;
            changed = true;
        }
        found = inner;
    }
    if (!changed)
        return false;
    result.append(text, copied);
    text = std::move(result);
    return true;
}

// The built-in functions whose calls eval rewrites, and how their messages write them.
struct FunctionName {
    std::string_view name;
    std::string_view signature;
};
constexpr std::array<FunctionName, 15> functionNames { {
    { "DateDiff", "DateDiff(差值类型, 较早日期, 较晚日期)" },
    { "GetDayOfWeek", "DayOfWeek(日期)" },
    { "GetLocaleDayOfWeek", "LocaleDayOfWeek(日期)" },
    { "GetMonth", "GetMonth(日期)" },
    { "GetLocalMonth", "GetLocalMonth(日期)" },
    { "GetDay", "GetDay(日期)" },
    { "GetLocalDay", "GetLocalDay(日期)" },
    { "GetWeek", "GetWeek(日期)" },
    { "GetLocaleWeek", "GetLocaleWeek(日期)" },
    { "GetYear", "GetYear(日期)" },
    { "GetQuarter", "GetQuarter(日期)" },
    { "GetLocaleQuarter", "GetLocaleQuarter(日期)" },
    { "GetLocalMoney", "GetLocalMoney(金额)" },
    { "GetRoundValue", "GetRoundValue(数值)" },
    { "GetCeilValue", "GetCeilValue(数值)" },
} };

// A call of a built-in function outside quotes that is still there once every rewriting step has
// run: its argument is empty or holds parentheses that no call accounts for, such as
// GetLocalMoney((2)). It fails with the function's message naming the argument; the scanner would
// only name the first letter of the function's name.
void failOnCallLeftOver(std::string_view text)
{
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"' && (i == 0 || text[i - 1] != '\\')) {
            inString = !inString;
            continue;
        }
        if (inString || (c != 'G' && c != 'D'))
            continue;
        for (const FunctionName& function : functionNames) {
            size_t argumentStart = i + function.name.size() + 1;
            if (text.substr(i, function.name.size()) != function.name || argumentStart > text.size() || text[argumentStart - 1] != '(')
                continue;
            // The argument runs to its closing parenthesis, or to the end when none closes it.
            size_t depth = 1;
            size_t argumentEnd = argumentStart;
            for (; argumentEnd < text.size(); ++argumentEnd) {
                depth += text[argumentEnd] == '(';
                depth -= text[argumentEnd] == ')';
                if (!depth)
                    break;
            }
            std::string_view argument = text.substr(argumentStart, argumentEnd - argumentStart);
            fail("函数[" + std::string(function.signature) + "]输入的参数" + FormulaNumber::shownInMessage(argument) + "不合法");
        }
    }
}

std::string quoted(std::string text)
{
    return "\"" + text + "\"";
}

} // namespace

qx::Value FormulaEngine::eval(const qx::Value& formula)
{
    if (formula.isNoneOrNull())
        return {};
    return eval(std::string_view(textForm(formula)));
}

qx::Value FormulaEngine::eval(std::string_view formula)
{
    // Every rewriting step ends by evaluating the rewritten text; doing that in a loop rather than
    // by recursion keeps deeply nested calls and long conditional chains off the stack.
    std::string text(formula);
    while (true) {
        size_t questionMarks = FormulaText::count(text, '?');
        if (questionMarks) {
            if (questionMarks != FormulaText::count(text, ':'))
                fail("表达式 [" + text + "] 不合法");
            text = chooseBranch(text);
            continue;
        }
        if (rewriteCalls(text))
            continue;
        if (contains(text, "Get") || contains(text, "DateDiff"))
            failOnCallLeftOver(text);
        std::vector<FormulaToken> tokens = parseExpression(text);
        return calcExpression(tokens);
    }
}

qx::Value FormulaEngine::evalThreeOperand(std::string_view formula)
{
    if (formula.find('?') == std::string_view::npos) {
        std::vector<FormulaToken> tokens = parseExpression(formula);
        return calcExpression(tokens);
    }
    return eval(std::string_view(chooseBranch(formula)));
}

std::string FormulaEngine::chooseBranch(std::string_view formula)
{
    size_t questionMark = formula.find('?');
    std::string_view condition = formula.substr(0, questionMark);
    std::string_view rest = formula.substr(questionMark + 1);
    size_t colon = rest.find(':');
    // A colon that stands only before the "?" leaves the formula without an else-part.
    if (colon == std::string_view::npos)
        fail("表达式 [" + std::string(formula) + "] 不合法");
    std::vector<FormulaToken> tokens = parseExpression(condition);
    bool truth = truthOf(calcExpression(tokens));
    return std::string(truth ? rest.substr(0, colon) : rest.substr(colon + 1));
}

bool FormulaEngine::rewriteCalls(std::string& text)
{
    // A step that finds nothing to rewrite (a value that merely holds "Get", an argument with
    // parentheses) hands the text on to the next step instead of evaluating it again.
    if (contains(text, "DateDiff") && rewriteDateDiff(text))
        return true;
    if (contains(text, "Get") && rewriteFunctionCalls(text))
        return true;
    if (contains(text, ".contains"))
        return rewriteTextTests(text, false);
    if (contains(text, ".unContains"))
        return rewriteTextTests(text, true);
    return false;
}

bool FormulaEngine::rewriteDateDiff(std::string& text)
{
    return replaceCalls(text, "DateDiff", [](std::string_view argument) { return dateDiff(argument); });
}

bool FormulaEngine::rewriteFunctionCalls(std::string& text)
{
    struct Function {
        std::string_view name;
        std::string (*operation)(std::string_view);
        bool givesText;
        // Whether the call is rewritten with the calls its argument holds, which the function
        // works out itself (money in words watches every step that gives its amount).
        bool takesCalls { false };
    };
    static constexpr std::array<Function, 14> functions { {
        { "GetDayOfWeek", &FormulaEngine::getDayOfWeek, false },
        { "GetLocaleDayOfWeek", &FormulaEngine::getLocaleDayOfWeek, true },
        { "GetMonth", &FormulaEngine::getMonth, false },
        { "GetLocalMonth", &FormulaEngine::getLocalMonth, true },
        { "GetDay", &FormulaEngine::getDay, false },
        { "GetLocalDay", &FormulaEngine::getLocalDay, true },
        { "GetWeek", &FormulaEngine::getWeek, false },
        { "GetLocaleWeek", &FormulaEngine::getLocaleWeek, true },
        { "GetYear", &FormulaEngine::getYear, false },
        { "GetQuarter", &FormulaEngine::getQuarter, false },
        { "GetLocaleQuarter", &FormulaEngine::getLocaleQuarter, true },
        { "GetLocalMoney", &FormulaEngine::getLocalMoney, true, true },
        { "GetRoundValue", &FormulaEngine::getRoundValue, false },
        { "GetCeilValue", &FormulaEngine::getCeilValue, false },
    } };

    bool changed = false;
    for (const Function& function : functions) {
        auto produce = [&](std::string_view argument) {
            std::string result = function.operation(argument);
            return function.givesText ? quoted(std::move(result)) : result;
        };
        changed |= function.takesCalls ? replaceCallsHoldingCalls(text, function.name, produce) : replaceCalls(text, function.name, produce);
    }
    return changed;
}

bool FormulaEngine::rewriteTextTests(std::string& text, bool unContains)
{
    static const qx::Regex containsCall("\"[^\"]*\".contains\\([^\\(\\)]+\\)");
    static const qx::Regex containsQuoted("\"[^\"]*\".contains\"[^\"]*\"");
    static const qx::Regex unContainsCall("\"[^\"]*\".unContains\\([^\\(\\)]+\\)");
    static const qx::Regex unContainsQuoted("\"[^\"]*\".unContains\"[^\"]*\"");

    std::vector<qx::RegexMatch> calls = (unContains ? unContainsCall : containsCall).allMatches(text);
    if (calls.empty())
        calls = (unContains ? unContainsQuoted : containsQuoted).allMatches(text);
    if (calls.empty())
        fail("表达式{" + text + "}不合法！！");

    std::string result;
    size_t copied = 0;
    for (const qx::RegexMatch& call : calls) {
        const qx::RegexMatch::Range& range = call.range();
        result.append(text, copied, range.byteLocation - copied);
        bool holds = unContains ? checkStringUnContains(call.text()) : checkStringContains(call.text());
        result += holds ? "1" : "0";
        copied = range.byteLocation + range.byteLength;
    }
    result.append(text, copied);
    text = std::move(result);
    return true;
}

std::vector<FormulaToken> FormulaEngine::parseExpression(std::string_view formula)
{
    std::vector<FormulaToken> output;
    std::vector<FormulaToken> operators;
    std::shared_ptr<const FormulaToken> pendingSign;
    bool operandExpected = true;
    bool readAny = false;

    FormulaScanner scanner { std::string(formula) };
    auto missingOperand = [&](size_t position) {
        fail("表达式\"{" + scanner.expression() + "}\"在位置({" + std::to_string(position) + "})上缺少操作数!");
    };

    while (std::optional<FormulaToken> token = scanner.readNode()) {
        readAny = true;
        int type = token->type();
        if (token->isOperand()) {
            token->setUnitaryNode(std::move(pendingSign));
            pendingSign = nullptr;
            output.push_back(std::move(*token));
            operandExpected = false;
            continue;
        }
        if (type == FormulaToken::LeftParenthesis) {
            // The sign before a group stays with its "(" and negates the group once it closes.
            token->setUnitaryNode(std::move(pendingSign));
            pendingSign = nullptr;
            operators.push_back(std::move(*token));
            operandExpected = true;
            continue;
        }
        if (type == FormulaToken::RightParenthesis) {
            bool matched = false;
            while (!operators.empty()) {
                FormulaToken top = std::move(operators.back());
                operators.pop_back();
                if (top.type() == FormulaToken::LeftParenthesis) {
                    matched = true;
                    if (top.unitaryNode() && top.unitaryNode()->type() == FormulaToken::Minus) {
                        FormulaToken minusOne("1");
                        minusOne.setUnitaryNode(top.unitaryNode());
                        output.push_back(std::move(minusOne));
                        output.emplace_back("*");
                    }
                    break;
                }
                output.push_back(std::move(top));
            }
            if (!matched)
                fail("在表达式\"{" + scanner.expression() + "}\"中没有与在位置({" + std::to_string(scanner.position()) + "})上\")\"匹配的\"(\"字符!");
            continue;
        }
        if (operandExpected) {
            if (FormulaToken::isUnitaryNode(type)) {
                // Signs in a row combine as they do in arithmetic: "--5" is 5, "-+5" is -5.
                if (pendingSign && pendingSign->type() == type)
                    pendingSign = std::make_shared<const FormulaToken>("+");
                else if (pendingSign)
                    pendingSign = std::make_shared<const FormulaToken>("-");
                else
                    pendingSign = std::make_shared<const FormulaToken>(std::move(*token));
                continue;
            }
            if (type == FormulaToken::Not) {
                operators.push_back(std::move(*token));
                continue;
            }
            missingOperand(scanner.position());
        }
        while (!operators.empty() && operators.back().type() != FormulaToken::LeftParenthesis && operators.back().pri() >= token->pri()) {
            output.push_back(std::move(operators.back()));
            operators.pop_back();
        }
        operators.push_back(std::move(*token));
        operandExpected = true;
    }

    if (readAny && operandExpected)
        missingOperand(scanner.length());
    while (!operators.empty()) {
        if (operators.back().type() == FormulaToken::LeftParenthesis)
            fail("表达式\"{" + scanner.expression() + "}\"中括号不匹配,丢失右括号!");
        output.push_back(std::move(operators.back()));
        operators.pop_back();
    }
    return output;
}

qx::Value FormulaEngine::calcExpression(std::vector<FormulaToken>& tokens)
{
    std::vector<qx::Value> values;
    values.reserve(tokens.size());
    for (FormulaToken& token : tokens) {
        if (token.isOperand()) {
            values.push_back(token.getNumeric());
            continue;
        }
        size_t needed = token.type() == FormulaToken::Not ? 1 : 2;
        if (values.size() < needed)
            fail("运算符\"{" + token.value() + "}\"缺少操作数!");
        // The operands are read where they stand on the stack, then taken off.
        qx::Value result = calculate(token.type(), values[values.size() - needed], values.back());
        values.resize(values.size() - needed);
        token.setType(FormulaToken::Number);
        token.setNumeric(result);
        values.push_back(std::move(result));
    }
    if (values.empty())
        return {};
    if (values.size() > 1)
        fail("表达式中的值{" + textForm(values[values.size() - 2]) + "}与{" + textForm(values.back()) + "}之间缺少运算符!");
    qx::Value result = std::move(values.front());
    if (result.isString() && !result.asString().empty() && result.asString().front() == '"')
        return qx::Value(FormulaText::stripOuterQuotes(result.asString()));
    return result;
}

qx::Value FormulaEngine::calculate(int type, const std::vector<qx::Value>& operands)
{
    if (operands.empty())
        return {};
    return calculate(type, operands.front(), operands.back());
}

namespace {

// An operand's text: a text value is read in place, any other value is printed. A number is
// printed in plain digits, so that a long literal (10000000000000000) is read as the number it is.
class OperandText {
public:
    explicit OperandText(const qx::Value& value)
    {
        if (value.isString()) {
            m_text = value.asString();
        } else {
            m_printed = value.isDouble() ? FormulaNumber::printOperand(value.asDouble()) : textForm(value);
            m_text = m_printed;
        }
    }
    OperandText(const OperandText&) = delete;
    OperandText& operator=(const OperandText&) = delete;
    operator std::string_view() const { return m_text; }

private:
    std::string m_printed;
    std::string_view m_text;
};

} // namespace

qx::Value FormulaEngine::calculate(int type, const qx::Value& first, const qx::Value& last)
{
    if (type == FormulaToken::LeftParenthesis || type == FormulaToken::RightParenthesis)
        return {};
    OperandText aText(first);
    OperandText bText(last);
    std::string_view a = aText;
    std::string_view b = bText;
    bool isString = FormulaToken::isString(a) || FormulaToken::isString(b);
    bool isDate = FormulaToken::isDatetime(a) || FormulaToken::isDatetime(b);

    switch (type) {
    case FormulaToken::Plus:
        if (isString || isDate)
            return qx::Value(quoted(FormulaText::stripOuterQuotes(a) + FormulaText::stripOuterQuotes(b)));
        return qx::Value(computeArithmetic(type, a, b, std::plus<>(), "+"));
    case FormulaToken::Minus:
        if (isString || isDate)
            return qx::Value(quoted(FormulaText::replaceAll(removeAll(a, '"'), removeAll(b, '"'), "")));
        return qx::Value(computeArithmetic(type, a, b, std::minus<>(), "-"));
    case FormulaToken::Multiply:
        return qx::Value(computeArithmetic(type, a, b, std::multiplies<>(), "*"));
    case FormulaToken::Divide: {
        double divisor = convertToDecimal(b);
        double dividend = convertToDecimal(a);
        if (divisor == 0)
            fail(computationText(a, "/", b) + "中除数为零");
        double quotient = dividend / divisor;
        noteArithmetic(type, dividend, divisor, quotient);
        return qx::Value(printComputed(quotient, a, "/", b));
    }
    case FormulaToken::Remainder: {
        if (convertToDecimal(b) == 0)
            fail(computationText(a, "%", b) + "中除数为零");
        int64_t dividend = toInteger(a);
        int64_t integerDivisor = toInteger(b);
        // A divisor such as 0.5 has no integer part to divide by.
        if (!integerDivisor)
            fail(computationText(a, "%", b) + "中除数的整数部分为零");
        int64_t remainder = integerDivisor == -1 ? 0 : dividend % integerDivisor;
        return qx::Value(std::to_string(remainder));
    }
    case FormulaToken::Power:
        return qx::Value(computeArithmetic(type, a, b, raised, "^"));
    case FormulaToken::ShiftLeft: {
        uint64_t value = static_cast<uint64_t>(toInteger(a));
        return qx::Value(std::to_string(value << (static_cast<uint64_t>(toInteger(b)) & 63)));
    }
    case FormulaToken::ShiftRight: {
        int64_t value = toInteger(a) >> (static_cast<uint64_t>(toInteger(b)) & 63);
        return qx::Value(std::to_string(static_cast<uint64_t>(value)));
    }
    case FormulaToken::BitAnd:
        return qx::Value(std::to_string(toInteger(a) & toInteger(b)));
    case FormulaToken::BitOr:
        return qx::Value(std::to_string(toInteger(a) | toInteger(b)));
    case FormulaToken::And: {
        bool first = convertToBool(a);
        bool second = convertToBool(b);
        return qx::Value(first && second);
    }
    case FormulaToken::Or:
        return firstTrueOperand(a, b, isString, isDate);
    case FormulaToken::Not:
        return qx::Value(!convertToBool(a));
    case FormulaToken::Equal:
        return qx::Value(equalOperands(a, b, isString, isDate));
    case FormulaToken::NotEqual:
        return qx::Value(!equalOperands(a, b, isString, isDate));
    case FormulaToken::Greater:
        return qx::Value(compareOperands(a, b, isDate) > 0);
    case FormulaToken::Less:
        return qx::Value(compareOperands(a, b, isDate) < 0);
    case FormulaToken::GreaterOrEqual:
        return qx::Value(compareOperands(a, b, isDate) >= 0);
    case FormulaToken::LessOrEqual:
        return qx::Value(compareOperands(a, b, isDate) <= 0);
    default:
        fail("运算符类型{" + std::to_string(type) + "}不能计算");
    }
}

bool FormulaEngine::convertToBool(std::string_view text)
{
    if (!FormulaToken::isBool(text))
        fail(FormulaNumber::shownInMessage(text) + " 操作数非法，不是布尔值");
    return qx::Value(text).boolValue();
}

double FormulaEngine::convertToDecimal(std::string_view text)
{
    // Most operands are plain numbers and are read in place.
    if (text.find('"') == std::string_view::npos) {
        if (!FormulaToken::isNumerics(text))
            fail(std::string(text) + " 操作数非法，不是数值");
        return FormulaNumber::readNumber(text);
    }
    std::string number = removeAll(text, '"');
    if (!FormulaToken::isNumerics(number))
        fail(number + " 操作数非法，不是数值");
    return FormulaNumber::readNumber(number);
}

std::string FormulaEngine::textForm(const qx::Value& value)
{
    return FormulaText::textForm(value);
}

bool FormulaEngine::truthOf(const qx::Value& value)
{
    switch (value.type()) {
    case qx::Value::Type::Boolean:
    case qx::Value::Type::Integer:
    case qx::Value::Type::Double:
        return value.doubleValue() != 0;
    case qx::Value::Type::String:
        return value.boolValue();
    default:
        return false;
    }
}
