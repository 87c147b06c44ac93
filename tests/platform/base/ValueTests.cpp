/*
 * Pins down how Value behaves as a shared container, as a JSON document and as a loosely typed
 * scalar. Containers are handles: plain copies share content, while copy and deepCopy separate it.
 * Reads that miss and texts that fail to parse give none, which is distinct from a JSON null, so
 * most tests check for it instead of expecting an exception. The hint tests compare the hinted
 * calls with plain get and set, and the last two hold the JSON reader to its limits on depth and
 * on the number of values.
 */
#include "platform/base/JSONReader.h"
#include "platform/base/Value.h"
#include "tests/JoinedText.h"

#include <gtest/gtest.h>

using qx::Value;
using testtext::joinedText;

TEST(Value, ContainersAreSharedByCopyAndSeparatedByCopy)
{
    Value list = Value::array({ 1, "two" });
    // Assignment shares the array, so the append through alias is seen through list: two items
    // become three.
    Value alias = list;
    alias.append(3.5);
    EXPECT_EQ(list.count(), 3u);

    Value shallow = list.copy();
    shallow.append(4);
    EXPECT_EQ(list.count(), 3u);

    Value inner = Value::dictionary({ { "k", 1 } });
    Value outer = Value::array({ inner });
    // copy separates only the outer array and its item is still the shared inner dictionary, so
    // the later write shows as 2 there. deepCopy duplicated inner too and keeps 1.
    Value shallowOuter = outer.copy();
    Value deepOuter = outer.deepCopy();
    inner.set("k", 2);
    EXPECT_EQ(shallowOuter.at(0).get("k").asInteger(), 2);
    EXPECT_EQ(deepOuter.at(0).get("k").asInteger(), 1);
}

TEST(Value, DictionaryKeepsInsertionOrderThroughUpdatesAndRemovals)
{
    Value map = Value::dictionary();
    // Keys go in from "key39" down to "key0" with i as the value, so "key0" holds 39 and "keyN"
    // stands at place 39 - N.
    for (int i = 0; i < 40; ++i)
        map.set("key" + std::to_string(39 - i), i);
    // An update keeps the key's place, so "key39" stays first.
    map.set("key39", "first");
    map.remove("key20");
    // Setting none stores no entry, so the count is 40 less the one removed, 39.
    map.set("none", Value());
    ASSERT_EQ(map.count(), 39u);
    EXPECT_EQ(map.keys().front(), "key39");
    EXPECT_EQ(map.get("key39").asString(), "first");
    EXPECT_FALSE(map.contains("key20"));
    EXPECT_FALSE(map.contains("none"));
    EXPECT_EQ(map.get("key0").asInteger(), 39);
    // "key18" was put in at place 21. Removing "key20" from place 19 moves every later entry down
    // by one, to place 20 for "key18".
    EXPECT_EQ(map.entries()[20].first, "key18");
}

TEST(Value, JSONRoundTripKeepsOrderTypesAndNonASCII)
{
    const char* text = R"({"z":1,"a":[true,null,2.5,"客户"],"m":{"x":"a\"b"},"big":18446744073709551615})";
    std::string error;
    Value value = Value::fromJSON(text, &error);
    ASSERT_TRUE(value.isDictionary()) << error;
    EXPECT_EQ(value.keys(), (std::vector<std::string> { "z", "a", "m", "big" }));
    EXPECT_TRUE(value["a"].at(0).isBoolean());
    EXPECT_TRUE(value["a"].at(1).isNull());
    // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit integer, so it is held as a
    // double. The nearest double is 2^64, which is why it is written back as
    // 1.8446744073709552e+19.
    EXPECT_TRUE(value["big"].isDouble());
    EXPECT_EQ(value.toJSON(), R"({"z":1,"a":[true,null,2.5,"客户"],"m":{"x":"a\"b"},"big":1.8446744073709552e+19})");
}

TEST(Value, InvalidJSONGivesNoneWithAReason)
{
    for (const char* text : { "", "{", "[1,]", "{\"a\" 1}", "nul", "\"\xff\"", "[1] 2" }) {
        std::string error;
        Value value = Value::fromJSON(text, &error);
        EXPECT_TRUE(value.isNone()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // The text null is a valid document and gives Null, so a caller can tell it from the none of a
    // failed read.
    EXPECT_TRUE(Value::fromJSON("null").isNull());
    EXPECT_EQ(Value::fromJSON(" 12 ").asInteger(), 12);
}

TEST(Value, PrintedForm)
{
    // A text prints as it is at the top level. Inside a container it is quoted if it has a space
    // or a non-ASCII character, and the latter is written as \U with four hex digits, as with
    // \U5ba2. Each level of nesting indents by four more spaces.
    struct Case {
        Value value;
        const char* printed;
    } cases[] = {
        { Value(), "(null)" },
        { Value::null(), "<null>" },
        { Value(true), "1" },
        { Value(0), "0" },
        { Value(0.1), "0.1" },
        { Value(3.0), "3" },
        { Value(-2.5e-7), "-2.5e-07" },
        { Value("客户 a"), "客户 a" },
        { Value::array(), "(\n)" },
        { Value::dictionary(), "{\n}" },
        { Value::array({ 1, "a b", "ok" }), "(\n    1,\n    \"a b\",\n    ok\n)" },
        { Value::dictionary({ { "name", "客" }, { "list", Value::array({ 2 }) } }),
            "{\n    name = \"\\U5ba2\";\n    list = (\n        2\n    );\n}" },
    };
    for (auto& c : cases)
        EXPECT_EQ(c.value.description(), c.printed);
}

TEST(Value, CoercionsReadLeadingNumbersAsTextReadersDo)
{
    // The three readings of a text are independent. "+.5e1x" is 5 as a double, but 0 as an
    // integer, which stops at the point, and false as a boolean, which finds no digit from 1 to 9
    // after the sign. Integers too large for 64 bits are held at INT64_MAX instead of wrapping.
    struct Case {
        Value value;
        int64_t integer;
        double real;
        bool boolean;
    } cases[] = {
        { Value("  42abc"), 42, 42, true },
        { Value("-7.9"), -7, -7.9, true },
        { Value("+.5e1x"), 0, 5, false },
        { Value("abc"), 0, 0, false },
        { Value("00012"), 12, 12, true },
        { Value("yes"), 0, 0, true },
        { Value("true"), 0, 0, true },
        { Value("NO"), 0, 0, false },
        { Value("99999999999999999999"), INT64_MAX, 1e20, true },
        { Value(3.99), 3, 3.99, true },
        { Value(false), 0, 0, false },
        { Value::null(), 0, 0, false },
        { Value::array({ 1 }), 0, 0, false },
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.value.integerValue(), c.integer) << c.value.description();
        EXPECT_DOUBLE_EQ(c.value.doubleValue(), c.real) << c.value.description();
        EXPECT_EQ(c.value.boolValue(), c.boolean) << c.value.description();
    }
    // The 32-bit reading is held at its own maximum in the same way, not cut down to its low bits.
    EXPECT_EQ(Value("99999999999").intValue(), INT32_MAX);
    EXPECT_EQ(Value(5).stringValue(), "5");
    EXPECT_EQ(Value().stringValue(), "");
}

// Every screen reads a server flag ("isTask", rights such as "U" and "D", "Nullable", "enableCodeScan")
// with boolValue, whether the server sent a boolean, a number or a text.
TEST(Value, ServerFlagsAreTrueForTrueNonZeroNumbersAndTextsThatSayYes)
{
    // Numbers and texts follow different rules: the number 0.5 is true because it is not zero, yet
    // the text "0.5" is false. Containers are false even when they hold something.
    struct Case {
        Value flag;
        bool isTrue;
    } cases[] = {
        { Value(true), true }, { Value(1), true }, { Value(-1), true }, { Value(0.5), true }, { Value(2), true },
        { Value("true"), true }, { Value("True"), true }, { Value("YES"), true }, { Value("1"), true }, { Value(" 01"), true },
        { Value(false), false }, { Value(0), false }, { Value(0.0), false },
        { Value("false"), false }, { Value("0"), false }, { Value("000"), false }, { Value("no"), false }, { Value(""), false },
        // A text is read by its first significant character, so a fraction below one is not true.
        { Value("0.5"), false },
        { Value::null(), false }, { Value(), false }, { Value::array({ 1 }), false }, { Value::dictionary({ { "a", 1 } }), false },
    };
    for (auto& c : cases)
        EXPECT_EQ(c.flag.boolValue(), c.isTrue) << c.flag.description();
}

TEST(Value, EqualityIsDeepAndNumbersCompareByValue)
{
    // Numbers and booleans compare by value across kinds, but a text is not equal to a number that
    // looks the same. The order of keys does not count between dictionaries.
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_EQ(Value(true), Value(1));
    EXPECT_NE(Value("1"), Value(1));
    EXPECT_NE(Value(), Value::null());
    EXPECT_EQ(Value::fromJSON(R"({"a":[1,{"b":2}],"c":3})"), Value::fromJSON(R"({"c":3,"a":[1,{"b":2.0}]})"));
    Value a = Value::array();
    // isSameObject asks about identity, not content, so a second empty array is a different
    // object.
    EXPECT_TRUE(a.isSameObject(a));
    EXPECT_FALSE(a.isSameObject(Value::array()));
    // indexOf uses the same equality, so the double 2.0 finds the integer 2 at place 1.
    EXPECT_EQ(Value::array({ 1, 2 }).indexOf(Value(2.0)), 1u);
}

TEST(Value, WritesToTheWrongKindAreIgnored)
{
    // Writes to a value of the wrong kind do nothing, and an index past the end or a key asked of
    // a number gives none. Callers can chain reads without checking the kind first.
    Value text("a");
    text.append(1);
    text.set("k", 1);
    EXPECT_EQ(text.count(), 0u);
    EXPECT_TRUE(Value::array().at(5).isNone());
    EXPECT_TRUE(Value(1).get("k").isNone());
}

TEST(Value, DictionaryLookupsHoldAtEverySize)
{
    // Small dictionaries are scanned and larger ones indexed; growing, shrinking and copying across
    // that boundary must keep every key reachable.
    for (int size = 0; size <= 30; ++size) {
        Value map = Value::dictionary();
        for (int i = 0; i < size; ++i)
            map.set(joinedText("k", i), i);
        // Removes k0, k3, k6 and so on, which leaves gaps throughout and makes "k1" the first key
        // left whenever size is above 1.
        for (int i = 0; i < size; i += 3)
            map.remove(joinedText("k", i));
        // The first element still shares its entries with map, while the other two have their own.
        // All three are made before the loop writes, so a write through one does not reach
        // another.
        Value copies[] = { map, map.copy(), map.deepCopy() };
        for (Value& copy : copies) {
            for (int i = 0; i < size; ++i) {
                bool removed = i % 3 == 0;
                EXPECT_EQ(copy.contains(joinedText("k", i)), !removed) << size << " " << i;
                if (!removed) {
                    EXPECT_EQ(copy.get(joinedText("k", i)).asInteger(), i) << size;
                }
            }
            copy.set("added", 1);
            copy.set("k1", "updated");
            EXPECT_EQ(copy.get("added").asInteger(), 1);
            // At sizes 0 and 1 there is no "k1" left to update, so the set above adds it after
            // "added" and it is not the first key. From size 2 on it is an update and keeps its
            // place.
            if (size > 1) {
                EXPECT_EQ(copy.get("k1").asString(), "updated");
                EXPECT_EQ(copy.keys().front(), "k1");
            }
        }
    }
}

TEST(Value, FindingFromAHintGivesWhatGetGivesAndMovesTheHint)
{
    // Records of 5 and of 20 keys (scanned and indexed), the key sought at a place other than the
    // hint's, at the hint's, missing, and a hint past the end.
    for (int size : { 5, 20 }) {
        Value record = Value::dictionary();
        for (int i = 0; i < size; ++i)
            record.set(joinedText("k", i), i * 10);
        struct Case {
            std::string key;
            size_t hint;
            size_t hintAfter;
        };
        // Each row gives the key, the hint before and the hint after. A hit moves the hint to the
        // key's place and a miss leaves it alone. As 99 is past the end of both records, a hint
        // must be checked against the size before it is used.
        for (const Case& c : std::initializer_list<Case> {
                 { "k3", 0, 3 }, { "k3", 3, 3 }, { "k4", 99, 4 }, { "none", 2, 2 }, { "k0", 4, 0 } }) {
            size_t hint = c.hint;
            const Value* found = record.find(c.key, hint);
            Value expected = record.get(c.key);
            // A null pointer from find has to mean the same as none from get.
            ASSERT_EQ(found != nullptr, !expected.isNone()) << size << " " << c.key;
            if (found) {
                EXPECT_EQ(*found, expected) << size << " " << c.key;
            }
            EXPECT_EQ(hint, c.hintAfter) << size << " " << c.key;
        }
    }
    size_t hint = 0;
    EXPECT_EQ(Value("text").find("k", hint), nullptr);
    EXPECT_EQ(Value::array({ 1 }).find("k", hint), nullptr);
}

TEST(Value, SettingFromAHintWritesWhatSetWritesAndMovesTheHint)
{
    // The key at the hint, elsewhere, new, and none that removes it, for scanned and indexed
    // records; each record must end as the plain setter leaves it.
    for (int size : { 5, 20 }) {
        struct Case {
            std::string key;
            Value value;
            size_t hint;
            size_t hintAfter;
        };
        // A new key goes to the end, so its hint becomes the old size, 5 or 20. Removing "k2"
        // leaves the hint at 2, where "k3" then stands. npos is a hint that names no place, and
        // the key must still be found.
        for (const Case& c : std::initializer_list<Case> { { "k3", Value("x"), 3, 3 }, { "k3", Value("x"), 0, 3 },
                 { "k3", Value("x"), Value::npos, 3 }, { "new", Value(7), 1, static_cast<size_t>(size) }, { "k2", Value(), 2, 2 } }) {
            // Both records are built afresh for each case, because the two setters change them.
            Value record = Value::dictionary();
            Value plain = Value::dictionary();
            for (int i = 0; i < size; ++i) {
                record.set(joinedText("k", i), i);
                plain.set(joinedText("k", i), i);
            }
            size_t hint = c.hint;
            record.set(c.key, c.value, hint);
            plain.set(c.key, c.value);
            // The texts are compared because equality ignores the order of keys, and the hinted
            // setter must keep that order too.
            EXPECT_EQ(record.toJSON(), plain.toJSON()) << size << " " << c.key;
            EXPECT_EQ(hint, c.hintAfter) << size << " " << c.key;
            EXPECT_EQ(record.get(c.key), plain.get(c.key)) << size << " " << c.key;
        }
    }
}

TEST(Value, CopiesOfOneTextAreEqualAndEqualTextsStayEqual)
{
    Value text("相同的文字");
    Value copy = text;
    // Equality has to hold both for a copy and for a text built separately from the same
    // characters, so it cannot rest on the two having one origin.
    EXPECT_EQ(text, copy);
    EXPECT_EQ(text, Value(std::string("相同的文字")));
    EXPECT_NE(text, Value("不同的文字"));
    EXPECT_NE(Value(""), Value::null());
}

TEST(Value, DeeplyNestedJSONIsRefusedInsteadOfExhaustingTheStack)
{
    std::string error;
    // At 200000 levels, a reader that called itself for each bracket could run out of stack, so
    // the refusal has to come while reading, with a reason that names the nesting.
    std::string deep = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_TRUE(Value::fromJSON(deep, &error).isNone());
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;

    size_t limit = Value::maximumJSONNesting;
    // Exactly the limit is accepted, and the writer must be able to go as deep as the reader does.
    std::string atLimit = std::string(limit, '[') + std::string(limit, ']');
    Value value = Value::fromJSON(atLimit);
    ASSERT_TRUE(value.isArray());
    EXPECT_EQ(value.toJSON(), atLimit);
    // The dictionary around the arrays adds one level, which shows that both kinds of container
    // count towards the same limit.
    std::string overLimit = "{\"a\":" + atLimit + "}";
    EXPECT_TRUE(Value::fromJSON(overLimit).isNone());
}

// Ten million empty records fit in 30 MB of JSON and would take gigabytes as values: the reader
// counts every value (containers and what they hold) and refuses a text with more than its limit.
TEST(Value, JSONWithMoreValuesThanTheLimitIsRefused)
{
    auto repeated = [](const std::string& item, size_t count) {
        std::string text = "[";
        // Room for each item with a comma, and for the two brackets. Nine "{}" reserve 9 * 3 + 2 =
        // 29 bytes and use 28, since the first item has no comma.
        text.reserve(count * (item.size() + 1) + 2);
        for (size_t i = 0; i < count; ++i) {
            if (i)
                text += ',';
            text += item;
        }
        return text + "]";
    };
    // Keys are not counted: {"a":[1,2]} is four values, the record, its list and two numbers, so
    // two of them in a list make 2 * 4 + 1 = 9. A lone text is one value, so a limit of 0 refuses
    // even that.
    struct Case {
        std::string text;
        size_t limit;
        bool accepted;
    } cases[] = {
        { repeated("{}", 9), 10, true }, // nine records and their list
        { repeated("{}", 10), 10, false },
        { repeated("0", 9), 10, true },
        { repeated("0", 10), 10, false },
        { repeated("{\"a\":[1,2]}", 2), 9, true }, // the list, two records, two lists, four numbers
        { repeated("{\"a\":[1,2]}", 2), 8, false },
        { "\"text\"", 1, true },
        { "\"text\"", 0, false },
    };
    for (auto& testCase : cases) {
        std::string error;
        Value value = qx::JSONReader::read(testCase.text, &error, testCase.limit);
        EXPECT_EQ(!value.isNone(), testCase.accepted) << testCase.text << " limit " << testCase.limit;
        if (!testCase.accepted) {
            EXPECT_NE(error.find("more than " + std::to_string(testCase.limit) + " values"), std::string::npos) << error;
        }
    }
    // Value::fromJSON reads every answer with the default bound.
    size_t bound = qx::JSONReader::defaultMaximumElements;
    std::string error;
    // The list itself counts as a value, so this many zeros in it make one more than the bound,
    // the smallest excess there can be.
    EXPECT_TRUE(Value::fromJSON(repeated("0", bound), &error).isNone());
    EXPECT_NE(error.find("more than " + std::to_string(bound) + " values"), std::string::npos) << error;
}
