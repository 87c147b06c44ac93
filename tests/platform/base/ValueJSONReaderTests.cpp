#include "platform/base/JSONReader.h"
#include "platform/base/Value.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <random>

using qx::Value;

namespace {

// What the library's own parser makes of a text, as a Value: the reference for the reader. Its
// duplicate keys keep their first place and their last value, as Value's do; integers past 64
// signed bits become doubles, as Value keeps them.
Value fromLibrary(const nlohmann::ordered_json& document)
{
    switch (document.type()) {
    case nlohmann::json::value_t::null:
        return Value::null();
    case nlohmann::json::value_t::boolean:
        return Value(document.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return Value(document.get<long long>());
    case nlohmann::json::value_t::number_unsigned:
        return Value(document.get<unsigned long long>());
    case nlohmann::json::value_t::number_float:
        return Value(document.get<double>());
    case nlohmann::json::value_t::string:
        return Value(document.get<std::string>());
    case nlohmann::json::value_t::array: {
        Value array = Value::array();
        for (auto& item : document)
            array.append(fromLibrary(item));
        return array;
    }
    case nlohmann::json::value_t::object: {
        Value dictionary = Value::dictionary();
        for (auto& [key, item] : document.items())
            dictionary.set(key, fromLibrary(item));
        return dictionary;
    }
    default:
        return {};
    }
}

// The reader must answer every text exactly as the library's parser does: the same value, with
// the same kinds of numbers, or a refusal in the library's own words.
void expectReadAsTheLibraryReads(const std::string& text)
{
    SCOPED_TRACE(text.size() < 200 ? text : text.substr(0, 200) + "…");
    std::string expectedError;
    Value expected;
    try {
        expected = fromLibrary(nlohmann::ordered_json::parse(text));
    } catch (const std::exception& exception) {
        expectedError = exception.what();
    }
    std::string error;
    Value read = Value::fromJSON(text, &error);
    if (!expectedError.empty()) {
        EXPECT_TRUE(read.isNone());
        EXPECT_EQ(error, expectedError);
        return;
    }
    ASSERT_FALSE(read.isNone()) << error;
    // The written form tells 1 from 1.0, so it compares the kinds of numbers too.
    EXPECT_EQ(read.toJSON(), expected.toJSON());
    EXPECT_EQ(read.type(), expected.type());
}

TEST(ValueJSONReader, ReadsEveryEdgeAsTheLibraryDoes)
{
    const char* texts[] = {
        // Numbers at the edges of their kinds.
        "0", "-0", "-0.0", "1.0", "1E2", "1e-2", "-1.5e-7", "9223372036854775807", "9223372036854775808",
        "-9223372036854775808", "-9223372036854775809", "18446744073709551615", "18446744073709551616",
        "123456789012345678901234567890", "1e308", "1e400", "-1e400", "4.9e-324", "1e-400", "0.1e", "01", "-", "1.",
        ".5", "+1", "0x10", "NaN", "Infinity",
        // Texts: escapes, surrogates, control characters, bad UTF-8.
        R"("a\"b\\c\/d\b\f\n\r\t")", R"("\u0000")", R"("\u00e9\u4e2d")", R"("\ud83d\ude00")", R"("\ud800")",
        R"("\udc00")", R"("\ud800\u0041")", "\"a\tb\"", "\"a\x01" "b\"", "\"\xff\"", "\"\xc0\xaf\"", "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"", "\"中文\"", R"("\x")", "\"unterminated",
        // Structure.
        "", "   ", "[]", "{}", "[1,]", "{\"a\":1,}", "[1 2]", "{\"a\" 1}", "{1:2}", "[[[]]]", "[] x", "[]  ", "\xEF\xBB\xBF{}",
        "\xEF\xBB\xBF", "{\"a\":1,\"b\":2,\"a\":3}", "{\"\":null}", "[true,false,null]", "[tru]", "nul", "{\"a\":[1,{\"b\":[]}]}",
        "\n\t\r {\"k\" :\n[ 1 , 2 ] }\n",
    };
    for (const char* text : texts)
        expectReadAsTheLibraryReads(text);
}

// Random documents of every kind of value, written with random spacing and escapes, read as the
// library reads them; every tenth is broken by a cut or a stray byte.
TEST(ValueJSONReader, ReadsRandomDocumentsAsTheLibraryDoes)
{
    std::mt19937 random(20261214);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::vector<std::string> pieces = { "a", "中", "\\n", "\\\"", "\\u00e9", "\\ud83d\\ude00", "\\\\", " ", "é", "key", "\\/" };
    auto text = [&] {
        std::string out = "\"";
        for (int i = pick(6); i > 0; --i)
            out += pieces[static_cast<size_t>(pick(static_cast<int>(pieces.size())))];
        return out + "\"";
    };
    auto space = [&] { return std::string(static_cast<size_t>(pick(3) == 0 ? pick(3) : 0), ' '); };
    std::function<std::string(int)> document = [&](int depth) -> std::string {
        switch (depth > 4 ? pick(6) : pick(8)) {
        case 0:
            return "null";
        case 1:
            return pick(2) ? "true" : "false";
        case 2:
            return std::to_string(static_cast<long long>(random()) - (1LL << 31)) + (pick(3) == 0 ? "000000000000" : "");
        case 3: {
            std::uniform_real_distribution<double> real(-1e6, 1e6);
            char buffer[64];
            snprintf(buffer, sizeof(buffer), pick(2) ? "%.17g" : "%.3e", real(random));
            return buffer;
        }
        case 4:
        case 5:
            return text();
        case 6: {
            std::string out = "[" + space();
            for (int i = pick(5); i > 0; --i)
                out += document(depth + 1) + (i > 1 ? "," + space() : "");
            return out + "]";
        }
        default: {
            std::string out = "{" + space();
            for (int i = pick(5); i > 0; --i)
                out += (pick(4) ? text() : std::string("\"k\"")) + ":" + space() + document(depth + 1) + (i > 1 ? "," : "");
            return out + space() + "}";
        }
        }
    };
    for (int round = 0; round < 3000; ++round) {
        std::string one = document(0);
        if (round % 10 == 9 && !one.empty()) {
            if (pick(2))
                one.resize(static_cast<size_t>(pick(static_cast<int>(one.size()))));
            else
                one.insert(static_cast<size_t>(pick(static_cast<int>(one.size()))), 1, "]}\",:x\x01"[pick(7)]);
        }
        expectReadAsTheLibraryReads(one);
    }
}

// A document larger than the texts the reading thread keeps a parser for is read the same way, and
// its bounds still hold.
TEST(ValueJSONReader, LargeDocumentsKeepTheBounds)
{
    std::string rows = "[";
    for (int i = 0; i < 40000; ++i)
        rows += std::string(i ? "," : "") + R"({"Id":)" + std::to_string(i) + R"(,"Name":"名称)" + std::to_string(i) + R"("})";
    rows += "]";
    ASSERT_GT(rows.size(), 1024u * 1024u);
    expectReadAsTheLibraryReads(rows);
    std::string error;
    EXPECT_TRUE(qx::JSONReader::read(rows, &error, 100000).isNone());
    EXPECT_EQ(error, "JSON of more than 100000 values");
    EXPECT_EQ(qx::JSONReader::read(rows, &error, 120001).count(), 40000u);
}

} // namespace
