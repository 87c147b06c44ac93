/*
 * Cuts a formula into tokens, one per readNode() call, each call resuming at the m_position the
 * last one left. The constructor picks the form to walk, the bytes themselves for ASCII and a
 * UTF-16 copy otherwise, and one template reads both. Characters are gathered while FormulaToken's
 * character rules join them; the gathered text is then classified by building a FormulaToken, and
 * an Illegal one raises FormulaError.
 */
#include "form/expression/FormulaScanner.h"

#include "form/expression/FormulaError.h"
#include "form/expression/FormulaText.h"

#include <algorithm>
#include <type_traits>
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
{
    // Without the cast, a platform with signed char would see bytes from 0x80 up as negative and
    // take them for ASCII.
    m_isASCII = std::all_of(m_expression.begin(), m_expression.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!m_isASCII)
        m_text = FormulaText::toUTF16(m_expression);
}

void FormulaScanner::releasAssert(std::string message)
{
    throw FormulaError(std::move(message));
}

std::optional<FormulaToken> FormulaScanner::readNode()
{
    if (m_isASCII)
        return readNodeIn(std::string_view(m_expression));
    return readNodeIn(std::u16string_view(m_text));
}

template<typename Char>
std::optional<FormulaToken> FormulaScanner::readNodeIn(std::basic_string_view<Char> text)
{
    std::basic_string<Char> token;
    char32_t last = 0;
    bool inString = false;
    std::optional<size_t> blankMark;
    size_t start = m_position;

    while (m_position < text.size()) {
        // A character outside the basic plane is read whole, so it is never cut into halves.
        size_t width = 1;
        char32_t c = text[m_position];
        if (isHighSurrogate(text[m_position]) && m_position + 1 < text.size() && isLowSurrogate(text[m_position + 1])) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((static_cast<char32_t>(text[m_position]) - 0xD800) << 10) + (text[m_position + 1] - 0xDC00);
            width = 2;
        }
        auto take = [&] {
            if (token.empty())
                start = m_position;
            if (width == 1)
                token.push_back(text[m_position]);
            else
                token.append(text.substr(m_position, width));
            last = c;
            m_position += width;
        };

        bool delimiter = c == '"' && (m_position == 0 || text[m_position - 1] != '\\');
        if (delimiter) {
            if (inString) {
                take();
                break;
            }
            // A quote right after other characters ends their token and stays unread, so the next
            // call opens the text with it.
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
            // A blank inside a token is dropped, so "1 2" reads as 12. In "1 2 3" the blank at 3
            // lies two past the mark at 1 and raises; adjacent blanks differ by 1 and only move
            // the mark.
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
        // A character such as + or a parenthesis is complete by itself, so "-5" yields "-" and
        // then "5".
        if (!FormulaToken::needMoreOperator(c))
            break;
    }

    if (token.empty())
        return std::nullopt;
    std::string tokenText;
    if constexpr (std::is_same_v<Char, char>)
        tokenText = std::move(token);
    else
        tokenText = FormulaText::toUTF8(token);
    FormulaToken node(std::move(tokenText));
    if (node.type() == FormulaToken::Illegal)
        releasAssert("表达式\"{" + m_expression + "}\"在位置({" + std::to_string(start) + "})上的字符\"{" + node.value() + "}\"非法!");
    return node;
}
