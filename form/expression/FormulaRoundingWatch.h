#pragma once

#include <string_view>

// Watches the evaluations that run on this thread while it lives for the roundings of their
// numbers: a number read whose digits no double holds exactly, an operation whose exact result is
// no double, a result printed with other digits than its number has. An amount in words must not say
// a computed amount whose digits a rounding of its size may have changed; a caller that needs to
// know watches its evaluation with one. Watches nest: the inner one hides the outer one.
//
// With no watch on the thread the notes cost one test each.
class FormulaRoundingWatch {
public:
    FormulaRoundingWatch();
    ~FormulaRoundingWatch();
    FormulaRoundingWatch(const FormulaRoundingWatch&) = delete;
    FormulaRoundingWatch& operator=(const FormulaRoundingWatch&) = delete;

    // The largest size (absolute value) of a number that was rounded, 0 when none was.
    double largestRounded() const { return m_largestRounded; }

    // Whether a watch is on this thread, so that a caller computes its notes only then.
    static bool active();
    // The number `value` was read from `text`, a plain decimal number.
    static void noteRead(std::string_view text, double value);
    // The number `value` was printed as `text`, a plain decimal number.
    static void notePrinted(double value, std::string_view text);
    // An operation's exact result was rounded to `value`.
    static void noteRounded(double value);

    // Whether a plain decimal number (an optional sign, digits, an optional fraction) is exactly
    // the double `value`.
    static bool isExactly(std::string_view text, double value);

private:
    FormulaRoundingWatch* m_outer;
    double m_largestRounded { 0 };
};
