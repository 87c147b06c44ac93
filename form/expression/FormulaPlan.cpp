#include "form/expression/FormulaPlan.h"

#include "form/expression/FormulaEngine.h"
#include "form/expression/FormulaError.h"
#include "form/expression/FormulaNumber.h"
#include "form/expression/FormulaScanner.h"
#include "form/expression/FormulaText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <unordered_map>

namespace {

// Characters that never occur in a formula or a name the plan takes; they mark the names' places.
constexpr std::string_view markers = "\x01\x02\x03";
// The digits that stand for a number while the shape of a formula is read.
constexpr std::string_view representativeDigits = "8642097531";
constexpr size_t nameLimit = 10000;

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether the text leads evaluation away from plain arithmetic: to a condition chain, a ternary, a
// function or a text test.
bool needsRewriting(std::string_view text)
{
    if (text.find_first_of(":;?") != std::string_view::npos)
        return true;
    static constexpr std::array<std::string_view, 4> words { "DateDiff", "Get", ".contains", ".unContains" };
    for (std::string_view word : words) {
        if (text.find(word) != std::string_view::npos)
            return true;
    }
    return false;
}

// The number FormulaEngine::calculate reads from an operand that holds `number`: its text as an
// operator reads it (FormulaNumber::printOperand) read back, or nothing where that text is no plain
// number (the text path then decides, failing where it fails). A whole number below 10^15 prints
// as its digits, which read back as the same number.
std::optional<double> operandNumber(double number)
{
    if (number == std::trunc(number) && std::fabs(number) < 1e15 && !(number == 0 && std::signbit(number)))
        return number;
    std::string text = FormulaNumber::printOperand(number);
    // A plain number holds no quote and no date, so it is read as a number by every operator.
    if (!FormulaToken::isNumerics(text))
        return std::nullopt;
    return FormulaText::parseDecimal(text);
}

// The number FormulaEngine::calculate reads from an arithmetic result, which it holds as
// FormulaNumber::printResult printed it; nothing where the text path decides. A whole result below
// 2^53 prints as its digits and reads back as itself, a negative zero as "0".
std::optional<double> resultNumber(double result)
{
    if (!std::isfinite(result))
        return std::nullopt;
    if (result == std::trunc(result) && std::fabs(result) < 9007199254740992.0)
        return result + 0.0;
    std::string text = FormulaNumber::printResult(result);
    if (!FormulaToken::isNumerics(text))
        return std::nullopt;
    return FormulaText::parseDecimal(text);
}

bool isArithmeticOperator(int type)
{
    return type == FormulaToken::Plus || type == FormulaToken::Minus || type == FormulaToken::Multiply || type == FormulaToken::Divide;
}

} // namespace

FormulaPlan::FormulaPlan(std::string formula, std::vector<std::string> names)
    : m_names(std::move(names))
{
    if (formula.empty() || formula.find_first_of(markers) != std::string::npos || m_names.size() >= nameLimit)
        return;
    for (const std::string& name : m_names) {
        if (name.empty() || name.find_first_of(markers) != std::string::npos)
            return;
    }
    // The names are put in their places as the text form does, one after another, so a name that
    // holds another or that an earlier replacement clips reads the same way here.
    for (size_t i = 0; i < m_names.size(); ++i)
        formula = FormulaText::replaceAll(formula, m_names[i], "\x01" + std::string(i + 1, '\x02') + "\x01");
    if (formula.find(representativeDigits) != std::string::npos)
        return;

    std::string piece;
    for (size_t i = 0; i < formula.size(); ++i) {
        if (formula[i] != '\x01') {
            piece.push_back(formula[i]);
            continue;
        }
        size_t end = formula.find('\x01', i + 1);
        m_pieces.push_back(std::move(piece));
        piece.clear();
        m_slotNames.push_back(end - i - 2);
        i = end;
    }
    m_pieces.push_back(std::move(piece));

    // A name that a value's first or last character could help to spell would be replaced inside
    // the value by the text form; a plan takes no formula where a name's character borders a slot.
    auto bordersName = [&](char c) {
        for (const std::string& name : m_names) {
            if (name.find(c) != std::string::npos)
                return true;
        }
        return false;
    };
    for (size_t k = 0; k < m_slotNames.size(); ++k) {
        const std::string& before = m_pieces[k];
        const std::string& after = m_pieces[k + 1];
        bool adjacentBefore = before.empty() && k > 0;
        bool adjacentAfter = after.empty() && k + 1 < m_slotNames.size();
        if (adjacentBefore || adjacentAfter)
            return;
        if ((!before.empty() && bordersName(before.back())) || (!after.empty() && bordersName(after.front())))
            return;
    }
    for (const std::string& name : m_names)
        m_nameFitsNumbers.push_back(name.find_first_not_of("0123456789+-.") == std::string::npos);
    m_usable = true;
}

std::shared_ptr<const FormulaPlan> FormulaPlan::shared(const std::string& formula, const std::vector<std::string>& names)
{
    static constexpr size_t planLimit = 256;
    static std::mutex lock;
    static std::unordered_map<std::string, std::shared_ptr<const FormulaPlan>> plans;

    // The key joins the texts with a marker, which no text of a usable plan holds.
    std::string key = formula;
    for (const std::string& name : names) {
        key.push_back('\x01');
        key += name;
    }
    bool markerFree = formula.find('\x01') == std::string::npos
        && std::none_of(names.begin(), names.end(), [](const std::string& name) { return name.find('\x01') != std::string::npos; });
    if (!markerFree)
        return std::make_shared<const FormulaPlan>(formula, names);
    std::lock_guard guard(lock);
    auto found = plans.find(key);
    if (found != plans.end())
        return found->second;
    if (plans.size() >= planLimit)
        plans.clear();
    auto plan = std::make_shared<const FormulaPlan>(formula, names);
    plans.emplace(std::move(key), plan);
    return plan;
}

std::string FormulaPlan::render(std::string formula, const std::vector<std::string>& names, const std::vector<std::string>& texts)
{
    for (size_t i = 0; i < names.size() && i < texts.size(); ++i)
        formula = FormulaText::replaceAll(formula, names[i], texts[i]);
    return formula;
}

std::optional<FormulaPlan::Kind> FormulaPlan::kindOf(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    if (isAsciiDigit(text.front()))
        return FormulaToken::isNumerics(text) ? std::optional(Kind::Unsigned) : std::nullopt;
    if (text.front() == '-')
        return text.size() > 1 && isAsciiDigit(text[1]) && FormulaToken::isNumerics(text) ? std::optional(Kind::Negative) : std::nullopt;
    // A closing quote after a backslash would not end the text, so the formula would read on.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"' && text[text.size() - 2] != '\\')
        return Kind::Quoted;
    return std::nullopt;
}

std::string FormulaPlan::representative(Kind kind, size_t name) const
{
    char index[8];
    std::snprintf(index, sizeof index, "%04zu", name);
    switch (kind) {
    case Kind::Unsigned:
        return std::string(representativeDigits) + index;
    case Kind::Negative:
        return "-" + std::string(representativeDigits) + index;
    case Kind::Quoted:
        return "\"\x03" + std::string(index) + "\"";
    }
    return {};
}

FormulaPlan::Shape FormulaPlan::makeShape(const std::vector<Kind>& kinds) const
{
    Shape shape;
    std::string text = m_pieces[0];
    for (size_t k = 0; k < m_slotNames.size(); ++k) {
        text += representative(kinds[m_slotNames[k]], m_slotNames[k]);
        text += m_pieces[k + 1];
    }
    if (needsRewriting(text))
        return shape;
    try {
        shape.tokens = FormulaEngine::parseExpression(text);
    } catch (const FormulaError&) {
        return shape;
    }
    for (size_t index = 0; index < shape.tokens.size(); ++index) {
        const FormulaToken& token = shape.tokens[index];
        if (!token.isOperand())
            continue;
        for (size_t name = 0; name < m_names.size(); ++name) {
            std::string expected = representative(kinds[name], name);
            if (kinds[name] == Kind::Negative)
                expected.erase(0, 1);
            if (token.value() == expected) {
                shape.slots.emplace_back(index, name);
                break;
            }
        }
    }
    // Each place of a name must have become one operand of its own.
    shape.usable = shape.slots.size() == m_slotNames.size();
    shape.slotName.assign(shape.tokens.size(), -1);
    for (auto [index, name] : shape.slots)
        shape.slotName[index] = static_cast<int>(name);
    shape.arithmetic = shape.usable && !shape.tokens.empty() && !shape.tokens.back().isOperand()
        && std::all_of(shape.tokens.begin(), shape.tokens.end(), [](const FormulaToken& token) {
               return token.isOperand() ? token.type() == FormulaToken::Number : isArithmeticOperator(token.type());
           });
    return shape;
}

std::optional<qx::Value> FormulaPlan::arithmetic(const Shape& shape, const std::vector<std::string>& texts, std::span<const Kind> kinds)
{
    // FormulaEngine::calcExpression on the filled tokens, step by step: each operand and each result
    // is read as the number calculate() reads from its text, and the last result is printed as
    // calculate() prints it. Where a step would not read a plain number, or would fail, the tokens
    // decide instead.
    constexpr size_t depth = 32;
    double stack[depth];
    size_t size = 0;
    double last = 0;
    for (size_t index = 0; index < shape.tokens.size(); ++index) {
        const FormulaToken& token = shape.tokens[index];
        if (token.isOperand()) {
            double number;
            if (int name = shape.slotName[index]; name >= 0) {
                // The value's token, with the sign the formula puts before it (FormulaToken::getNumeric).
                std::string_view text = texts[static_cast<size_t>(name)];
                if (kinds[static_cast<size_t>(name)] == Kind::Negative)
                    text.remove_prefix(1);
                number = FormulaText::parseDecimal(text);
                if (token.unitaryNode() && token.unitaryNode()->type() == FormulaToken::Minus)
                    number = -number;
            } else {
                qx::Value numeric = token.getNumeric();
                if (!numeric.isDouble())
                    return std::nullopt;
                number = numeric.asDouble();
            }
            std::optional<double> read = operandNumber(number);
            if (!read || size == depth)
                return std::nullopt;
            stack[size++] = *read;
            continue;
        }
        if (size < 2)
            return std::nullopt;
        double b = stack[--size];
        double a = stack[--size];
        double result = 0;
        switch (token.type()) {
        case FormulaToken::Plus:
            result = a + b;
            break;
        case FormulaToken::Minus:
            result = a - b;
            break;
        case FormulaToken::Multiply:
            result = a * b;
            break;
        case FormulaToken::Divide:
            if (b == 0)
                return std::nullopt;
            result = a / b;
            break;
        default:
            return std::nullopt;
        }
        std::optional<double> read = resultNumber(result);
        if (!read)
            return std::nullopt;
        stack[size++] = *read;
        last = result;
    }
    if (size != 1)
        return std::nullopt;
    return qx::Value(FormulaNumber::printResult(last));
}

std::optional<qx::Value> FormulaPlan::evaluate(const std::vector<std::string>& texts) const
{
    if (!m_usable || texts.size() != m_names.size())
        return std::nullopt;
    // The kinds of a few values are kept on the stack: a column evaluates its plan once per line.
    constexpr size_t fewNames = 16;
    std::array<Kind, fewNames> fewKinds;
    std::vector<Kind> manyKinds;
    if (texts.size() > fewNames)
        manyKinds.resize(texts.size());
    std::span<Kind> kinds = texts.size() > fewNames ? std::span<Kind>(manyKinds) : std::span<Kind>(fewKinds.data(), texts.size());
    // Read only for quoted texts; most lines hold numbers alone.
    std::vector<std::optional<FormulaToken>> quotedTokens;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        std::optional<Kind> kind = kindOf(text);
        if (!kind)
            return std::nullopt;
        // A number holds only digits, a point and a sign; only a quoted text can lead elsewhere.
        if (*kind == Kind::Quoted && needsRewriting(text))
            return std::nullopt;
        // A later name inside the value would be replaced there by the text form. A number's text
        // holds only digits, a sign and a point, so it holds no name with another character.
        for (size_t j = i + 1; j < m_names.size(); ++j) {
            if ((*kind == Kind::Quoted || m_nameFitsNumbers[j]) && text.find(m_names[j]) != std::string::npos)
                return std::nullopt;
        }
        if (*kind == Kind::Quoted) {
            try {
                FormulaScanner scanner { text };
                std::optional<FormulaToken> token = scanner.readNode();
                if (!token || token->value() != text || scanner.readNode())
                    return std::nullopt;
                quotedTokens.resize(texts.size());
                quotedTokens[i] = std::move(token);
            } catch (const FormulaError&) {
                return std::nullopt;
            }
        }
        kinds[i] = *kind;
    }

    const Shape* shape = nullptr;
    {
        std::lock_guard lock(m_lock);
        auto found = m_shapes.find(std::span<const Kind>(kinds));
        if (found == m_shapes.end()) {
            std::vector<Kind> key(kinds.begin(), kinds.end());
            auto made = std::make_unique<const Shape>(makeShape(key));
            found = m_shapes.emplace(std::move(key), std::move(made)).first;
        }
        shape = found->second.get();
    }
    if (!shape->usable)
        return std::nullopt;
    if (shape->arithmetic) {
        if (std::optional<qx::Value> result = arithmetic(*shape, texts, kinds))
            return result;
    }

    std::vector<FormulaToken> tokens = shape->tokens;
    for (auto [index, name] : shape->slots) {
        const std::string& text = texts[name];
        FormulaToken token = kinds[name] == Kind::Quoted ? *quotedTokens[name]
                                                         : FormulaToken(kinds[name] == Kind::Negative ? text.substr(1) : text);
        // The sign the formula puts before the operand stays with it.
        token.setUnitaryNode(tokens[index].unitaryNode());
        tokens[index] = std::move(token);
    }
    return FormulaEngine::calcExpression(tokens);
}
