#pragma once

#include "platform/base/Value.h"

#include <optional>
#include <string>
#include <string_view>

// One condition of a column style, read once for the column and then tested against each cell.
//
// Most conditions compare the value with a number ("v>=5000"); for a cell whose value is a plain
// number such a test is made directly, reading both numbers exactly as the formula language reads
// them, instead of writing the cell into the formula text and evaluating it. Every other condition
// and value goes through FormulaEngine with the value token replaced.
class ReportConditionStyle {
public:
    explicit ReportConditionStyle(const qx::Value& condition);

    // Only conditions that start with the value token are ever tested.
    bool startsWithValue() const { return m_startsWithValue; }
    // Whether the condition holds for the cell text: the value of a numeric column stands unquoted
    // when it is a plain number, anything else as an escaped double-quoted literal. Raises
    // FormulaError when the evaluator rejects the condition.
    bool holds(const std::string& text, bool numericColumn) const;

    bool italic() const { return m_italic; }
    bool underline() const { return m_underline; }
    const qx::Value& fontColor() const { return m_fontColor; }

    // The rule as it is evaluated: a single "=" outside quoted literals compares, as "==" does,
    // since the formula language knows no other meaning for it and the server writes equality so.
    static std::string normalizedRule(std::string_view rule);

private:
    enum class Comparison { Equal, NotEqual, Greater, Less, GreaterOrEqual, LessOrEqual };
    // A plain number read the way the evaluator reads a number operand, or nothing when the
    // evaluator would not read it as a plain number.
    static std::optional<double> numberOperand(std::string_view);
    void readNumberComparison();

    std::string m_rule;
    bool m_startsWithValue { false };
    bool m_italic { false };
    bool m_underline { false };
    qx::Value m_fontColor;
    std::optional<Comparison> m_comparison;
    double m_constant { 0 };
};
