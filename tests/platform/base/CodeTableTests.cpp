#include "platform/base/CodeTable.h"

#include <gtest/gtest.h>

using qx::Value;

namespace {

// A code table with gaps, a negative code and a code past 32 bits, as servers number things.
enum class Shade : int64_t {
    Dark = -1,
    Light = 1,
    Pale = 3,
    Far = 4294967296,
};

constexpr qx::CodeTable shades { Shade::Dark, Shade::Light, Shade::Pale, Shade::Far };

} // namespace

TEST(CodeTable, ReadsOnlyTheNumbersItLists)
{
    struct Case {
        Value value;
        std::optional<Shade> read;
    } cases[] = {
        { 1, Shade::Light },
        { -1, Shade::Dark },
        { 3.0, Shade::Pale },
        { static_cast<int64_t>(4294967296), Shade::Far },
        { "3", Shade::Pale },
        { "1 ", Shade::Light },
        // The numbers between and beside the table's are none, not a neighbour's.
        { 0, std::nullopt },
        { 2, std::nullopt },
        { 5, std::nullopt },
        // A number whose low 32 bits are a code's is not that code.
        { static_cast<int64_t>(4294967297), std::nullopt },
        { static_cast<int64_t>(4294967299), std::nullopt },
        { "4294967299", std::nullopt },
        // No value, a null, an empty text, a text without a number, a flag and a container.
        { Value(), std::nullopt },
        { Value::null(), std::nullopt },
        { "", std::nullopt },
        { "x", std::nullopt },
        { true, std::nullopt },
        { Value::array({ 1 }), std::nullopt },
        { Value::dictionary({ { "code", 1 } }), std::nullopt },
    };
    for (auto& c : cases)
        EXPECT_EQ(shades.fromValue(c.value), c.read) << c.value.description();

    EXPECT_EQ(shades.fromValue(Value(2), Shade::Light), Shade::Light) << "the fallback stands for a number outside the table";
    EXPECT_EQ(shades.fromValue(Value(3), Shade::Light), Shade::Pale);
    static_assert(shades.fromNumber(3) == Shade::Pale && !shades.fromNumber(2), "the table reads at compile time too");
    static_assert(shades.codes().size() == 4);
}
