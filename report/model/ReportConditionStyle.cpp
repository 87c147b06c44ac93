/*
 * Decides whether a column's condition style applies to a cell. The constructor normalizes the
 * rule once and, if it starts with the value token, tries to reduce it to a comparison operator
 * and a constant. holds then compares numbers directly when both the rule and the cell allow it,
 * and otherwise writes the cell into the rule and lets FormulaEngine evaluate the text. Nothing
 * changes after construction, so one object can serve all the cells of its column.
 */
#include "report/model/ReportConditionStyle.h"

#include "form/expression/FormulaEngine.h"
#include "form/expression/FormulaText.h"
#include "form/expression/FormulaToken.h"
#include "report/model/ReportText.h"

#include <cctype>
#include <cmath>
#include <string>

using qx::Value;

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// A substring match in English or Chinese, so a combined style such as "bold italic" counts too.
bool isItalicConditionStyle(const Value& fontStyle)
{
    std::string text = fontStyle.stringValue();
    return text.find("italic") != std::string::npos || text.find("倾斜") != std::string::npos;
}

// A decimal number that the cell writes unquoted into a condition ("-12", "3.5").
bool isPlainNumber(std::string_view text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    bool digits = false;
    bool point = false;
    // At most one point and no exponent: ".5" and "5." pass, while "1.2.3" and "1e5" do not. The
    // cast is needed because isdigit is undefined for negative char values, which UTF-8 bytes can
    // be.
    for (; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    // An empty text, a lone sign or a lone point ends here without a digit and is no number.
    return digits;
}

} // namespace

// The body relies on m_rule being normalized already; readNumberComparison expects "==" where the
// server wrote "=".
ReportConditionStyle::ReportConditionStyle(const Value& condition)
    : m_rule(normalizedRule(condition.get("Condition").stringValue()))
    , m_italic(isItalicConditionStyle(condition.get("FontStyle")))
    , m_underline(condition.get("FontUnderline").boolValue())
    , m_fontColor(condition.get("FontColor"))
{
    size_t first = 0;
    while (first < m_rule.size() && isBlank(m_rule[first]))
        ++first;
    m_startsWithValue = first < m_rule.size() && m_rule[first] == 'v';
    if (m_startsWithValue)
        readNumberComparison();
}

std::string ReportConditionStyle::normalizedRule(std::string_view rule)
{
    std::string out;
    out.reserve(rule.size() + 2);
    bool inLiteral = false;
    for (size_t i = 0; i < rule.size(); ++i) {
        char c = rule[i];
        // A quote after a backslash belongs to the literal and does not end it.
        if (c == '"' && (i == 0 || rule[i - 1] != '\\'))
            inLiteral = !inLiteral;
        out += c;
        if (inLiteral || c != '=')
            continue;
        // Looking at both neighbours leaves existing operators whole: "v=5" becomes "v==5", while
        // "v>=5", "v!=5" and "v==5" stay as they are. Normalizing a rule twice therefore changes
        // nothing more.
        char before = i > 0 ? rule[i - 1] : '\0';
        char after = i + 1 < rule.size() ? rule[i + 1] : '\0';
        bool partOfOperator = before == '=' || before == '!' || before == '<' || before == '>' || after == '=';
        if (!partOfOperator)
            out += '=';
    }
    return out;
}

std::optional<double> ReportConditionStyle::numberOperand(std::string_view text)
{
    // The evaluator reads a number token, prints it in plain digits that read back as the same
    // number and reads that text again when it compares; a sign would make it an operator, so
    // signed numbers and anything that does not print back as a plain number take the evaluator's
    // own path.
    if (text.empty() || text.front() == '-' || text.front() == '+' || !FormulaToken::isNumerics(text))
        return std::nullopt;
    double number = FormulaText::parseDecimal(text);
    if (!std::isfinite(number))
        return std::nullopt;
    std::string printedText = FormulaText::plainNumber(number);
    if (!FormulaToken::isNumerics(printedText))
        return std::nullopt;
    return FormulaText::parseDecimal(printedText);
}

void ReportConditionStyle::readNumberComparison()
{
    std::string_view rest(m_rule);
    auto skipBlanks = [&] {
        while (!rest.empty() && isBlank(rest.front()))
            rest.remove_prefix(1);
    };
    skipBlanks();
    rest.remove_prefix(1); // The value token.
    skipBlanks();
    // Two-character operators come first, since the first match wins: with ">" ahead of ">=",
    // "v>=5000" would leave "=5000" as its operand.
    static constexpr std::pair<std::string_view, Comparison> operators[] = {
        { ">=", Comparison::GreaterOrEqual },
        { "<=", Comparison::LessOrEqual },
        { "==", Comparison::Equal },
        { "!=", Comparison::NotEqual },
        { ">", Comparison::Greater },
        { "<", Comparison::Less },
    };
    std::optional<Comparison> comparison;
    for (auto& [text, kind] : operators) {
        if (rest.starts_with(text)) {
            comparison = kind;
            rest.remove_prefix(text.size());
            break;
        }
    }
    if (!comparison)
        return;
    skipBlanks();
    while (!rest.empty() && isBlank(rest.back()))
        rest.remove_suffix(1);
    // The whole remainder must be one number. "v >= 5000 " gives GreaterOrEqual and 5000; a rule
    // that goes on after its number stays with the evaluator.
    std::optional<double> constant = numberOperand(rest);
    if (!constant)
        return;
    // Set only once both parts are known, so a filled m_comparison guarantees a valid m_constant
    // for holds.
    m_comparison = comparison;
    m_constant = *constant;
}

bool ReportConditionStyle::holds(const std::string& text, bool numericColumn) const
{
    bool unquoted = numericColumn && isPlainNumber(text);
    if (unquoted && m_comparison) {
        // For "v>=5000" a cell "6000" is answered here with true. A signed cell such as "-12"
        // yields no operand and falls through to the evaluator, still unquoted.
        if (std::optional<double> number = numberOperand(text)) {
            switch (*m_comparison) {
            case Comparison::Equal:
                return *number == m_constant;
            case Comparison::NotEqual:
                return *number != m_constant;
            case Comparison::Greater:
                return *number > m_constant;
            case Comparison::Less:
                return *number < m_constant;
            case Comparison::GreaterOrEqual:
                return *number >= m_constant;
            case Comparison::LessOrEqual:
                return *number <= m_constant;
            }
        }
    }
    std::string operand;
    if (unquoted)
        operand = text;
    else {
        // The escaping keeps a quote inside the cell text from closing the literal early. A text
        // column takes this path even for "12".
        operand = '"';
        operand += ReportText::formulaLiteral(text);
        operand += '"';
    }
    return FormulaEngine::truthOf(FormulaEngine::eval(ReportText::replacingValueToken(m_rule, operand)));
}
