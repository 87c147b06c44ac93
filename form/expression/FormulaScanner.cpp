#include "form/expression/FormulaScanner.h"

#include "form/expression/FormulaError.h"
#include "form/expression/FormulaText.h"

#include <utility>

namespace {

bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

FormulaScanner::FormulaScanner(std::string expression)
    : m_expression(std::move(expression))
    , m_text(FormulaText::toUTF16(m_expression))
{
}

void FormulaScanner::releasAssert(std::string message)
{
    throw FormulaError(std::move(message));
}

std::optional<FormulaToken> FormulaScanner::readNode()
{
    std::u16string token;
    char32_t last = 0;
    bool inString = false;
    std::optional<size_t> blankMark;
    size_t start = m_position;

    while (m_position < m_text.size()) {
        // A character outside the basic plane is read whole, so it is never cut into halves.
        size_t width = 1;
        char32_t c = m_text[m_position];
        if (isHighSurrogate(m_text[m_position]) && m_position + 1 < m_text.size() && isLowSurrogate(m_text[m_position + 1])) {
            c = 0x10000 + ((static_cast<char32_t>(m_text[m_position]) - 0xD800) << 10) + (m_text[m_position + 1] - 0xDC00);
            width = 2;
        }
        auto take = [&] {
            if (token.empty())
                start = m_position;
            token.append(m_text, m_position, width);
            last = c;
            m_position += width;
        };

        bool delimiter = c == '"' && (m_position == 0 || m_text[m_position - 1] != '\\');
        if (delimiter) {
            if (inString) {
                take();
                break;
            }
            if (!token.empty())
                break;
            take();
            inString = true;
            continue;
        }
        if (inString) {
            take();
            continue;
        }
        if (FormulaToken::isWhileSpace(c)) {
            if (blankMark && m_position - *blankMark >= 2) {
                releasAssert("表达式\"{" + m_expression + "}\"在位置({" + std::to_string(m_position) + "})上的字符非法!");
            }
            if (!token.empty())
                blankMark = m_position;
            else
                blankMark.reset();
            m_position += width;
            continue;
        }
        if (!token.empty() && !FormulaToken::isCongener(last, c))
            break;
        take();
        if (!FormulaToken::needMoreOperator(c))
            break;
    }

    if (token.empty())
        return std::nullopt;
    std::string text = FormulaText::toUTF8(token);
    FormulaToken node(text);
    if (node.type() == FormulaToken::Illegal)
        releasAssert("表达式\"{" + m_expression + "}\"在位置({" + std::to_string(start) + "})上的字符\"{" + text + "}\"非法!");
    return node;
}
