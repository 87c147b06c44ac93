/*
 * Checks, mostly through tables of inputs and expected results, how the report models turn server
 * dictionaries into typed codes, formatted cell text, colours, heights and grouped pie slices.
 * Tests of a single cell build it with the cell helper, which sends the column through a template
 * first, because the template decodes the JSON texts nested in a column before the field model
 * reads them. Device locale and screen size are shared by the whole process, so the fixture fixes
 * the locale before a test and puts both back afterwards. The ReportCodes tests only map numbers
 * to names and run without that fixture.
 */
#include "foundation/QXJavaScriptString.h"
#include "platform/base/Date.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "report/model/QXReportCodes.h"
#include "report/model/QXReportColumnCellModel.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/QXReportQueryModel.h"
#include "form/expression/FormulaEngine.h"
#include "form/expression/FormulaError.h"
#include "report/model/QXReportTplModel.h"
#include "report/model/ReportConditionStyle.h"
#include "report/model/ReportDataLinkTarget.h"
#include "report/model/ReportOperator.h"
#include "report/model/ReportPieSlices.h"
#include "report/model/ReportText.h"
#include "tests/JoinedText.h"

#include <gtest/gtest.h>
#include <optional>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

using qx::Value;
using testtext::joinedText;

namespace qx {
// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the namespace
// of Value. With it a failed comparison prints both values as JSON.
inline void PrintTo(const Value& value, std::ostream* out) { *out << value.toJSON(); }
}

namespace {

// Formatting follows the device locale; each test starts from the Chinese locale of the phone.
class ReportRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old locale must be read before the next line replaces it, or TearDown would restore
        // zh_CN instead of the locale the process had.
        m_locale = qx::Date::deviceLocale();
        qx::Date::setDeviceLocale("zh_CN");
    }
    void TearDown() override
    {
        // Runs after a failed assertion too, so a test that stops halfway through a locale or
        // screen-width loop does not change the results of the next one.
        qx::Date::setDeviceLocale(m_locale);
        qx::Screen::mainScreen().reset();
    }

private:
    std::string m_locale;
};

// Builds a cell from one column written as the server sends it, with DataFormat and ColumnStyle as
// JSON text. The column must be well formed: the template drops a malformed one, and at(0) would
// then have no column to give. FieldMap is filled in only when the caller left it out.
std::shared_ptr<QXReportFieldModel> cell(Value column)
{
    if (!column.contains("FieldMap"))
        column.set("FieldMap", "F");
    auto tpl = std::make_shared<QXReportTplModel>();
    tpl->setColumns(Value::array({ column }));
    return QXBaseModel::modelWithDicData<QXReportFieldModel>(tpl->columns().at(0));
}

} // namespace

TEST_F(ReportRecordsTest, OperatorLabelsAndCodesPerDataType)
{
    EXPECT_EQ(ReportOperator::labelsForDataType(ReportQueryDataType::Text).size(), 8u);
    EXPECT_EQ(ReportOperator::labelsForDataType(ReportQueryDataType::Number).back(), "数值范围");
    EXPECT_EQ(ReportOperator::labelsForDataType(ReportQueryDataType::Date).size(), 16u);
    EXPECT_EQ(ReportOperator::labelsForDataType(ReportQueryDataType::Date).front(), "时间段");
    EXPECT_EQ(ReportOperator::labelsForDataType(ReportQueryDataType::Choice), (std::vector<std::string> { "选择", "输入" }));
    // An unknown data type is compared with the whole text list, not just its size, so both have
    // to offer the same labels in the same order.
    EXPECT_EQ(ReportOperator::labelsForDataType(std::nullopt), ReportOperator::labelsForDataType(ReportQueryDataType::Text))
        << "a data type this client does not know offers the text operators";

    struct Case {
        const char* label;
        Value code;
    };
    // Two labels share the code "range", so going from label to code loses which one was chosen.
    // "全部" gives an empty value just as an unknown label does, so the code alone cannot tell the
    // two apart.
    for (const Case& c : std::initializer_list<Case> { { "选择", "select" }, { "不等于", "<>" }, { "包含", "like" },
             { "不包含", "not like" }, { "数值范围", "range" }, { "时间段", "range" }, { "全部", Value() }, { "上一季度", "LastQuarter" },
             { "nonsense", Value() } })
        EXPECT_EQ(ReportOperator::codeForLabel(c.label), c.code) << c.label;

    // Going back from "range" needs the data type: a date gives "时间段", while a number or an
    // unknown type gives "数值范围".
    EXPECT_EQ(ReportOperator::labelForCode("range", ReportQueryDataType::Date), Value("时间段"));
    EXPECT_EQ(ReportOperator::labelForCode("range", ReportQueryDataType::Number), Value("数值范围"));
    EXPECT_EQ(ReportOperator::labelForCode("range", std::nullopt), Value("数值范围"));
    EXPECT_EQ(ReportOperator::labelForCode("not like", ReportQueryDataType::Text), Value("不包含"));
    EXPECT_EQ(ReportOperator::labelForCode("ThisWeek", ReportQueryDataType::Date), Value("本周"));
    // One dictionary holds both directions, codes to labels and labels to codes. As "range" can be
    // a key only once, it leads to the number label, although "时间段" also leads to "range". The
    // total of 39 has to change whenever an entry is added or removed.
    Value map = ReportOperator::operatorsMap();
    EXPECT_EQ(map.count(), 39u);
    EXPECT_EQ(map.get("range"), Value("数值范围"));
    EXPECT_EQ(map.get("时间段"), Value("range"));
}

TEST_F(ReportRecordsTest, DatePatternsBecomeIcuLetters)
{
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // The letters change meaning between the two notations: a single m is the month and becomes
    // MM, while i is the minute and becomes mm. That is why "HH:mm" must pass unchanged: reading
    // its mm as months would turn a time into an hour and a month.
    for (const Case& c : std::initializer_list<Case> {
             { "Y-m-d H:i:s", "yyyy-MM-dd HH:mm:ss" },
             { "Y年m月d日", "yyyy年MM月dd日" },
             { "Y/m", "yyyy/MM" },
             // A pattern already in ICU letters stays as it is, never "yyyy-MM-dddd".
             { "yyyy-MM-dd", "yyyy-MM-dd" },
             { "HH:mm", "HH:mm" },
         })
        EXPECT_EQ(QXReportTplModel::translateDatePattern(c.pattern), c.expected) << c.pattern;
}

TEST_F(ReportRecordsTest, ConditionsAreRewrittenIntoTheFormulaLanguage)
{
    struct Case {
        const char* condition;
        const char* expected;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "v >= 60 或者 v = '优'", "v>=60||v=\"优\"" },
             { "v 不包含 'a b'", "v.unContains\"a b\"" },
             { "v包含（'x'） 并且 v ＞ 1", "v.contains(\"x\")&&v＞1" },
             { "v > 1 否则 0", "v>1else0" },
             { "v == “a　b”", "v==\"a　b\"" },
         })
        EXPECT_EQ(QXReportTplModel::rewriteCondition(c.condition), c.expected) << c.condition;
}

// A condition loses the white space outside its quotes by Unicode's White_Space property, which the
// report code knows without ICU: every character of the basic plane (where all of that property's
// characters are) and a spread of the others is checked against ICU's own answer, inside and
// outside a quoted literal.
TEST_F(ReportRecordsTest, WhiteSpaceOutsideQuotesIsUnicodesWhiteSpace)
{
    // Goes one by one up to U+10000 and then in steps of 251, which keeps the run short while
    // still touching the higher planes.
    for (UChar32 c = 0; c <= 0x10FFFF; c += c < 0x10000 ? 1 : 251) {
        // Surrogates are not characters and have no valid UTF-8 form. A double quote would open or
        // close a literal and so change which part of the text counts as outside.
        if (U_IS_SURROGATE(c) || c == '"')
            continue;
        char bytes[U8_MAX_LENGTH];
        int32_t length = 0;
        // The macro writes without a bounds check and moves length forward; U8_MAX_LENGTH bytes
        // are enough for one code point. It adds no terminator, and the first character tested is
        // the zero byte, so the string has to be built from the length.
        U8_APPEND_UNSAFE(bytes, length, c);
        std::string character(bytes, static_cast<size_t>(length));
        std::string expected = u_isUWhiteSpace(c) ? "v=1" : "v" + character + "=1";
        // ASSERT ends the test at the first wrong character; EXPECT could report the same mistake
        // for many thousands of them.
        ASSERT_EQ(ReportText::removingWhiteSpaceOutsideQuotes("v" + character + "=1"), expected) << "U+" << std::hex << c;
        ASSERT_EQ(ReportText::removingWhiteSpaceOutsideQuotes("\"" + character + "\""), "\"" + character + "\"") << "U+" << std::hex << c;
    }
}

TEST_F(ReportRecordsTest, ColumnConversionSkipsOnlyTheMalformedColumn)
{
    auto tpl = std::make_shared<QXReportTplModel>();
    // Four entries go in and two come out: the column whose DataLink is not JSON and the bare text
    // are both dropped, and the columns around them survive. An empty DataFormat does not count as
    // malformed, so column C is kept.
    tpl->initWithDicData(Value::dictionary({ { "name", "销售" },
        { "columns",
            Value::array({
                Value::dictionary({ { "Header", "A" }, { "DataFormat", R"({"DateFormat":"Y-m-d","ThousandSpliter":true})" } }),
                Value::dictionary({ { "Header", "Broken" }, { "DataLink", "not json" } }),
                Value("not a column"),
                Value::dictionary({ { "Header", "C" }, { "DataFormat", "" },
                    { "DataLink", R"({"EnableDataLink":true,"DataLinkQueryMapping":"[{\"Id\":\"q\",\"FieldMap\":\"A\"}]"})" },
                    { "ColumnStyle", R"({"FontMode":"condition"})" } }),
            }) } }));
    ASSERT_EQ(tpl->columns().count(), 2u);
    EXPECT_EQ(tpl->columns().at(0).get("DataFormat").get("DateFormat"), Value("yyyy-MM-dd"));
    // C was the fourth entry and is now at index 1, because dropped entries leave no gap. Its
    // DataLinkQueryMapping was JSON text inside JSON text, so reading FieldMap from it shows that
    // both layers were decoded. A condition style without a list gets an empty array, so a reader
    // can loop over it without a check.
    Value c = tpl->columns().at(1);
    EXPECT_EQ(c.get("DataFormat"), Value(""));
    EXPECT_EQ(c.get("DataLink").get("DataLinkQueryMapping").at(0).get("FieldMap"), Value("A"));
    EXPECT_TRUE(c.get("ColumnStyle").get("ConditionStyle").isArray());
    EXPECT_EQ(c.get("ColumnStyle").get("ConditionStyle").count(), 0u);
}

TEST(ReportCodes, ReportTypeAndBatchModeAreReadIntoTheirNames)
{
    struct Case {
        Value number;
        bool landscape;
        bool picks;
    } cases[] = {
        { 3, true, false }, { "3", true, false }, { 1, false, true }, { "1", false, true }, { 2, false, false },
        { 0, false, false }, { Value(), false, false }, { Value::null(), false, false },
    };
    // Both readers see every number, which shows that 3 means something only as a report type and
    // 1 only as a batch mode. The number and its text form read alike, and a missing or null value
    // gives neither name.
    for (auto& c : cases) {
        EXPECT_EQ(reportTypeFromValue(c.number) == QXReportType::Landscape, c.landscape) << c.number.description();
        EXPECT_EQ(reportBatchModeFromValue(c.number) == QXReportBatchMode::PickIntoListField, c.picks) << c.number.description();
    }
}

TEST(ReportCodes, LinkObjectAndConditionTypesAreReadIntoTheirNames)
{
    using Link = std::optional<ReportLinkType>;
    using Object = std::optional<ReportDataObjectType>;
    using Query = std::optional<ReportQueryDataType>;
    // One number stands for different things in the three tables: 3 is a report link and a choice
    // condition but no data object, and 0 is known only as the text type. The row with 1 shifted
    // left by 32 holds 4294967297, whose low 32 bits are 1; cutting it to 32 bits before the
    // lookup would wrongly give the codes of 1. A boolean is no number here, so true does not read
    // as 1.
    struct Case {
        Value number;
        Link link;
        Object object;
        Query query;
    } cases[] = {
        { 0, std::nullopt, std::nullopt, ReportQueryDataType::Text },
        { 1, ReportLinkType::FormInstance, ReportDataObjectType::Form, ReportQueryDataType::Number },
        { "2", ReportLinkType::WorkflowInstance, ReportDataObjectType::Workflow, ReportQueryDataType::Date },
        { 3.0, ReportLinkType::Report, std::nullopt, ReportQueryDataType::Choice },
        // Numbers the tables do not list, and no number at all, are none: never a neighbour's code.
        { 4, std::nullopt, std::nullopt, std::nullopt },
        { -1, std::nullopt, std::nullopt, std::nullopt },
        { static_cast<int64_t>(1) << 32 | 1, std::nullopt, std::nullopt, std::nullopt },
        // A text that starts with no number reads as 0, the text type.
        { "x", std::nullopt, std::nullopt, ReportQueryDataType::Text },
        { Value(), std::nullopt, std::nullopt, std::nullopt },
        { Value::null(), std::nullopt, std::nullopt, std::nullopt },
        { true, std::nullopt, std::nullopt, std::nullopt },
    };
    for (auto& c : cases) {
        EXPECT_EQ(reportLinkTypeFromValue(c.number), c.link) << c.number.description();
        EXPECT_EQ(reportDataObjectTypeFromValue(c.number), c.object) << c.number.description();
        EXPECT_EQ(reportQueryDataTypeFromValue(c.number), c.query) << c.number.description();

        // The same number is read again through a condition model, so the model and the free
        // function cannot drift apart. For an unknown type the optional is empty and compares
        // unequal to Date, so isDate has to be false.
        auto condition = QXBaseModel::modelWithDicData<QXReportQueryModel>(Value::dictionary({ { "dataType", c.number } }));
        EXPECT_EQ(condition->queryDataType(), c.query) << "the condition reads its own data type: " << c.number.description();
        EXPECT_EQ(condition->isDate(), c.query == ReportQueryDataType::Date) << c.number.description();
    }
}

TEST_F(ReportRecordsTest, BatchSettingsGiveThePickFields)
{
    struct Case {
        const char* settings;
        bool pick;
    };
    // A template is for picking only when the batch mode is enabled and its number is 1; the
    // second and third rows each miss one of the two. Settings that are not JSON count as no
    // settings and raise no error.
    for (const Case& c : std::initializer_list<Case> {
             { R"({"batchModeEnable":true,"batchMode":1,"listInputCfg":{"tempFolderText":"购物车","formTplName":"订单","formTplId":"f1","subEntityFormId":"s1","maps":[{"ReportColumn":"品名","FormField":"A"},{"ReportColumn":"品名","FormField":"B"}]}})", true },
             { R"({"batchModeEnable":true,"batchMode":2})", false },
             { R"({"batchModeEnable":false,"batchMode":1})", false },
             { "garbage", false },
         }) {
        auto tpl = QXBaseModel::modelWithDicData<QXReportTplModel>(Value::dictionary({ { "batchProcessorConfiguration", c.settings } }));
        EXPECT_EQ(tpl->isForPick(), c.pick) << c.settings;
        if (c.pick) {
            EXPECT_EQ(tpl->tempFolderText(), Value("购物车"));
            // The settings map "品名" twice, first to A and then to B, and the later entry wins.
            // Outside pick mode the map is none, not an empty dictionary, so callers can test for
            // it.
            EXPECT_EQ(tpl->dataPickMap().get("品名"), Value("B"));
            EXPECT_EQ(tpl->subEntityFormId(), Value("s1"));
        } else
            EXPECT_TRUE(tpl->dataPickMap().isNone());
    }
}

TEST_F(ReportRecordsTest, NumbersAreFormattedHalfEvenWithGroupingInTheDeviceLocale)
{
    struct Case {
        const char* locale;
        Value tailDigits;
        bool grouping;
        Value raw;
        const char* expected;
    };
    // Ties go to the even digit: 12.5 gives 12, 13.5 gives 14, and 0.25 with one digit gives 0.2,
    // while -9876543.5 gives -9,876,544 because 3 is odd. A column without TailDigits shows no
    // decimals. Text is read up to where its number ends, so "7.5元" counts as 7.5 and "abc" as 0.
    for (const Case& c : std::initializer_list<Case> {
             { "zh_CN", 2, true, 1234567.891, "1,234,567.89" },
             { "zh_CN", 2, false, 1234567.891, "1234567.89" },
             { "zh_CN", Value(), false, 12.5, "12" },
             { "zh_CN", Value(), false, 13.5, "14" },
             { "zh_CN", 1, false, "0.25", "0.2" },
             { "zh_CN", Value(), false, "abc", "0" },
             { "zh_CN", 3, false, "7.5元", "7.500" },
             { "de_DE", 2, true, 1234567.891, "1.234.567,89" },
             { "en_US", 0, true, -9876543.5, "-9,876,544" },
             // Numbers written before are written again for the locale and settings now in force.
             { "zh_CN", 2, true, 1234567.891, "1,234,567.89" },
             { "zh_CN", 3, true, 1234567.891, "1,234,567.891" },
             { "en_US", 2, true, 1234567.891, "1,234,567.89" },
         }) {
        // Has to come before the value is set, since the expected text depends on the locale in
        // force for this row.
        qx::Date::setDeviceLocale(c.locale);
        Value format = Value::dictionary({ { "ThousandSpliter", c.grouping } });
        Value column = Value::dictionary({ { "Header", "金额" }, { "DataType", 1 }, { "DataFormat", format.toJSON() } });
        // The key is left out altogether when a row has no digits, so the row tests a column that
        // lacks the setting.
        if (!c.tailDigits.isNone())
            column.set("TailDigits", c.tailDigits);
        auto field = cell(column);
        field->setValue(c.raw);
        EXPECT_EQ(field->value(), Value(c.expected)) << c.locale << " " << c.raw.description();
    }
}

TEST_F(ReportRecordsTest, DatesStatusesAndTheirFallbacks)
{
    // An empty color means the cell must not set a font colour at all, which is what plain dates
    // and unsplit texts expect.
    struct Case {
        Value column;
        Value raw;
        Value expected;
        Value color;
    };
    const char* wf = "wf-1";
    // A date without a time counts as midnight, hence 00:00 in the second row. Workflow text is
    // split at the bars: a second part of 1 means finished and is green; otherwise a third part of
    // 1 means running and is blue, and anything else is unfinished and red. The fourth part is the
    // step name, shown when finished, and the fifth goes on a new line. With only two parts the
    // text stays raw, with four there is no second line, and a missing value still reads as
    // unfinished.
    for (const Case& c : std::initializer_list<Case> {
             { Value::dictionary({ { "IsDate", true }, { "DataFormat", R"({"DateFormat":"Y-m-d"})" } }), "2015/03/08 14:05:09", "2015-03-08", Value() },
             { Value::dictionary({ { "IsDate", true }, { "DataFormat", R"({"DateFormat":"Y年m月d日 H:i"})" } }), "2015-03-08", "2015年03月08日 00:00", Value() },
             // An unreadable date keeps the server's text.
             { Value::dictionary({ { "IsDate", true }, { "DataFormat", R"({"DateFormat":"Y-m-d"})" } }), "下周一", "下周一", Value() },
             { Value::dictionary({ { "IsDate", true } }), "2015-03-08 14:05:09", "2015-03-08", Value() },
             { Value::dictionary({ { "IsDate", true }, { "TimeZone", "hourminute" } }), "2015-03-08 14:05:09", "2015-03-08 14:05:09", Value() },
             { Value::dictionary({ { "WFTplId", wf } }), "x|1|0|审批|2015-03-08", "审批(已完成)\n2015-03-08", "#009c63" },
             { Value::dictionary({ { "WFTplId", wf } }), "x|2|1|审批|2015-03-08", "(正在执行)\n2015-03-08", "#63adff" },
             { Value::dictionary({ { "WFTplId", wf } }), "x|2|0|(null)|t", "(尚未完成)\nt", "#FF3B30" },
             { Value::dictionary({ { "WFTplId", wf } }), "x|2", "x|2", Value() },
             { Value::dictionary({ { "WFTplId", wf } }), "x|1|0|审批", "审批(已完成)", "#009c63" },
             { Value::dictionary({ { "WFTplId", wf } }), Value(), "(尚未完成)\n", "#FF3B30" },
             { Value::dictionary({ { "WFTplId", wf }, { "IsOperator", true } }), "x|1|0|审批|t", "x|1|0|审批|t", Value() },
             { Value::dictionary({ { "WFTplId", "00000000-0000-0000-0000-000000000000" } }), "x|1|0|审批|t", "x|1|0|审批|t", Value() },
         }) {
        // Header, and FieldMap inside cell, are added to a copy, so the row of the table stays as
        // it was written.
        Value column = c.column.copy();
        column.set("Header", "H");
        auto field = cell(column);
        field->setValue(c.raw);
        EXPECT_EQ(field->value(), c.expected) << column.toJSON() << " " << c.raw.description();
        EXPECT_EQ(field->fontColor(), c.color) << column.toJSON();
    }
}

TEST_F(ReportRecordsTest, RememberedDatesFollowTheLocale)
{
    // Each call builds a new field, so only something remembered outside the fields, such as a
    // formatter or a finished text, could carry the old locale over.
    auto month = [] {
        auto field = cell(Value::dictionary({ { "Header", "H" }, { "IsDate", true }, { "DataFormat", R"({"DateFormat":"MMM d"})" } }));
        field->setValue(Value("2015-03-08"));
        return field->value().stringValue();
    };
    std::string chinese = month();
    qx::Date::setDeviceLocale("en_US");
    EXPECT_EQ(month(), "Mar 8");
    qx::Date::setDeviceLocale("zh_CN");
    EXPECT_EQ(month(), chinese);
    // Without this check the test would also pass if the locale had no effect and both texts were
    // the English one.
    EXPECT_NE(chinese, "Mar 8");
}

TEST_F(ReportRecordsTest, ConditionStylesReplaceOnlyTheValueTokenWithAnEscapedOperand)
{
    // The rules are JSON text inside the style, which is itself JSON text inside the column, so
    // the template has to decode two levels before a rule can be applied.
    auto styled = [](int dataType, std::initializer_list<std::pair<const char*, const char*>> rules) {
        Value conditions = Value::array();
        for (auto& [rule, color] : rules)
            conditions.append(Value::dictionary({ { "Condition", rule }, { "FontColor", color }, { "FontStyle", "italic" }, { "FontUnderline", true } }));
        Value style = Value::dictionary({ { "FontMode", "condition" }, { "ConditionStyle", conditions.toJSON() } });
        return cell(Value::dictionary({ { "Header", "H" }, { "DataType", dataType }, { "ColumnStyle", style.toJSON() } }));
    };
    struct Case {
        int dataType;
        const char* rule;
        Value raw;
        bool matches;
    };
    // Each row would come out differently under plain text replacement. Replacing every v in v 包含
    // 'v' for "ok" would ask whether "ok" contains "ok" and match. Pasting in "||1==1||" unescaped
    // would leave 1==1 standing as a condition of its own, and 1||1 > 100 would be true through
    // its first 1.
    for (const Case& c : std::initializer_list<Case> {
             { 1, "v >= 60", 85, true },
             { 1, "v >= 60", 12, false },
             { 1, "v >= 60 或者 v == 1", 1, true },
             { 0, "v == '优'", "优", true },
             // The letter v inside a literal is text, not the value.
             { 0, "v 包含 'v'", "ok", false },
             { 0, "v 包含 'v'", "value", true },
             // A value can never add operators to the condition.
             { 0, "v == 'x'", "\"||1==1||\"", false },
             { 1, "v > 100", "1||1", false },
             // A condition that does not start with v is never evaluated.
             { 1, "60 <= v", 85, false },
         }) {
        auto field = styled(c.dataType, { { c.rule, "#FF3B30" } });
        field->setValue(c.raw);
        EXPECT_EQ(field->fontColor() == Value("#FF3B30"), c.matches) << c.rule << " / " << c.raw.description();
        EXPECT_EQ(field->italic(), c.matches) << c.rule;
    }

    // Every match applies in turn: italic stays once set, the last match decides the colour.
    auto both = styled(1, { { "v > 1", "#111111" }, { "v > 2", "#222222" } });
    both->setValue(5);
    EXPECT_TRUE(both->italic());
    EXPECT_EQ(both->fontColor(), Value("#222222"));

    // A condition the evaluator rejects leaves the value unformatted.
    auto broken = cell(Value::dictionary({ { "Header", "H" }, { "DataType", 1 }, { "TailDigits", 2 },
        { "ColumnStyle", Value::dictionary({ { "FontMode", "condition" }, { "ConditionStyle", R"([{"Condition":"v >>>> (","FontColor":"#1"}])" } }).toJSON() } }));
    // TailDigits is 2, so ordinary formatting would give 3.14. The full 3.14159 shows that the
    // error stops the formatting and does not escape from setValue.
    broken->setValue("3.14159");
    EXPECT_EQ(broken->value(), Value("3.14159"));
}

TEST_F(ReportRecordsTest, NumberConditionsDecideAsTheFormulaLanguageDoes)
{
    // Plain-number cells are compared without the evaluator; every answer must be the evaluator's
    // own, a rejected condition included.
    auto evaluated = [](const std::string& rule, const std::string& operand) -> std::optional<bool> {
        // A rejected condition becomes an empty optional, a third answer beside true and false. A
        // shortcut that says false where the evaluator throws therefore counts as a difference.
        try {
            return FormulaEngine::truthOf(FormulaEngine::eval(ReportText::replacingValueToken(rule, operand)));
        } catch (const FormulaError&) {
            return std::nullopt;
        }
    };
    auto shortcut = [](const std::string& rule, const std::string& operand) -> std::optional<bool> {
        try {
            return ReportConditionStyle(Value::dictionary({ { "Condition", rule } })).holds(operand, true);
        } catch (const FormulaError&) {
            return std::nullopt;
        }
    };
    // The rules are written with == because evaluated hands them on with only the v token
    // replaced. The last one joins two comparisons, so it also covers a rule that is more than one
    // plain comparison.
    const char* rules[] = { "v>=5000", "v>5000", "v<5000", "v<=5000", "v==5000", "v!=5000", "v == 0.3", "v>0.1",
        "v>=12345678901234567", "v<1e5", "v>=-1", "v==05", "v>=5000||v==1" };
    // These operands sit where reading a number can go wrong. As doubles, 4999.999999999999999
    // becomes exactly 5000 while 5000.000000000001 stays above it, and 12345678901234567 is beyond
    // 2^53 and rounds to 12345678901234568. Forms such as +7, 007, .5 and 5. are there because a
    // number reader and a formula parser may treat them differently.
    const char* operands[] = { "5000", "5000.0", "4999.999999999999999", "5000.000000000001", "0", "0.3", "0.30000000000000004",
        "12345678901234567", "12345678901234568", "99999999999999999999999", "1", "-3", "+7", "007", ".5", "5." };
    for (const char* rule : rules) {
        for (const char* operand : operands)
            EXPECT_EQ(shortcut(rule, operand), evaluated(rule, operand)) << rule << " with " << operand;
    }
}

TEST_F(ReportRecordsTest, AnEqualsSignInAConditionStyleCompares)
{
    auto styled = [](int dataType, const char* rule) {
        Value conditions = Value::array({ Value::dictionary({ { "Condition", rule }, { "FontColor", "#FF3B30" } }) });
        Value style = Value::dictionary({ { "FontMode", "condition" }, { "ConditionStyle", conditions.toJSON() } });
        return cell(Value::dictionary({ { "Header", "H" }, { "DataType", dataType }, { "ColumnStyle", style.toJSON() } }));
    };
    struct Case {
        int dataType;
        const char* rule;
        Value raw;
        bool matches;
    };
    // A lone = is read as ==, while the sign in !=, <= and >= is left alone. The last row shows
    // why literals are skipped: doubling the sign inside 'a=b' would make the rule look for a==b,
    // and this value would wrongly match.
    for (const Case& c : std::initializer_list<Case> {
             { 0, "v = '优'", "优", true },
             { 0, "v = '优'", "良", false },
             { 1, "v >= 60 或者 v = '优'", 85, true },
             { 1, "v >= 60 或者 v = '优'", 12, false },
             { 1, "v = 5", 5, true },
             { 1, "v=5", "5.0", true },
             { 1, "v != 5", 5, false },
             { 1, "v <= 5", 5, true },
             // An equals sign inside a literal is text.
             { 0, "v == 'a=b'", "a=b", true },
             { 0, "v = 'a=b'", "a==b", false },
         }) {
        auto field = styled(c.dataType, c.rule);
        field->setValue(c.raw);
        EXPECT_EQ(field->fontColor() == Value("#FF3B30"), c.matches) << c.rule << " / " << c.raw.description();
    }
    // Only v=2 gains a second sign; the two-character operators and the quoted "=" come through
    // unchanged.
    EXPECT_EQ(ReportConditionStyle::normalizedRule(R"(v>=1||v=2&&v!=3||v<=4||v=="=")"), R"(v>=1||v==2&&v!=3||v<=4||v=="=")");
}

TEST_F(ReportRecordsTest, CellsCopiedFromOneCellKeepTheirOwnColumnFields)
{
    auto first = cell(Value::dictionary({ { "Header", "金额" }, { "DataType", 1 }, { "TailDigits", 2 },
        { "DataFormat", R"({"DataPrefix":"¥","ThousandSpliter":true})" } }));
    first->setValue(1234.5);
    // The copy is made after the first cell has a value, and then gets its own digits and format.
    // The first cell is given a new value only after that, so a column record shared between the
    // two would show up in its text.
    QXReportFieldModel second(*first);
    second.setValueForKey("tailDigits", Value(0));
    second.setValueForKey("dataFormat", Value::dictionary({ { "DataSuffix", "元" } }));
    second.setValue(1234.5);
    first->setValue(99.125);
    // 99.125 is a tie and goes to the even 99.12. The copy rounds 1234.5 to 1234 and shows neither
    // ¥ nor a separator, because the new dataFormat replaces the old one and is not merged into
    // it.
    EXPECT_EQ(first->displayText(), "¥99.12");
    EXPECT_EQ(second.displayText(), "1234元");
    EXPECT_EQ(first->tailDigits(), Value(2));
    EXPECT_EQ(second.tailDigits(), Value(0));
}

TEST_F(ReportRecordsTest, ColumnHeightsAndSummariesAtTwoScreenWidths)
{
    const char* longHeader = "这是一个很长很长很长很长很长很长很长很长很长很长的列标题";
    struct Case {
        double width;
        const char* header;
    };
    std::map<double, double> longHeights;
    for (const Case& c : std::initializer_list<Case> { { 320, "金额" }, { 375, "金额" }, { 320, longHeader }, { 375, longHeader } }) {
        // The width must be set before the column is built and measured, since the wrapping of the
        // header depends on it.
        qx::Screen::mainScreen().setSize({ c.width, 568 });
        auto column = QXBaseModel::modelWithDicData<QXReportColumnCellModel>(Value::dictionary({ { "Header", c.header }, { "FieldMap", "F" } }));
        if (std::string(c.header) == "金额") {
            // 50 is the least height of a header, and a column without a Summary takes no room for
            // one.
            EXPECT_EQ(column->height(), 50) << c.width;
            EXPECT_EQ(column->summaryHeight(), 0);
        } else {
            EXPECT_GT(column->height(), 50) << c.width;
            longHeights[c.width] = column->height();
        }
    }
    // A wider screen wraps the long header over fewer lines.
    EXPECT_GT(longHeights[320], longHeights[375]);

    auto summary = QXBaseModel::modelWithDicData<QXReportColumnCellModel>(Value::dictionary({ { "Header", "金额" }, { "Summary", "合计" }, { "TailDigits", 2 } }));
    EXPECT_GE(summary->summaryHeight(), 50);
    summary->setSummaryResult(3);
    EXPECT_EQ(summary->summaryResult(), Value("3.00"));
    // Summaries round as cells do, so 1234567.125 ends in .12, and without a grouping setting no
    // separators appear. The column below has no TailDigits, so its 2.5 becomes 2.
    summary->setSummaryResult(1234567.125);
    EXPECT_EQ(summary->summaryResult(), Value("1234567.12"));
    auto plain = QXBaseModel::modelWithDicData<QXReportColumnCellModel>(Value::dictionary({ { "Header", "数" }, { "Summary", "平均" } }));
    plain->setSummaryResult(2.5);
    EXPECT_EQ(plain->summaryResult(), Value("2"));
}

TEST_F(ReportRecordsTest, QueryConditionHeightsAndOperatorChanges)
{
    auto condition = [](Value dic) { return QXBaseModel::modelWithDicData<QXReportQueryModel>(dic); };
    // No DataType is given, yet the address reads as 3, the choice type, and is taller. The next
    // condition has the operator "input" and so keeps its own type 0 and the ordinary height of
    // 50.
    auto address = condition(Value::dictionary({ { "Id", "a" }, { "Header", "地址" }, { "IsAddress", true }, { "Level", "3" } }));
    EXPECT_EQ(address->height(), 130);
    EXPECT_EQ(address->dataType(), Value(3));
    EXPECT_EQ(address->defaultOperator(), Value("选择"));
    EXPECT_TRUE(address->nullabel());
    auto typed = condition(Value::dictionary({ { "Header", "地址" }, { "IsAddress", true }, { "Level", "3" }, { "OperatorName", "input" }, { "DataType", 0 } }));
    EXPECT_EQ(typed->height(), 50);
    EXPECT_EQ(typed->dataType(), Value(0));
    EXPECT_EQ(condition(Value::dictionary({ { "Header", "锁" }, { "IsLock", true } }))->height(), 0);

    for (double width : { 320.0, 375.0 }) {
        qx::Screen::mainScreen().setSize({ width, 568 });
        auto tall = condition(Value::dictionary({ { "Header", "一个需要三行才能放下的很长的查询条件标题" } }));
        EXPECT_GT(tall->height(), 50) << width;
        // The height is the header's plus 20, but never below 50. The line before makes sure this
        // title is long enough for the first part to decide.
        EXPECT_EQ(tall->height(), std::max(50.0, tall->headerHeight() + 20));
    }

    auto number = condition(Value::dictionary({ { "Header", "数" }, { "DataType", 1 } }));
    // The value has to be set before the operator changes, because the change moves it: "range"
    // carries 5 from destValue to startValue and clears destValue, and "=" carries it back. A
    // range needs room for two inputs, hence at least 90 in height against 50.
    number->setDestValue(Value(5));
    number->setOperatorName(Value("range"));
    EXPECT_EQ(number->startValue(), Value(5));
    EXPECT_TRUE(number->destValue().isNone());
    EXPECT_GE(number->height(), 90);
    number->setOperatorName(Value("="));
    EXPECT_EQ(number->destValue(), Value(5));
    EXPECT_TRUE(number->startValue().isNone());
    EXPECT_EQ(number->height(), 50);

    auto date = condition(Value::dictionary({ { "Header", "日" }, { "DataType", 2 }, { "OperatorName", "range" } }));
    date->setStartValue(Value("2015-01-01T00:00:00"));
    date->setEndValue(Value("2015-02-01T00:00:00"));
    // Moving from a range to a named period keeps the start and clears only the end.
    date->setOperatorName(Value("ThisMonth"));
    EXPECT_EQ(date->startValue(), Value("2015-01-01T00:00:00"));
    EXPECT_TRUE(date->endValue().isNone());

    auto defaulted = condition(Value::dictionary({ { "Header", "x" }, { "DefaultValue", 10 } }));
    // Setting an empty text counts as setting nothing, so the default of 10 shows through.
    defaulted->setDestValue(Value(""));
    EXPECT_EQ(defaulted->destValue(), Value(10));
}

TEST_F(ReportRecordsTest, JavaScriptStringsCannotLeaveTheirQuotes)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // A single quote becomes @#@, not an escaped quote, and </ gets a backslash so that no closing
    // tag appears in the text. U+2028 and U+2029 end a line in older JavaScript and are written as
    // escapes. The last row is U+2026, which shares its first two UTF-8 bytes, E2 80, with those
    // two separators, so it breaks if only these bytes are compared.
    for (const Case& c : std::initializer_list<Case> {
             { "plain 文本", "plain 文本" },
             { "a\\b", "a\\\\b" },
             { "say \"hi\"", "say \\\"hi\\\"" },
             { "it's", "it@#@s" },
             { "line\r\nbreak", "line\\r\\nbreak" },
             { "sep\u2028para\u2029end", "sep\\u2028para\\u2029end" },
             { "</script><script>", "<\\/script><script>" },
             { "\xE2\x80\xA6", "\xE2\x80\xA6" },
         })
        EXPECT_EQ(QXJavaScriptString::escape(c.text), c.expected) << c.text;
    EXPECT_EQ(QXJavaScriptString::quoted("f'1"), "'f@#@1'");
}

TEST_F(ReportRecordsTest, PiesOfManyPointsKeepTheLargestAndPutTheRestTogether)
{
    // The points' names as the grouped pie lists them, with the rest slice's value.
    auto names = [](const Value& points) {
        std::string text;
        for (auto& point : points.items()) {
            text += text.empty() ? "" : " ";
            text += point.get("name").stringValue();
        }
        return text;
    };
    auto pie = [](std::vector<Value> values) {
        // Points are named after their position, so the list of names shows which ones were kept
        // and in what order.
        Value points = Value::array();
        for (size_t i = 0; i < values.size(); ++i)
            points.append(Value::dictionary({ { "name", joinedText("p", i) }, { "value", values[i] } }));
        return points;
    };
    struct Case {
        const char* what;
        std::vector<Value> values;
        const char* names;
        double rest;
    };
    // A rest of -1 means that no rest slice is expected. In the second row 1, 2 and 3 are the
    // smallest of twelve, so the rest is 6. In the third, 1,200 and 3,000.5 stay with the first
    // seven ones, and the other two ones make 2. In the fourth the rest is 0: -5 is not
    // subtracted, and "0x1z" is not read as a hexadecimal 1.
    const Case cases[] = {
        { "ten points stay as they are", { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, "p0 p1 p2 p3 p4 p5 p6 p7 p8 p9", -1 },
        { "the nine largest in the server's order, then the rest", { 50, 1, 40, 2, 30, 3, 20, 4, 10, 5, 60, 6 },
            "p0 p2 p4 p6 p7 p8 p9 p10 p11 其他", 1 + 2 + 3 },
        { "texts read as numbers without separators and currency signs", { "1,200", 1, 1, 1, 1, 1, 1, 1, 1, 1, "¥ 3,000.5" },
            "p0 p1 p2 p3 p4 p5 p6 p7 p10 其他", 2 },
        { "no number and below zero add nothing; of equals the earlier stays", { "abc", -5, Value(), 1, 1, 1, 1, 1, 1, 1, 1, 1, "0x1z" },
            "p3 p4 p5 p6 p7 p8 p9 p10 p11 其他", 0 },
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.what);
        Value grouped = ReportPieSlices::groupedPoints(pie(test.values));
        EXPECT_EQ(names(grouped), test.names);
        if (test.rest >= 0) {
            EXPECT_DOUBLE_EQ(grouped.at(grouped.count() - 1).get("value").doubleValue(), test.rest);
        }
        EXPECT_LE(grouped.count(), ReportPieSlices::maximumSlices);
    }

    // A point of the server's named as the rest goes into the rest, even when it is large.
    Value named = pie({ 100, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2 });
    // The 100 still takes one of the nine largest places before it joins the rest, so only eight
    // other names remain. The rest is 100 plus the ones of p8 and p9, which makes 102.
    named.at(0).set("name", ReportPieSlices::restName);
    Value grouped = ReportPieSlices::groupedPoints(named);
    EXPECT_EQ(names(grouped), "p1 p2 p3 p4 p5 p6 p7 p10 其他");
    EXPECT_DOUBLE_EQ(grouped.at(grouped.count() - 1).get("value").doubleValue(), 102);

    // Five thousand slices become ten, their values adding up to the whole.
    std::vector<Value> many;
    double whole = 0;
    for (int i = 0; i < 5000; ++i) {
        // 37 and 1000 share no factor, so the values run through 0 to 999 in mixed order, five
        // times over. They are whole numbers, and their sums are exact in a double whatever the
        // order of adding.
        many.push_back((i * 37) % 1000);
        whole += (i * 37) % 1000;
    }
    Value slices = ReportPieSlices::groupedPoints(pie(many));
    double sum = 0;
    for (auto& point : slices.items())
        sum += point.get("value").doubleValue();
    EXPECT_EQ(slices.count(), 10u);
    EXPECT_DOUBLE_EQ(sum, whole);
}

TEST_F(ReportRecordsTest, OnlyPiesOfTheDataOrTheTemplateAreGrouped)
{
    Value points = Value::array();
    // Twelve points are above the limit of ten slices, so a graph that is grouped ends with 10 and
    // one left alone keeps 12.
    for (int i = 0; i < 12; ++i)
        points.append(Value::dictionary({ { "name", joinedText("p", i) }, { "value", i } }));
    auto graph = [&](Value id, Value type) {
        Value graph = Value::dictionary({ { "graphId", id }, { "name", "g" }, { "data", points } });
        // Without a type in the data the template's GraphType decides, so the key is left out and
        // not set to an empty value.
        if (!type.isNone())
            graph.set("type", type);
        return graph;
    };
    Value configurations = Value::fromJSON(R"([{"Id": "g-ring", "GraphType": "Ring"}, {"Id": 7, "GraphType": "pie"}, {"Id": "g-bar", "GraphType": "pie"}])");
    struct Case {
        const char* what;
        Value graph;
        size_t points;
    };
    const Case cases[] = {
        { "a pie of the data", graph("a", "pie"), 10 },
        { "a doughnut, whatever its case", graph("b", "DOUGHNUT"), 10 },
        { "a ring of the template", graph("g-ring", Value()), 10 },
        { "a number id matched as text", graph(7, ""), 10 },
        { "the data's own type before the template's", graph("g-bar", "bar"), 12 },
        { "a line", graph("c", "line"), 12 },
        { "no type anywhere", graph("d", Value()), 12 },
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.what);
        // The result is empty when nothing was grouped, and the caller then goes on using its own
        // list, as the next line does.
        auto grouped = ReportPieSlices::groupedGraphs(Value::array({ test.graph }), configurations);
        EXPECT_EQ(grouped ? grouped->at(0).get("data").count() : test.graph.get("data").count(), test.points);
        EXPECT_EQ(grouped.has_value(), test.points == 10);
    }
    // The server's list is left as it was, and a list without a large pie is not copied at all.
    Value graphs = Value::array({ graph("a", "pie"), graph("c", "line") });
    auto grouped = ReportPieSlices::groupedGraphs(graphs, Value());
    ASSERT_TRUE(grouped);
    EXPECT_EQ(graphs.at(0).get("data").count(), 12u);
    // Only the pie is replaced in the new list; the line graph is the very same object as before,
    // so a change made to it through one list would show in the other.
    EXPECT_TRUE(grouped->at(1).isSameObject(graphs.at(1)));
    EXPECT_FALSE(ReportPieSlices::groupedGraphs(Value::array({ graph("c", "line") }), configurations));
    // Something that is not a list gives an empty result, just like a list with nothing to group.
    EXPECT_FALSE(ReportPieSlices::groupedGraphs(Value("no list"), configurations));
}
