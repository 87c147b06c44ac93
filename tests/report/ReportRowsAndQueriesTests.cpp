/*
 * Exercises the path from report columns and query conditions to packed query strings, built rows
 * and temporary folder items. The condition tests put column dictionaries into a
 * QXReportDataProcessor, change the resulting conditions and compare the JSON text and title it
 * packs. The row tests build QXReportLineModel objects, directly or through packageReportData, and
 * check their links, heights, hidden and highlighted fields and caption values. Expected values
 * depend on the two fixtures, processorWithConditions and salesColumns with rowValues, so changing
 * a column there shifts field indexes and packed text in several tests.
 */
#include "net/QXServerNotices.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Font.h"
#include "report/model/QXReportColumnCellModel.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/QXReportListCellModel.h"
#include "report/model/QXReportQueryModel.h"
#include "report/model/QXReportTplModel.h"
#include "report/model/ReportOperator.h"

#include <gtest/gtest.h>

#include <vector>

using qx::Value;

namespace {

// Entries in extra are set after the three basic keys, so an extra entry named Id, Header or
// DataType replaces the basic one.
Value queryColumn(const char* id, const char* header, int dataType, Value extra = Value::dictionary())
{
    Value column = Value::dictionary({ { "Id", id }, { "Header", header }, { "DataType", dataType } });
    for (auto& [key, value] : extra.entries())
        column.set(key, value);
    return column;
}

// A processor with the query conditions of a small report: popular ones first.
std::shared_ptr<QXReportDataProcessor> processorWithConditions()
{
    auto processor = QXReportDataProcessor::create();
    // The columns are given as name, amount, day, area, lock. The popular amount moves to the
    // front and the others keep their order. Only lock has a default value, so it alone adds to
    // the title until a test sets something else.
    processor->prepareReportQueryColunmsWithData(Value::array({
        queryColumn("name", "客户", 0),
        queryColumn("amount", "金额", 1, Value::dictionary({ { "IsPopular", true } })),
        queryColumn("day", "日期", 2, Value::dictionary({ { "DefaultOperator", "时间段" } })),
        queryColumn("area", "地区", 0, Value::dictionary({ { "IsAddress", true }, { "Level", "2" } })),
        queryColumn("lock", "租户", 0, Value::dictionary({ { "IsLock", true }, { "DefaultValue", "t1" }, { "DefaultOperator", "等于" } })),
    }));
    return processor;
}

// Gives nullptr for an unknown id. The tests dereference the result without checking, so the ids
// they pass must match the ones in processorWithConditions.
std::shared_ptr<QXReportQueryModel> conditionWithId(QXReportDataProcessor& processor, const char* id)
{
    for (auto& condition : processor.reportQueryColumns()) {
        if (condition->Id() == Value(id))
            return condition;
    }
    return nullptr;
}

// Collects the titles of alerts raised while it lives. The presenter it installs is shared through
// QXServerNotices and its alert callback captures this, so the object has to stay where it was
// built, and the destructor puts an empty presenter back before the captured pointer goes stale.
class AlertCounter {
public:
    AlertCounter()
    {
        QXServerNotices::Presenter presenter;
        presenter.alert = [this](const std::string& title, const std::string&) { alerts.push_back(title); };
        presenter.hudComplete = [](const std::string&) { };
        presenter.hudDismiss = [] { };
        // The answer function is dropped, so a question asked while the counter lives gets no
        // reply.
        presenter.ask = [](const std::string&, const std::string&, const std::string&, const std::string&, std::function<void(int64_t)>) { };
        QXServerNotices::setPresenter(presenter);
    }
    ~AlertCounter() { QXServerNotices::setPresenter({}); }
    std::vector<std::string> alerts;
};

} // namespace

TEST(ReportQueryStringTest, ConditionsOrderPackAndTitles)
{
    auto processor = processorWithConditions();
    std::vector<std::string> order;
    for (auto& condition : processor->reportQueryColumns())
        order.push_back(condition->Id().stringValue());
    EXPECT_EQ(order, (std::vector<std::string> { "amount", "name", "day", "area", "lock" }));

    processor->packageReportQueryString();
    // The packed fields depend on the operator. Without one, a condition gives just Id and
    // DestValue; the range operator adds StartValue and EndValue; the address column packs as
    // "select" although it was given no default operator. Key order matters here because the
    // comparison is on text.
    EXPECT_EQ(processor->queryString(), Value(R"([{"Id":"amount","DestValue":""},{"Id":"name","DestValue":""},)"
                                              R"({"Id":"day","Operator":"range","DestValue":"","StartValue":"","EndValue":""},)"
                                              R"({"Id":"area","Operator":"select","DestValue":""},{"Id":"lock","Operator":"=","DestValue":"t1"}])"));
    // The flag is set because the packed text differs from what the processor held before, which
    // was nothing.
    EXPECT_TRUE(processor->isModify());
    EXPECT_EQ(processor->defaultTitle(), Value("[租户等于t1]"));

    // The operatorName member holds the code that goes into the packed text, such as "range". The
    // label shown to the user is looked up from it together with the data type of the condition.
    struct Case {
        const char* id;
        const char* operatorName;
        Value dest;
        Value start;
        Value end;
        const char* titlePart;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "amount", "range", Value(), "1", "9", "[金额在(1~9)之间]" },
             { "name", "like", "abc", Value(), Value(), "[客户包含abc]" },
             { "day", "=", "2015-03-08T00:00:00", Value(), Value(), "[日期等于2015-03-08T00:00:00]" },
         }) {
        // A new processor for each case keeps the operator and values of the previous case out of
        // the packed text and title.
        auto fresh = processorWithConditions();
        auto condition = conditionWithId(*fresh, c.id);
        // A condition keeps the label and the code separately, so both are set. The label depends
        // on the data type: the same code "range" reads 数值范围 for the number column and 时间段 for the
        // date column.
        condition->setOperator(ReportOperator::labelForCode(c.operatorName, condition->queryDataType()));
        condition->setOperatorName(Value(c.operatorName));
        condition->setDestValue(c.dest);
        condition->setStartValue(c.start);
        condition->setEndValue(c.end);
        fresh->packageReportQueryString();
        // The part is searched for within the title because the lock condition, with its default
        // t1, adds a part of its own.
        EXPECT_NE(fresh->defaultTitle().stringValue().find(c.titlePart), std::string::npos) << fresh->defaultTitle().stringValue();

        // Restoring the packed text into new conditions and packing again gives the same text.
        std::string packed = fresh->queryString().stringValue();
        auto restored = processorWithConditions();
        restored->setQueryString(Value(packed));
        restored->packageReportQueryString();
        EXPECT_EQ(restored->queryString().stringValue(), packed) << c.id;
        EXPECT_EQ(conditionWithId(*restored, c.id)->Operator(), ReportOperator::labelForCode(c.operatorName, condition->queryDataType()));
    }
}

TEST(ReportQueryStringTest, SettingAQueryStringAndTheChangeFlag)
{
    auto processor = processorWithConditions();
    // The day entry leaves out DestValue and EndValue, and its operator is still restored. Both
    // entries use the code "range" and come back with different labels, since the label follows
    // the data type.
    processor->setQueryString(Value(R"([{"Id":"amount","Operator":"range","DestValue":"","StartValue":"3","EndValue":"4"},{"Id":"day","Operator":"range","StartValue":"2015-01-01T00:00:00"}])"));
    EXPECT_EQ(conditionWithId(*processor, "amount")->Operator(), Value("数值范围"));
    EXPECT_EQ(conditionWithId(*processor, "day")->Operator(), Value("时间段"));
    EXPECT_EQ(conditionWithId(*processor, "amount")->startValue(), Value("3"));

    // Absent texts change nothing; "[]" puts every condition back to its default.
    for (const char* ignored : { "", "(null)", "<null>" }) {
        processor->setQueryString(Value(ignored));
        EXPECT_EQ(conditionWithId(*processor, "amount")->startValue(), Value("3")) << ignored;
    }
    processor->setQueryString(Value("[]"));
    EXPECT_EQ(conditionWithId(*processor, "amount")->Operator(), Value(""));
    EXPECT_EQ(conditionWithId(*processor, "lock")->destValue(), Value("t1"));
    // Text that does not parse is accepted without a crash, and the operator name of amount stays
    // empty as the reset left it.
    processor->setQueryString(Value("{not json"));
    EXPECT_EQ(conditionWithId(*processor, "amount")->operatorName(), Value(""));

    // The first call stores the packed text, then the flag is cleared by hand. The second call
    // produces the same text, so the flag must stay false: packing alone is no change.
    processor->packageReportQueryString();
    processor->setIsModify(false);
    processor->packageReportQueryString();
    EXPECT_FALSE(processor->isModify());

    // A long title is cut at 50 characters, not bytes.
    auto name = conditionWithId(*processor, "name");
    name->setOperatorName(Value("="));
    // The opening "[客户等于" takes 5 characters and the x run 30, so a limit of 50 characters falls
    // among the Han characters after them. Cutting at 50 bytes would end inside one: the first 35
    // characters take 43 bytes, and 7 more bytes make two Han characters and a third of the next.
    name->setDestValue(Value(std::string(30, 'x') + "汉字汉字汉字汉字汉字汉字汉字汉字汉字汉字汉字"));
    processor->packageReportQueryString();
    std::string title = processor->defaultTitle().stringValue();
    EXPECT_EQ(title.rfind("[客户等于", 0), 0u);
    size_t characters = 0;
    // UTF-8 continuation bytes have the top bits 10, so leaving them out counts each character
    // once whatever its length in bytes.
    for (unsigned char c : title)
        characters += (c & 0xC0) != 0x80;
    EXPECT_EQ(characters, 50u);
}

TEST(ReportQueryStringTest, SavingNeedsConditions)
{
    // The counter has to exist before checkCanSave runs, or the alert would go to whatever
    // presenter was set earlier.
    AlertCounter shown;
    auto empty = QXReportDataProcessor::create();
    EXPECT_FALSE(empty->checkCanSave());
    EXPECT_EQ(shown.alerts, (std::vector<std::string> { "请先编辑查询条件" }));
    EXPECT_TRUE(processorWithConditions()->checkCanSave());
}

TEST(ReportQueryStringTest, RequiredConditionsFromTheServerMessage)
{
    struct Case {
        const char* message;
        std::vector<std::string> required;
    };
    // Conditions are marked by the headers in brackets. The first message names two of them and
    // marks both. The second has a space inside the brackets and no colon, and marks nothing. The
    // third names a real header but lacks the prompt text 请输入查询条件, so it marks nothing either.
    for (const Case& c : std::initializer_list<Case> {
             { "请输入查询条件：[金额][日期]", { "amount", "day" } },
             { "请输入查询条件 [客户 ]", {} },
             { "缺少 [金额]", {} },
         }) {
        auto processor = processorWithConditions();
        processor->markRequiredConditionsWithMessage(c.message);
        // Gathered in the order of the processor's conditions, where amount comes before day, and
        // not in the order of the message.
        std::vector<std::string> required;
        for (auto& condition : processor->reportQueryColumns()) {
            if (!condition->nullabel())
                required.push_back(condition->Id().stringValue());
        }
        EXPECT_EQ(required, c.required) << c.message;
    }
}

TEST(ReportQueryStringTest, HistoryEntriesByQueryString)
{
    auto processor = QXReportDataProcessor::create();
    // The list keeps all three entries, while the map is keyed by Data. The entry without Data
    // gets no key, and the two entries sharing "[1]" leave one key, held by the later one with Id
    // 3.
    auto entries = processor->getFilterHistoryListCellModelWithArry(Value::array({
        Value::dictionary({ { "Id", "1" }, { "Name", "新" }, { "Data", "[1]" } }),
        Value::dictionary({ { "Id", "2" }, { "Name", "无条件" } }),
        Value::dictionary({ { "Id", "3" }, { "Name", "旧" }, { "Data", "[1]" }, { "CreateName", "张三" } }),
    }));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2]->createName(), Value("张三"));
    ASSERT_EQ(processor->saveHistoryDic().size(), 1u);
    EXPECT_EQ(processor->saveHistoryDic().at("[1]")->Id(), Value("3"));
}

TEST(ReportQueryStringTest, ColumnsSummariesAndHeaders)
{
    auto processor = QXReportDataProcessor::create();
    processor->prepareReportColumnsWithData(Value::array({
        Value::dictionary({ { "Header", "A" }, { "FieldMap", "a" }, { "Hidden", true } }),
        Value::dictionary({ { "Header", "B" }, { "FieldMap", "b" }, { "Summary", "合计" } }),
        Value::dictionary({ { "Header", "C" }, { "FieldMap", "c" } }),
        Value::dictionary({ { "FieldMap", "d" } }),
    }));
    // The hidden column A is dropped, leaving B, C and the column without a header. That last one
    // still counts as a report column but cannot be found by header, so the header map has two
    // entries.
    ASSERT_EQ(processor->reportColumns().size(), 3u);
    EXPECT_EQ(processor->summaryReportColumns().size(), 1u);
    EXPECT_EQ(processor->summaryReportColumns()[0]->header(), Value("B"));
    EXPECT_EQ(processor->columnsDicWithHeader().size(), 2u);
}

namespace {

// Columns covering the link kinds: a form, a workflow, another report, no link, a hidden column,
// and a form for which the test rows hold no instance. DataLink is JSON text inside the
// dictionary, and DataLinkQueryMapping is JSON text inside that, hence the doubled escaping. The
// tests address fields by position, so the column order must stay.
Value salesColumns()
{
    auto tpl = QXBaseModel::modelWithDicData<QXReportTplModel>(Value::dictionary({ { "columns",
        Value::array({
            Value::dictionary({ { "Header", "客户" }, { "FieldMap", "customer" },
                { "DataLink", R"({"EnableDataLink":true,"LinkToDefaultAction":true})" }, { "FormId", "form-order" } }),
            Value::dictionary({ { "Header", "流程" }, { "FieldMap", "flow" }, { "WFTplId", "wf-approve" },
                { "DataLink", R"({"EnableDataLink":true,"LinkToDefaultAction":true})" } }),
            Value::dictionary({ { "Header", "金额" }, { "FieldMap", "amount" }, { "DataType", 1 },
                { "DataLink", R"({"EnableDataLink":true,"LinkToReportTpl":"rpt-detail","LinkToReportTplName":"明细","DataLinkQueryMapping":"[{\"Id\":\"q1\",\"FieldMap\":\"客户\"},{\"Id\":\"q2\",\"FieldMap\":\"missing\"}]"})" } }),
            Value::dictionary({ { "Header", "备注" }, { "FieldMap", "memo" } }),
            Value::dictionary({ { "Header", "隐藏" }, { "FieldMap", "secret" }, { "Hidden", true } }),
            Value::dictionary({ { "Header", "其他表单" }, { "FieldMap", "other" }, { "FormId", "form-none" },
                { "DataLink", R"({"EnableDataLink":true,"LinkToDefaultAction":true})" } }),
        }) } }));
    return tpl->columns();
}

// The dataObjs argument is JSON text, passed on unparsed, so a test can also hand in text that is
// not JSON. There is no value for the hidden column.
Value rowValues(const char* dataObjs)
{
    return Value::dictionary({ { "customer", "甲公司" }, { "flow", "x|1|0|审批|t" }, { "amount", "12" }, { "memo", "m" },
        { "other", "o" }, { "dataObjs", dataObjs } });
}

} // namespace

TEST(ReportRowTest, LinkTargetsAndTheirQueryStrings)
{
    const char* objs = R"({"formInstances":[{"tplId":"form-order","instanceId":"i1","roleAction":{"R":true}}],)"
                       R"("wfInstances":[{"tplId":"wf-approve","instanceId":"w1","roleAction":{"R":true}}]})";
    auto row = QXReportLineModel::initWithColumns(salesColumns(), rowValues(objs), Value::dictionary(), Value::dictionary());
    auto& fields = row->reportFields();
    // Six columns give five fields because the hidden one gets none. Index 4 is therefore the
    // column 其他表单, not the hidden column that stands before it.
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0]->linkTargetObj().get("linkType"), Value(1));
    EXPECT_EQ(fields[0]->linkTargetObj().get("instanceId"), Value("i1"));
    EXPECT_EQ(fields[1]->linkTargetObj().get("linkType"), Value(2));
    EXPECT_EQ(fields[1]->linkTargetObj().get("instanceId"), Value("w1"));
    Value report = fields[2]->linkTargetObj();
    EXPECT_EQ(report.get("linkType"), Value(3));
    EXPECT_EQ(report.get("title"), Value("明细"));
    // The FieldMap of a mapping entry is matched against the column header here: q1 names 客户 and
    // takes 甲公司 from the row. An entry that matches no column is kept with an empty DestValue, so
    // q2 still reaches the linked report.
    EXPECT_EQ(report.get("queryString"), Value(R"([{"Id":"q1","Operator":"=","DestValue":"甲公司","StartValue":"","EndValue":""},)"
                                                R"({"Id":"q2","Operator":"=","DestValue":"","StartValue":"","EndValue":""}])"));
    EXPECT_FALSE(fields[3]->enableDataLink());
    // A link to a form the row has no instance of is no link.
    EXPECT_FALSE(fields[4]->enableDataLink());
    // The row holds both a form and a workflow instance, and the form is taken as the default.
    EXPECT_EQ(row->defaultDataObj().get("instanceId"), Value("i1"));
    EXPECT_EQ(row->defaultDataObj().get("objType"), Value(1));

    // A shown row is asked only whether its cells link anywhere; a tap later works the target out,
    // and it is the one above.
    auto shown = QXReportLineModel::initWithColumns(salesColumns(), rowValues(objs), Value::dictionary(), Value::dictionary());
    // On this row enableDataLink is read before any linkTargetObj call, the reverse of the row
    // above, to show that the answers do not depend on which is asked first.
    auto& shownFields = shown->reportFields();
    std::vector<bool> links;
    for (auto& field : shownFields)
        links.push_back(field->enableDataLink());
    EXPECT_EQ(links, (std::vector<bool> { true, true, true, false, false }));
    for (size_t index = 0; index < shownFields.size(); ++index)
        EXPECT_EQ(shownFields[index]->linkTargetObj(), fields[index]->linkTargetObj()) << index;
    EXPECT_EQ(shown->defaultDataObj(), row->defaultDataObj());
}

TEST(ReportRowTest, DefaultDataObjects)
{
    struct Case {
        const char* dataObjs;
        Value instance;
        Value type;
    };
    // Among form instances one with SU wins over an earlier one with R, and one without either is
    // passed over. Workflow instances are used when the form list is empty. In the fourth case the
    // single form has no roleAction, yet its presence keeps the readable workflow from being
    // chosen, so there is no default. Text that is not JSON gives none as well.
    for (const Case& c : std::initializer_list<Case> {
             { R"({"formInstances":[{"instanceId":"A","roleAction":{"R":false,"SU":false}},{"instanceId":"B","roleAction":{"R":true}}]})", "B", 1 },
             { R"({"formInstances":[{"instanceId":"A","roleAction":{"R":true}},{"instanceId":"B","roleAction":{"SU":true}}]})", "B", 1 },
             { R"({"formInstances":[],"wfInstances":[{"instanceId":"W","roleAction":{"R":true}}]})", "W", 2 },
             { R"({"formInstances":[{"instanceId":"A"}],"wfInstances":[{"instanceId":"W","roleAction":{"R":true}}]})", Value(), Value() },
             { "not json", Value(), Value() },
         }) {
        auto row = QXReportLineModel::initWithColumns(salesColumns(), rowValues(c.dataObjs), Value::dictionary(), Value::dictionary());
        EXPECT_EQ(row->defaultDataObj().get("instanceId"), c.instance) << c.dataObjs;
        EXPECT_EQ(row->defaultDataObj().get("objType"), c.type) << c.dataObjs;
    }
}

TEST(ReportRowTest, HeightsAndScopedHideAndHighlight)
{
    double l = qx::Font::systemFontOfSize(13).lineHeight() + 12;
    auto tpl = std::make_shared<QXReportTplModel>();
    tpl->setColumns(salesColumns());
    // The hidden fields are set before packageReportData, so the rows are hidden as they are
    // built. Both processors share one template, which lets the test show that choices belong to
    // the processor and not to the template. The processor is returned with its rows because later
    // choices are applied through it.
    auto withRows = [&](Value hidden) {
        auto processor = QXReportDataProcessor::create();
        processor->setReportTplModel(tpl);
        processor->setHiddenFields(hidden);
        return std::make_pair(processor, processor->packageReportData(Value::array({ rowValues("{}") })));
    };
    // The key here is the header 备注, not the field map memo. One of five fields is hidden, which
    // leaves four lines.
    auto [owner, rows] = withRows(Value::dictionary({ { "备注", "备注" } }));
    auto [other, otherRows] = withRows(Value::dictionary());
    auto row = rows[0];
    EXPECT_EQ(row->visibleLineNum(), 4);
    EXPECT_DOUBLE_EQ(row->height(), 4 * l + 25);

    // Another report's choices never reach this row.
    other->setHiddenFields(Value::dictionary({ { "customer", "customer" }, { "flow", "flow" } }));
    other->applyHiddenFields();
    EXPECT_EQ(row->visibleLineNum(), 4);
    EXPECT_EQ(otherRows[0]->visibleLineNum(), 3);

    owner->setHiddenFields(Value::dictionary({ { "customer", "customer" }, { "flow", "flow" }, { "amount", "amount" } }));
    owner->applyHiddenFields();
    EXPECT_EQ(row->visibleLineNum(), 2);
    // Two fields are visible, but the row is as high as three lines. Both heights fit n * (l + 5)
    // + 5: with n = 4 that is 4l + 25, and with n = 3 it is 3l + 20.
    EXPECT_DOUBLE_EQ(row->height(), 3 * l + 20);
    // The header-keyed hide of the build is undone by a hide keyed by field map.
    EXPECT_FALSE(row->reportFields()[3]->isHidden());

    // The amount field was hidden just before. Highlighting it brings it back into view, so the
    // visible count rises from two to three.
    owner->setHighlightedFields(Value::dictionary({ { "amount", "amount" } }));
    owner->applyHighlightedFields();
    EXPECT_EQ(row->visibleLineNum(), 3);
    EXPECT_TRUE(row->reportFields()[2]->isHighlight());
    EXPECT_FALSE(row->reportFields()[2]->isHidden());
    EXPECT_FALSE(otherRows[0]->reportFields()[2]->isHighlight());
}

TEST(ReportRowTest, ColumnChooserChoicesReachTheRows)
{
    auto tpl = std::make_shared<QXReportTplModel>();
    tpl->setColumns(salesColumns());
    auto processor = QXReportDataProcessor::create();
    processor->setReportTplModel(tpl);
    // The chooser works on reportColumns, which this call fills; setting the template alone gives
    // the rows their columns. The hidden column is left out here too, so index 3 is the memo
    // column in both lists.
    processor->prepareReportColumnsWithData(tpl->columns());
    auto rows = processor->packageReportData(Value::array({ rowValues("{}") }));
    ASSERT_EQ(processor->reportColumns().size(), 5u);
    auto memo = processor->reportColumns()[3];
    memo->setIsHidden(true);
    // A hidden column keeps its full height in the list for hiding and gets none in the highlight
    // and statistics lists, so it cannot be picked there.
    EXPECT_EQ(memo->heightForSettingType(ReportSettingType::Hide), memo->height());
    EXPECT_EQ(memo->heightForSettingType(ReportSettingType::Highlight), 0);
    EXPECT_EQ(memo->heightForSettingType(ReportSettingType::Statistics), 0);

    // Collects the hidden columns into hiddenFields, keyed by field map, and applies them to rows
    // that were built earlier, so the report need not be packed again.
    processor->applyColumnChoicesForSettingType(ReportSettingType::Hide);
    EXPECT_EQ(processor->hiddenFields(), Value::dictionary({ { "memo", "memo" } }));
    EXPECT_TRUE(rows[0]->reportFields()[3]->isHidden());
    // Done with nothing hidden shows every column again.
    memo->setIsHidden(false);
    processor->applyColumnChoicesForSettingType(ReportSettingType::Hide);
    EXPECT_EQ(processor->hiddenFields().count(), 0u);
    EXPECT_FALSE(rows[0]->reportFields()[3]->isHidden());
    processor->reportColumns()[0]->setIsHighlighted(true);
    processor->applyColumnChoicesForSettingType(ReportSettingType::Highlight);
    EXPECT_TRUE(rows[0]->reportFields()[0]->isHighlight());
    // Applying a sort choice must leave the highlight from the step before untouched.
    processor->applyColumnChoicesForSettingType(ReportSettingType::SortAscending);
    EXPECT_TRUE(rows[0]->reportFields()[0]->isHighlight());
}

TEST(ReportRowTest, TheTemporaryFolderKeepsTheReportsValuesAndARowReadBackShowsAndFillsAsTheFirst)
{
    auto tpl = QXBaseModel::modelWithDicData<QXReportTplModel>(Value::dictionary({ { "columns",
        Value::array({
            Value::dictionary({ { "Header", "数量" }, { "FieldMap", "qty" }, { "DataType", 1 }, { "DataFormat", R"({"ThousandSpliter":true})" } }),
            Value::dictionary({ { "Header", "金额" }, { "FieldMap", "amount" }, { "DataType", 1 }, { "TailDigits", 2 },
                { "DataFormat", R"({"DataPrefix":"¥","ThousandSpliter":true})" } }),
            Value::dictionary({ { "Header", "状态" }, { "FieldMap", "flow" }, { "WFTplId", "wf-sales" } }),
            Value::dictionary({ { "Header", "日期" }, { "FieldMap", "day" }, { "IsDate", true }, { "DataFormat", R"({"DateFormat":"Y-m-d"})" } }),
        }) } }));
    Value columns = tpl->columns();
    auto row = QXReportLineModel::initWithColumns(columns,
        Value::dictionary({ { "qty", "3109" }, { "amount", "1000.5" }, { "flow", "wf-sales-1|1|0|部门经理审批" }, { "day", "2026/06/18 10:00:00" } }),
        Value::dictionary(), Value::dictionary());
    Value captions = Value::dictionary({ { "数量", "数量" }, { "金额", "金额" }, { "状态", "状态" }, { "日期", "日期" } });

    // The item goes through JSON text and back, so whatever does not survive being written out
    // would show up as a difference in the row read back.
    Value item = Value::fromJSON(QXReportDataProcessor::tempFolderItemObject(*row).toJSON());
    auto readBack = QXReportLineModel::initWithColumns(columns, item, Value::dictionary(), Value::dictionary());
    // The captions map each header to itself, so the filled values can be looked up by header
    // below.
    row->setValueForCaptionDic(captions);
    readBack->setValueForCaptionDic(captions);
    struct Case {
        const char* header;
        const char* shown;
        // Zero marks a column that has no number to compare, and the loop skips the number checks
        // for it.
        double number;
    } cases[] = {
        { "数量", "3,109", 3109 },
        { "金额", "¥1,000.50", 1000.5 },
        { "状态", "部门经理审批(已完成)", 0 },
        { "日期", "2026-06-18", 0 },
    };
    for (size_t index = 0; index < std::size(cases); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.header);
        // The shown text is formatted from the raw value: 1000.5 with two tail digits, a prefix
        // and thousand separators becomes ¥1,000.50. The number checks below expect 1000.5 from
        // both rows, so the formatting must not leak into the value a form receives.
        EXPECT_EQ(row->reportFields()[index]->displayText(), c.shown);
        EXPECT_EQ(readBack->reportFields()[index]->displayText(), c.shown) << "a row read back from the folder shows as the report did";
        if (c.number) {
            EXPECT_EQ(row->valueForCaptionDic().get(c.header).doubleValue(), c.number);
            EXPECT_EQ(readBack->valueForCaptionDic().get(c.header).doubleValue(), c.number) << "a form filled from the folder gets the number";
        }
    }
}

TEST(ReportRowTest, TemporaryFolderItemsAndCaptions)
{
    auto row = QXReportLineModel::initWithColumns(salesColumns(), rowValues(R"({"formInstances":[]})"), Value::dictionary(), Value::dictionary());
    // The item is keyed by header, with dataObjs kept under its own name so that the row's linked
    // instances go along. The hidden column has no field in the row and so no entry here.
    Value item = QXReportDataProcessor::tempFolderItemObject(*row);
    EXPECT_EQ(item.get("客户"), Value("甲公司"));
    EXPECT_EQ(item.get("金额"), Value("12"));
    EXPECT_EQ(item.get("dataObjs"), Value(R"({"formInstances":[]})"));
    EXPECT_FALSE(item.contains("隐藏"));

    // A temporary folder item is keyed by header.
    auto picked = QXReportLineModel::initWithColumns(salesColumns(), Value::dictionary({ { "客户", "乙" } }), Value::dictionary(), Value::dictionary());
    // The dictionary maps a column header to the caption of the form field to fill. 客户 has the
    // value 乙, which ends up under 客户名称. 备注 has no value in this item, so its caption is left out
    // instead of being filled with an empty one.
    picked->setValueForCaptionDic(Value::dictionary({ { "客户", "客户名称" }, { "备注", "说明" } }));
    EXPECT_EQ(picked->valueForCaptionDic(), Value::dictionary({ { "客户名称", "乙" } }));
}
