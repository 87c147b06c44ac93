#pragma once

#include "form/expression/FormulaToken.h"
#include "platform/base/Value.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A formula that is evaluated many times with different values in place of the same names, such as
// a sub-form column's formula for each of its lines. The text form puts the values into the formula
// (each name replaced everywhere, in the order given) and evaluates the text. A plan parses the
// formula once into reverse Polish tokens with a slot for each name and, for each set of values,
// fills the slots of a copy of those tokens, which gives the same result without scanning the text.
//
// A plan takes only values it can place exactly as the text would read them: plain numbers (with or
// without a leading "-") and quoted texts. For anything else, and for formulas with conditions,
// functions or text tests, evaluate() gives nothing and the caller evaluates the text.
// evaluate() may run on any thread.
class FormulaPlan {
public:
    FormulaPlan(std::string formula, std::vector<std::string> names);

    // The plan for a formula and names, made once and kept for the next caller with the same ones:
    // every line of a column asks for the same plan. Any thread.
    static std::shared_ptr<const FormulaPlan> shared(const std::string& formula, const std::vector<std::string>& names);

    // The formula with texts[i] in place of names[i], replaced in order, as the text form reads it.
    static std::string render(std::string formula, const std::vector<std::string>& names, const std::vector<std::string>& texts);

    // The result of FormulaEngine::eval on the rendered formula, or nothing when the plan cannot
    // stand in for it. Raises FormulaError where evaluating the text would.
    std::optional<qx::Value> evaluate(const std::vector<std::string>& texts) const;

private:
    enum class Kind : uint8_t { Unsigned, Negative, Quoted };
    struct Shape {
        bool usable { false };
        std::vector<FormulaToken> tokens;
        // The token index of each slot and the name it stands for.
        std::vector<std::pair<size_t, size_t>> slots;
        // Only numbers and the four arithmetic operators, ending in an operator: then the plan
        // computes with the numbers themselves instead of the tokens' texts (see arithmetic()).
        bool arithmetic { false };
        // For each token, the name its slot stands for, or -1 for a token of the formula's own.
        std::vector<int> slotName;
    };
    static std::optional<Kind> kindOf(const std::string& text);
    std::string representative(Kind, size_t name) const;
    Shape makeShape(const std::vector<Kind>&) const;
    static std::optional<qx::Value> arithmetic(const Shape&, const std::vector<std::string>& texts, std::span<const Kind> kinds);
    // Orders lists of kinds, so that a shape is found by the kinds of one evaluation without making a
    // list of them first.
    struct KindsOrder {
        using is_transparent = void;
        bool operator()(std::span<const Kind> a, std::span<const Kind> b) const
        {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
        }
    };

    std::vector<std::string> m_names;
    // Whether each name is made only of the characters a number's text holds.
    std::vector<bool> m_nameFitsNumbers;
    bool m_usable { false };
    // The formula cut at the names: m_pieces has one more entry than m_slotNames.
    std::vector<std::string> m_pieces;
    std::vector<size_t> m_slotNames;
    mutable std::mutex m_lock;
    // A shape, once made, stays for the plan's life: evaluate() reads it after letting go of the lock.
    mutable std::map<std::vector<Kind>, std::unique_ptr<const Shape>, KindsOrder> m_shapes;
};
