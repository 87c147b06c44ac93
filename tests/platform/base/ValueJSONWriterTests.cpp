/*
 * Holds Value::toJSON to the output of nlohmann's compact dump. The helpers rebuild a Value as a
 * library document, recursively, and dump it, and the first test compares that text with the
 * writer's over a table of edge cases. The second test starts from JSON text instead, and checks
 * that what is written reads back equal and matches the library's own parse and dump.
 */
#include "platform/base/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

using qx::Value;

namespace {

// The library's document of a Value, made the way Value was written before it had its own writer.
nlohmann::ordered_json libraryDocument(const Value& value)
{
    // None has no JSON form of its own, so it becomes null here as Null does. That is what the
    // case "none inside containers" expects of the writer.
    switch (value.type()) {
    case Value::Type::None:
    case Value::Type::Null:
        return nullptr;
    case Value::Type::Boolean:
        return value.asBool();
    case Value::Type::Integer:
        return value.asInteger();
    case Value::Type::Double:
        return value.asDouble();
    case Value::Type::String:
        return value.asString();
    case Value::Type::Array: {
        auto result = nlohmann::ordered_json::array();
        for (auto& item : value.items())
            result.push_back(libraryDocument(item));
        return result;
    }
    case Value::Type::Dictionary: {
        auto result = nlohmann::ordered_json::object();
        // ordered_json puts a new key at the end, so the entries keep the dictionary's order and a
        // writer that sorted "z", "a", "m" would fail.
        for (auto& [key, item] : value.entries())
            result[key] = libraryDocument(item);
        return result;
    }
    }
    // The switch has no default, so this return serves only a type that no case names.
    return nullptr;
}

std::string libraryText(const Value& value)
{
    // The indent of -1 gives the compact form, false keeps non-ASCII text unescaped, and the
    // replace handler writes U+FFFD for invalid UTF-8, where the default handler would throw.
    return libraryDocument(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

// Stored files and request bodies are compared byte for byte, so Value's own writer must give
// exactly what the library's compact dump gives: numbers in its shortest form, every escape it
// makes, non-ASCII text kept, invalid UTF-8 replaced as it replaces it.
TEST(ValueJSONWriter, WritesExactlyWhatTheLibraryDumpWrites)
{
    struct Case {
        const char* name;
        Value value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // NaN and the infinities are expected as null, which is how the library dumps them. The text
    // with a zero byte is built with its length, 6, because a bare literal would end after "nul".
    Case cases[] = {
        { "none", Value() },
        { "null", Value::null() },
        { "booleans", Value::array({ true, false }) },
        { "integers", Value::array({ 0, -1, 42, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max() }) },
        { "doubles",
            Value::array({ 0.0, -0.0, 0.1, 1.0, 100.0, -2.5, 1e15, 1e16, 1e21, 1e-4, 1e-5, 1e-7, 2.5e-5, 123456789.123, 1.0 / 3,
                5e-324, 1.7976931348623157e308, 1.8446744073709552e19, 1234.56 + 1.0 / 7 }) },
        { "numbers that JSON cannot hold", Value::array({ std::nan(""), inf, -inf }) },
        { "plain texts", Value::array({ "", "plain", "/slash/", "tab\tin" }) },
        { "Chinese and emoji", Value::array({ "客户审批流程（华东区）", "emoji 😀 and ✓", "é à ü" }) },
        { "escapes", Value::array({ "a\"b", "back\\slash", "\b\f\n\r\t", "\x01\x1f", "\x7f kept", std::string("nul\0in", 6) }) },
        { "invalid UTF-8",
            Value::array({ std::string("\xff"), std::string("abc\xe4\xb8"), std::string("\xed\xa0\x80"), std::string("\xc0\xaf"),
                std::string("\xf4\x90\x80\x80"), std::string("好\xffx\"y"), std::string("\x80\x80") }) },
        { "keys with escapes and Chinese", Value::dictionary({ { "名称", 1 }, { "a\"b\n", 2 }, { "", 3 } }) },
        { "empty containers", Value::array({ Value::array(), Value::dictionary() }) },
        { "insertion order", Value::dictionary({ { "z", 1 }, { "a", 2 }, { "m", 3 } }) },
        { "nesting", Value::fromJSON(R"({"dto":{"success":true,"data":[{"Id":"1","Lines":[[1,2.5,[null,{"k":"值"}]]]}],"total":1}})") },
        { "none inside containers", Value::array({ Value(), Value::dictionary({ { "k", Value::array({ Value() }) } }) }) },
    };
    for (auto& test : cases)
        EXPECT_EQ(test.value.toJSON(), libraryText(test.value)) << test.name;
}

TEST(ValueJSONWriter, ValidDocumentsReadBackEqual)
{
    const char* documents[] = {
        R"({"a":[1,-2,3.5,1e-7,true,false,null],"文本":"引号\"与\\反斜杠\n换行","嵌套":{"空":{},"列表":[[]]}})",
        R"(["\u0001\u001f","😀",1.7976931348623157e308])",
    };
    for (const char* document : documents) {
        Value value = Value::fromJSON(document);
        // A failed read gives none, which would make the comparisons below meaningless, so the
        // test stops here.
        ASSERT_TRUE(value.isContainer()) << document;
        EXPECT_EQ(Value::fromJSON(value.toJSON()), value) << document;
        // Value equality treats 1 and 1.0 as the same, so only the comparison of texts shows that
        // the kind of each number and the order of keys were kept.
        EXPECT_EQ(value.toJSON(), nlohmann::ordered_json::parse(document).dump()) << document;
    }
}
