/*
 * Runs the general helpers over tables of inputs: presence checks, JSON, text replacement, field
 * escaping, key matching, sizes, radix conversion, dates and localized texts. Most of the weight
 * is on odd input, where a helper returns a defined fallback such as zero, the key itself or an
 * empty result. The cases are independent, except that the last test changes the global log
 * settings and has to put them back.
 */
#include "foundation/QXCommonUtil.h"
#include "platform/base/Log.h"

#include <gtest/gtest.h>

using qx::Value;

namespace {

TEST(QXCommonUtil, CheckNotNull)
{
    // Only a missing value, null and the empty text count as absent. Zero, false, empty containers
    // and texts that merely look like null are present.
    const std::pair<Value, bool> cases[] = {
        { Value(), false },
        { Value::null(), false },
        { Value(""), false },
        { Value("(null)"), true },
        { Value("<null>"), true },
        { Value(0), true },
        { Value(false), true },
        { Value::array(), true },
        { Value::dictionary(), true },
        { Value("x"), true },
    };
    for (auto& [value, present] : cases)
        EXPECT_EQ(QXCommonUtil::checkNotNull(value), present) << value.description();
}

TEST(QXCommonUtil, JsonWithDataTakesOnlyListsAndMaps)
{
    Value map = QXCommonUtil::jsonWithData(R"({"a":[1,{"b":null}]})");
    ASSERT_TRUE(map.isDictionary());
    // Containers come back mutable: a change through one handle shows through the others.
    Value list = map.get("a");
    list.append(2);
    EXPECT_EQ(map.get("a").count(), 3u);
    EXPECT_TRUE(QXCommonUtil::jsonWithData("[]").isArray());
    // Plain numbers, texts and null are refused along with broken JSON, so a caller that gets a
    // value has a list or a map.
    for (const char* bad : { "", "5", "\"text\"", "{\"a\":", "null", "\xff" })
        EXPECT_TRUE(QXCommonUtil::jsonWithData(bad).isNone()) << bad;
}

TEST(QXCommonUtil, TextReplacements)
{
    EXPECT_EQ(QXCommonUtil::unicode2Ansi("，。（）＋－【】“”‘’a"), ",.()+-[]\"\"''a");
    // "@@@" stands for "</", while "_@_" and "@!@" both stand for "/".
    EXPECT_EQ(QXCommonUtil::htmlQxDecode("<b>x@@@b>_@_*c*_@_a@!@b"), "<b>x</b>/*c*/a/b");
    EXPECT_EQ(QXCommonUtil::htmlDecode("&gt;&lt;&quot;&amp;&nbsp;"), "><\"& ");
    // "&lt;" is replaced before "&amp;", so the "&lt;" that comes out of "&amp;lt;" is left alone.
    EXPECT_EQ(QXCommonUtil::htmlDecode("&amp;lt;"), "&lt;");
    // "&nbsp;" is replaced after "&amp;", so this text is decoded twice. Changing the order of the
    // replacements would change both results.
    EXPECT_EQ(QXCommonUtil::htmlDecode("&amp;nbsp;"), " ");
}

TEST(QXCommonUtil, ReductionFormulaRemovesCommentsAndTagsButKeepsFieldNames)
{
    // The tags and the comment go, but the Han name in angle brackets stays because it is a field.
    EXPECT_EQ(QXCommonUtil::qxReductionFomulation("<b>1</b>+/* note */<金额>"), "1+<金额>");
    EXPECT_EQ(QXCommonUtil::qxReductionFomulation("a/*x*/b/*y*/c"), "abc");
    // A comment does not reach over a line end; an empty tag is no tag.
    EXPECT_EQ(QXCommonUtil::qxReductionFomulation("/*a\nb*/<>"), "/*a\nb*/<>");
    EXPECT_EQ(QXCommonUtil::qxReductionFomulation("<[x]>"), "<[x]>");
}

TEST(QXCommonUtil, FieldValueEscapingRoundTrips)
{
    Value encoded = QXCommonUtil::encodeFieldValueWithValue(Value("a:b;c\"d"));
    // The last part is a backslash followed by a quote, so the quote is escaped with a backslash
    // while ":" and ";" become words between "@" signs.
    EXPECT_EQ(encoded, Value("a@col@b@sem@c\\\"d"));
    EXPECT_EQ(QXCommonUtil::decodeFieldValueWithValue(encoded), Value("a:b;c\"d"));
    EXPECT_EQ(QXCommonUtil::encodeFieldValueWithValue(Value(5)), Value("5"));
    // Null and missing values pass through as they are, whereas the number above turns into text.
    EXPECT_TRUE(QXCommonUtil::encodeFieldValueWithValue(Value::null()).isNull());
    EXPECT_TRUE(QXCommonUtil::decodeFieldValueWithValue(Value()).isNone());
    EXPECT_EQ(QXCommonUtil::decodeFieldValueWithValue(Value("")), Value(""));
}

TEST(QXCommonUtil, BestMatchValueForKey)
{
    // A key matches when the searched text contains it. All three are found in "客户拜访记录", and the
    // four-character key beats the two-character ones.
    Value icons = Value::dictionary({ { "客户", "kh" }, { "拜访记录", "bf" }, { "访记", "fj" } });
    EXPECT_EQ(QXCommonUtil::getBestMatchValueForKey("客户拜访记录", icons, "menu"), Value("menu(bf)"));
    EXPECT_EQ(QXCommonUtil::getBestMatchValueForKey("客户", icons, "menu"), Value("menu(kh)"));
    EXPECT_TRUE(QXCommonUtil::getBestMatchValueForKey("合同", icons, "menu").isNone());
    // Equal lengths: the first key in the map's order wins.
    Value tie = Value::dictionary({ { "ab", 1 }, { "cd", 2 } });
    EXPECT_EQ(QXCommonUtil::getBestMatchValueForKey("abcd", tie, "p"), Value("p(1)"));
}

TEST(QXCommonUtil, FileSizes)
{
    // Below 1024 the count is printed whole; from there on two decimals are used, as 1572864 /
    // 1048576 = 1.50.
    const std::pair<Value, const char*> texts[] = {
        { Value(1023), "1023B" },
        { Value(1024), "1.00KB" },
        { Value(1572864), "1.50MB" },
        { Value(1073741824), "1.00GB" },
        { Value("2048"), "2.00KB" },
        { Value(0), "0B" },
    };
    for (auto& [count, text] : texts)
        EXPECT_EQ(QXCommonUtil::getFileSizeString(count), text) << count.description();

    // Reading stops at the decimal point, so "1.50MB" counts as one megabyte and does not give
    // back the size it was printed from. No digits give 0, and a result too large for 64 bits
    // stays at the maximum.
    const std::pair<const char*, int64_t> numbers[] = {
        { "1.50MB", 1048576 },
        { "3KB", 3072 },
        { "2GB", 2147483648 },
        { "17B", 17 },
        { "42", 42 },
        { "KB", 0 },
        { "99999999999999999999GB", INT64_MAX },
    };
    for (auto& [text, number] : numbers)
        EXPECT_EQ(QXCommonUtil::getFileSizeNumber(text), number) << text;
}

TEST(QXCommonUtil, Progress)
{
    EXPECT_EQ(QXCommonUtil::getProgress(4, 1), "0.25");
    EXPECT_EQ(QXCommonUtil::getProgress(3, 3), "1.00");
    // A total of zero gives "0.00" instead of a division by zero.
    EXPECT_EQ(QXCommonUtil::getProgress(0, 0), "0.00");
}

TEST(QXCommonUtil, RadixConversion)
{
    struct Case {
        const char* text;
        int from, to;
        const char* result;
    };
    // Equal radixes return the text untouched, prefix included. From radix 16 a stray character
    // turns the whole result into "0", while from radix 10 the leading number is kept: "  42abc"
    // is read as 42, which is 101010 in binary.
    const Case cases[] = {
        { "#FF", 16, 10, "255" },
        { "0x1A", 16, 10, "26" },
        { "ff", 16, 10, "255" },
        { "255", 10, 16, "FF" },
        { "#FF", 16, 16, "#FF" },
        { "", 16, 10, "" },
        { "-1A", 16, 10, "-26" },
        { "+1A", 16, 10, "26" },
        { "-255", 10, 16, "-FF" },
        { "  42abc", 10, 2, "101010" },
        { "x", 10, 16, "0" },
        { "00", 16, 10, "0" },
        { "G", 16, 10, "16" }, // a digit past the radix counts with its full value
        { "1-2", 16, 10, "0" },
        { "F G", 16, 10, "0" },
        { "é", 16, 10, "0" },
        { "zzzzzzzzzzzzzzzzzzzz", 36, 10, nullptr }, // wraps, but is defined
    };
    for (auto& c : cases) {
        std::string result = QXCommonUtil::changeScaleForString(c.text, c.from, c.to);
        // A null result means the number itself is not fixed, just that some text comes back.
        if (c.result)
            EXPECT_EQ(result, c.result) << c.text;
        else
            EXPECT_FALSE(result.empty());
    }
}

} // namespace

namespace {

TEST(QXCommonUtil, DatesTryTheListInOrder)
{
    std::vector<std::string> formats { "yyyy/MM/dd", "yyyy-MM-dd" };
    auto first = QXCommonUtil::dateFromString("2024-03-05 08:09:10", "yyyy-MM-dd HH:mm:ss", formats);
    ASSERT_TRUE(first);
    EXPECT_EQ(QXCommonUtil::stringFromDate(*first, "yyyy-MM-dd HH:mm:ss"), "2024-03-05 08:09:10");

    // The main format needs a time and the first in the list needs slashes, so the second in the
    // list is the one that matches.
    auto second = QXCommonUtil::dateFromString("2024-03-05", "yyyy-MM-dd HH:mm:ss", formats);
    ASSERT_TRUE(second);
    EXPECT_EQ(QXCommonUtil::stringFromDate(*second, "yyyy年M月d日", formats), "2024年3月5日");
    EXPECT_FALSE(QXCommonUtil::dateFromString("5 March", "yyyy-MM-dd", formats));
    // Without a list there is nothing to fall back on, and the given format alone decides.
    EXPECT_FALSE(QXCommonUtil::dateFromString("2024-03-05", "yyyy/MM/dd"));
}

} // namespace

namespace {

TEST(QXCommonUtil, LocalizedTextsAndTheRadixDiagnostic)
{
    EXPECT_EQ(QXCommonUtil::getLocalizedStringWithKey("serversQXBPM"), "默认服务器");
    EXPECT_EQ(QXCommonUtil::getLocalizedStringWithKey("no such key"), "no such key");

    std::vector<std::string> lines;
    // Level and sink belong to the whole process, so the old level is kept for restoring.
    auto previous = qx::Log::level();
    qx::Log::setLevel(qx::Log::Level::Warning);
    qx::Log::setSink([&](qx::Log::Level, std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(QXCommonUtil::changeScaleForString("#1?F", 16, 10), "0");
    // The sink holds a reference to the local lines, so it is removed before they go out of scope,
    // and before an assertion could leave the test early.
    qx::Log::setSink(nullptr);
    qx::Log::setLevel(previous);
    ASSERT_EQ(lines.size(), 1u);
    // The position counts from zero after the "#" is taken off: in "1?F" the question mark is at
    // 1.
    EXPECT_NE(lines[0].find("传入的字符传在位置 1 含非法字符 [?]"), std::string::npos);
}

} // namespace
