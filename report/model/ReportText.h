#pragma once

#include "platform/base/Value.h"

#include <string>
#include <string_view>

// Text helpers that the report models share.
class ReportText {
public:
    ReportText() = delete;

    // Every occurrence of the part replaced, left to right.
    static std::string replacingAll(std::string_view text, std::string_view part, std::string_view with);
    // The text without white space (Unicode's White_Space, as the regular expression "\s" reads it),
    // except inside double-quoted literals, where a backslash-escaped quote does not end the literal.
    static std::string removingWhiteSpaceOutsideQuotes(std::string_view text);
    // Every standalone identifier "v" (not part of a longer name, not inside a double-quoted literal)
    // replaced by the operand.
    static std::string replacingValueToken(std::string_view condition, std::string_view operand);
    // A text as it stands inside a double-quoted literal of the formula language: every double
    // quote escaped with a backslash, so the text can never end the literal.
    static std::string formulaLiteral(std::string_view text);
    // The text form of a value with "<null>" and "(null)" removed.
    static std::string cleanedText(const qx::Value&);
    // Whether a value passes the not-null test: none, null, the empty text, "(null)" and "<null>" fail.
    static bool isPresent(const qx::Value&);
};
