#include "FormModelTestSupport.h"
#include "form/model/QXFormDataGroupModel.h"
#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormNotifications.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXLinePrefetcher.h"
#include "form/model/QXRuleQueue.h"
#include "form/model/QXSubFormCellModel.h"
#include "form/model/QXSummaryModel.h"
#include "net/QXRoleActionModel.h"
#include "platform/base/NotificationCenter.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/HookRegistry.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Screen.h"
#include "tests/JoinedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <set>
#include <thread>

using qx::Value;
using testtext::joinedText;

// Templates handed in by the caller: packaged without any request or file access.
class QXFormPackagingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::Clock::setCurrent(std::make_shared<qx::VirtualClock>());
        qx::RunLoop::main().reset();
        qx::RunLoop::main().adoptCurrentThread();
    }
    void TearDown() override
    {
        qx::RunLoop::main().reset();
        qx::Clock::reset();
    }

    std::shared_ptr<QXFormDataProcessor> package(Value fields, Value subForms = Value::array())
    {
        auto tpl = QXBaseModel::modelWithDicData<QXFormTemplateModel>(
            Value::dictionary({ { "Id", "t" }, { "name", "演示" }, { "fields", fields }, { "subEntityForm", subForms } }));
        auto processor = QXFormDataProcessor::create();
        processor->setFormTplId("t");
        processor->templateStore().setTemplateModel(tpl);
        auto rights = std::make_shared<QXRoleActionModel>();
        processor->setObjRoleActionModel(rights);
        bool called = false;
        bool done = false;
        processor->loadFormDataWithFinishedBlock([&](const QXOutcome& outcome) {
            called = true;
            done = outcome.success();
        });
        EXPECT_TRUE(qx::RunLoop::main().runUntil([&] { return called; }, 120));
        EXPECT_TRUE(done);
        return processor;
    }

    // A form of main fields and a list whose lines may be edited, loaded with its rules idle; null
    // when it did not load.
    static std::shared_ptr<QXFormDataProcessor> loadEditableForm(Value fields, Value names, Value autoFill, Value columns)
    {
        auto tpl = QXBaseModel::modelWithDicData<QXFormTemplateModel>(Value::dictionary({ { "Id", "t" }, { "name", "演示" }, { "fields", fields },
            { "controlNameHash", names.toJSON() }, { "autoFillHash", autoFill.toJSON() },
            { "subEntityForm", Value::array({ Value::dictionary({ { "Id", "sub" }, { "fields", columns } }) }) } }));
        auto processor = QXFormDataProcessor::create();
        processor->setFormTplId("t");
        processor->templateStore().setTemplateModel(tpl);
        auto rights = std::make_shared<QXRoleActionModel>();
        rights->setFormU(true);
        processor->setObjRoleActionModel(rights);
        bool loaded = false;
        processor->loadFormDataWithFinishedBlock([&](const QXOutcome&) { loaded = true; });
        if (!qx::RunLoop::main().runUntil([&] { return loaded; }, 120) || !QXRuleQueue::shared().waitUntilIdle(120))
            return nullptr;
        return processor;
    }

    // A whole-number column of the list "明细" (sub-form "sub"), with the entries added or replaced.
    static Value column(const char* id, std::initializer_list<Value::Entry> entries)
    {
        Value dic = Value::dictionary({ { "Id", id }, { "Caption", id }, { "FieldName", id }, { "ControlTypes", 0 }, { "EntityFormId", "sub" },
            { "GroupName", "明细" }, { "DataType", 1 }, { "TailDigits", 0 } });
        for (auto& [key, value] : entries)
            dic.set(key, value);
        return dic;
    }

    // A number field of the main form with that many decimal places, with the entries added or replaced.
    static Value numberField(const char* id, int tailDigits, std::initializer_list<Value::Entry> entries)
    {
        Value dic = field(id, id);
        dic.set("DataType", 1);
        dic.set("TailDigits", tailDigits);
        for (auto& [key, value] : entries)
            dic.set(key, value);
        return dic;
    }

    static Value field(const char* id, const char* caption, Value group = Value(), int type = 0)
    {
        Value dic = Value::dictionary({ { "Id", id }, { "Caption", caption }, { "FieldName", id }, { "ControlTypes", type } });
        if (!group.isNone())
            dic.set("GroupName", group);
        return dic;
    }
};

TEST_F(QXFormPackagingTest, NeighbouringNamesFormGroupsAndTheCreatorStartsAnUntitledOne)
{
    auto processor = package(Value::array({ field("a1", "甲", "A"), field("a2", "乙", "A"), field("n1", "丙"), field("b1", "丁", "B"),
        field("n2", "戊"), field("c", "创建人"), field("n3", "己"), field("a3", "庚", "A") }));
    std::vector<std::pair<std::string, size_t>> groups;
    for (auto& group : processor->packagedFields())
        groups.emplace_back(group->groupName().stringValue(), group->fieldsArray().size());
    std::vector<std::pair<std::string, size_t>> expected { { "A", 2 }, { "", 1 }, { "B", 1 }, { "", 1 }, { "", 2 }, { "A", 1 } };
    EXPECT_EQ(groups, expected);
}

TEST_F(QXFormPackagingTest, ReportPickNeedsExactlyThreeRuleParts)
{
    auto list = [](const char* id, const char* rule) {
        Value dic = field(id, id, Value(), 10);
        dic.set("DataSource", std::string("sub-") + id);
        dic.set("PassiveValueType", 15);
        dic.set("PassiveValueRule", rule);
        return dic;
    };
    auto processor = package(Value::array({ list("l1", "rpt.按钮.[{\"FormField\":\"品名\"@#@\"ReportColumn\":\"名称\"}]"), list("l2", "rpt.按钮"),
        list("l3", "rpt.按钮.x.y") }));
    ASSERT_EQ(processor->reportDataPickerFields().size(), 1u);
    Value pick = processor->fieldWithId("l1")->reportPickDic();
    EXPECT_EQ(pick.get("reportTplId"), Value("rpt"));
    EXPECT_EQ(pick.get("buttonName"), Value("按钮"));
    EXPECT_EQ(pick.get("reportMap").get("名称"), Value("品名"));
    EXPECT_TRUE(processor->fieldWithId("l2")->reportPickDic().isNone());
    EXPECT_EQ(processor->listFields().size(), 3u);
}

TEST_F(QXFormPackagingTest, TwentyFirstLineAddsSixtyAndDeletingGivesItBack)
{
    Value list = field("items", "明细", Value(), 10);
    list.set("DataSource", "sub");
    Value sub = Value::array({ Value::dictionary({ { "Id", "sub" }, { "fields", Value::array({ field("name", "品名") }) } }) });
    auto processor = package(Value::array({ list }), sub);
    auto items = processor->fieldWithId("items");
    ASSERT_TRUE(items);

    std::vector<std::shared_ptr<QXSubFormCellModel>> created;
    std::vector<double> heights { items->height() };
    for (int i = 0; i < 21; ++i) {
        Value record = Value::dictionary({ { "Id", joinedText("n", i) }, { "OrderIndex", i }, { "Action", "create" } });
        auto line = QXSubFormCellModel::create(record, Value(), items, false, false);
        line->changeSubFormAction(0);
        created.push_back(line);
        heights.push_back(items->height());
    }
    double lineHeight = created[0]->height();
    EXPECT_DOUBLE_EQ(heights[1] - heights[0], lineHeight + 30);
    EXPECT_DOUBLE_EQ(heights[20] - heights[19], lineHeight + 10);
    EXPECT_DOUBLE_EQ(heights[21] - heights[20], 60);
    EXPECT_EQ(items->totalSubFormLines(), 21);

    created.back()->changeSubFormAction(1);
    EXPECT_DOUBLE_EQ(items->height(), heights[20]);
    for (int i = 19; i >= 0; --i)
        created[i]->changeSubFormAction(1);
    EXPECT_DOUBLE_EQ(items->height(), heights[0]);
    EXPECT_EQ(items->totalSubFormLines(), 0);
    EXPECT_TRUE(items->subFormLines().empty());
}

TEST_F(QXFormPackagingTest, CardsAreAtLeastThreeRowsHigh)
{
    Value list = field("items", "明细", Value(), 10);
    list.set("DataSource", "sub");
    Value columns = Value::array();
    for (const char* id : { "c1", "c2", "c3", "c4", "c5" })
        columns.append(field(id, id));
    auto processor = package(Value::array({ list }), Value::array({ Value::dictionary({ { "Id", "sub" }, { "fields", columns } }) }));
    auto items = processor->fieldWithId("items");
    Value record = Value::dictionary({ { "Id", "x" }, { "OrderIndex", 0 }, { "Action", "create" } });
    auto allColumns = QXSubFormCellModel::create(record, Value(), items, false, false);
    double u = allColumns->lineHeight();
    EXPECT_DOUBLE_EQ(allColumns->height(), (u + 0.5) * 5 + 29.5);

    items->setExpression("c1");
    auto oneColumn = QXSubFormCellModel::create(record.copy(), Value(), items, false, false);
    EXPECT_EQ(oneColumn->visibleLineNum(), 1);
    EXPECT_DOUBLE_EQ(oneColumn->height(), (u + 0.5) * 3 + 19.5);
}

TEST_F(QXFormPackagingTest, ListValuesLoadFromACellAndAreReplacedByLaterLists)
{
    Value list = field("items", "明细", Value(), 10);
    list.set("DataSource", "sub");
    Value sub = Value::array({ Value::dictionary({ { "Id", "sub" }, { "fields", Value::array({ field("name", "品名") }) } }) });
    auto processor = package(Value::array({ list }), sub);
    auto items = processor->fieldWithId("items");
    items->setIsHaveSetValue(false);
    items->setIsModify(false);

    Value stored = Value::array();
    for (int i = 0; i < 25; ++i)
        stored.append(Value::dictionary({ { "Id", joinedText("s", i) }, { "name", joinedText("货品", i) } }));
    items->setListFieldCellValue(stored, Value::array());
    auto lines = items->subFormLines();
    ASSERT_EQ(lines.size(), 25u);
    double expected = 60 + 80;
    for (size_t i = 0; i < 20; ++i)
        expected += lines[i]->height() + 10;
    EXPECT_DOUBLE_EQ(items->height(), expected);
    EXPECT_EQ(lines[24]->dataDic().get("OrderIndex"), Value(24));
    EXPECT_EQ(lines[24]->dataDic().get("Id"), Value("s24"));
    EXPECT_EQ(lines[24]->dataDic().get("Action"), Value("ignore"));
    EXPECT_FALSE(items->isModify());

    Value three = Value::array({ Value::dictionary({ { "name", "甲" } }), Value::dictionary({ { "name", "乙" } }), Value::dictionary({ { "name", "丙" } }) });
    // A product pick into a saved instance replaces the stored lines: the new lines come first and
    // the stored ones wait behind them as "delete" records until the save sends them.
    lines[0]->sameLineFieldsDic()->at("name")->mutableProductPropertiesDic().set("单价", 12);
    auto firstStoredField = lines[0]->sameLineFieldsDic()->at("name");
    items->setValue(three);
    lines = items->subFormLines();
    ASSERT_EQ(lines.size(), 28u);
    EXPECT_TRUE(std::all_of(lines.begin() + 3, lines.end(), [](auto& line) { return line->isDeleted(); }));
    EXPECT_TRUE(firstStoredField->productPropertiesDic().empty());
    Value sent = processor->getModifiedDataForStatus(QXSaveMode::Save).get("sub");
    ASSERT_EQ(sent.count(), 28u);
    EXPECT_EQ(sent.at(3).get("Action"), Value("delete"));
    EXPECT_EQ(sent.at(3).get("Id"), Value("s0"));
    EXPECT_TRUE(sent.at(3).get("name").isNone());
    EXPECT_EQ(items->totalSubFormLines(), 3);
    EXPECT_EQ(lines[1]->dataDic().get("Action"), Value("create"));
    EXPECT_NE(lines[1]->dataDic().get("Id"), Value("s1"));
    EXPECT_EQ(lines[1]->sameLineFieldsDic()->at("name")->value(), Value("乙"));
    EXPECT_DOUBLE_EQ(items->height(), 60 + lines[0]->height() * 3 + 30 + 20);
    EXPECT_TRUE(items->isModify());
    EXPECT_TRUE(processor->isModify());
    EXPECT_EQ(items->value().count(), 3u);
}

// The lines of a later fill are built apart from the form, where a column shown or hidden by a field
// of the main form cannot see that field; once the lines join the form, such a column and the group
// it shows or hides follow the field's filled value, as they do for lines built in place.
TEST_F(QXFormPackagingTest, LaterFillLinesFollowMainFormControllers)
{
    Value list = field("items", "明细", Value(), 10);
    list.set("DataSource", "sub");
    Value shown = field("shown", "显示列");
    shown.set("PassiveAppearanceMode", "2");
    shown.set("PassiveAppearanceController", "m");
    shown.set("PassiveAppearanceRule", "==\"显示\"");
    Value grouped = field("grouped", "分组列", Value("明细组"));
    grouped.set("PassiveAppearanceMode", "3");
    grouped.set("PassiveAppearanceController", "m");
    grouped.set("PassiveAppearanceRule", "==\"显示\"");
    auto processor = package(Value::array({ field("m", "开关"), list }),
        Value::array({ Value::dictionary({ { "Id", "sub" }, { "fields", Value::array({ field("name", "品名"), shown, grouped }) } }) }));
    auto& center = qx::NotificationCenter::defaultCenter();
    Value groupHidden;
    auto token = center.addObserver("HideFieldGroup", [&](const qx::Notification& notification) {
        if (notification.value.get("groupName") == Value("明细组"))
            groupHidden = notification.value.get("isHidde");
    });
    for (const char* value : { "显示", "隐藏", "显示" }) {
        SCOPED_TRACE(value);
        Value lines = Value::array({ Value::dictionary({ { "Id", "l1" }, { "name", "甲" } }), Value::dictionary({ { "Id", "l2" }, { "name", "乙" } }) });
        Value rights = Value::array();
        for (auto id : { "name", "shown", "grouped" })
            rights.append(Value::dictionary({ { "Id", id }, { "R", true }, { "U", true } }));
        Value cells = Value::array({ Value::dictionary({ { "Id", "m" }, { "value", value } }),
            Value::dictionary({ { "Id", "items" }, { "value", lines }, { "roleAction", rights } }) });
        bool done = false;
        processor->fillValueToFieldsWithData(cells, false, Value(), [&](const QXOutcome& outcome) { done = outcome.success(); });
        ASSERT_TRUE(qx::RunLoop::main().runUntil([&] { return done; }, 120));
        qx::RunLoop::main().runUntilIdle();
        bool hidden = std::string(value) != "显示";
        auto lineModels = processor->fieldWithId("items")->subFormLines();
        ASSERT_EQ(lineModels.size(), 2u);
        for (auto& line : lineModels)
            EXPECT_EQ(line->sameLineFieldsDic()->at("shown")->isHidde(), hidden);
        EXPECT_EQ(groupHidden, Value(hidden));
    }
    center.removeObserver(token);
}

// A column computed in each line from a field of the main form, and a column of the same line shown
// by a condition on that computed value: every new result shows or hides the column in its own line
// and recounts that line's card.
TEST_F(QXFormPackagingTest, ColumnsShownByAComputedColumnFollowEachResult)
{
    // Work that earlier tests left to a run loop since reset would otherwise keep the queue busy.
    QXRuleQueue::shared().resetForTesting();
    Value m = field("m", "单价");
    m.set("DataType", 1);
    Value list = field("items", "明细", Value("明细"), 10);
    list.set("DataSource", "sub");
    list.set("DefaultValue", Value::array({ Value::array({ "1", "" }), Value::array({ "5", "" }) }).toJSON());
    Value columns = Value::array({ column("qty", {}), column("total", { { "PassiveValueType", 2 }, { "Formulation", "[明细.qty]*[m]" } }),
        column("note", { { "DataType", 0 }, { "PassiveAppearanceMode", "2" }, { "PassiveAppearanceController", "total" }, { "PassiveAppearanceRule", ">10" } }) });
    Value names = Value::dictionary({ { "m", "m" }, { "明细", "items" }, { "明细.qty", "qty" }, { "明细.total", "total" } });
    Value autoFill = Value::dictionary({ { "m", Value::array({ Value::dictionary({ { "Id", "total" } }) }) } });
    auto processor = loadEditableForm(Value::array({ m, list }), names, autoFill, columns);
    ASSERT_TRUE(processor);
    auto lines = processor->fieldWithId("items")->subFormLines();
    ASSERT_EQ(lines.size(), 2u);

    struct Case {
        const char* price;
        const char* totals[2];
        bool hidden[2];
    };
    const Case cases[] = {
        { "3", { "3", "15" }, { true, false } },
        { "1", { "1", "5" }, { true, true } },
        { "4", { "4", "20" }, { true, false } },
        { "11", { "11", "55" }, { false, false } },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.price);
        processor->fieldWithId("m")->setValue(Value(testCase.price));
        ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
        qx::RunLoop::main().runUntilIdle();
        for (size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            auto& cells = *lines[i]->sameLineFieldsDic();
            EXPECT_EQ(cells.at("total")->value().description(), testCase.totals[i]);
            EXPECT_EQ(cells.at("note")->isHidde(), testCase.hidden[i]);
            EXPECT_EQ(lines[i]->visibleLineNum(), testCase.hidden[i] ? 2 : 3);
        }
    }
}

TEST_F(QXFormPackagingTest, ColumnResultsFeedTheSummaryAndAFilteredSum)
{
    QXRuleQueue::shared().resetForTesting();
    auto number = [](const char* id, std::initializer_list<Value::Entry> entries) { return numberField(id, 2, entries); };
    Value list = field("items", "明细", Value("明细"), 10);
    list.set("DataSource", "sub");
    // The kinds repeat, so lines share filter texts, and a line without a kind fills the filter with
    // an empty text.
    Value lines = Value::array();
    const char* kinds[] = { "A", "B", "A", "", "A", "B" };
    for (int i = 0; i < 6; ++i)
        lines.append(Value::array({ kinds[i], std::to_string(i + 1) }));
    list.set("DefaultValue", lines.toJSON());
    Value columns = Value::array({ column("kind", { { "DataType", 0 } }), column("qty", {}),
        column("amount", { { "PassiveValueType", 2 }, { "Formulation", "[明细.qty]*[m]" }, { "Summary", "sum" } }) });
    Value fields = Value::array({ number("m", {}), list, number("total", { { "PassiveValueType", 2 }, { "Formulation", "{明细.amount}" } }),
        number("aTotal", { { "PassiveValueType", 2 }, { "Formulation", "{明细.amount#[明细.kind]==/'A/'#}" } }) });
    Value names = Value::dictionary({ { "m", "m" }, { "明细", "items" }, { "明细.kind", "kind" }, { "明细.qty", "qty" }, { "明细.amount", "amount" } });
    Value autoFill = Value::dictionary({ { "m", Value::array({ Value::dictionary({ { "Id", "amount" } }) }) },
        { "amount", Value::array({ Value::dictionary({ { "Id", "total" } }), Value::dictionary({ { "Id", "aTotal" } }) }) } });
    auto processor = loadEditableForm(fields, names, autoFill, columns);
    ASSERT_TRUE(processor);
    auto made = processor->fieldWithId("items")->subFormLines();
    ASSERT_EQ(made.size(), 6u);

    struct Case {
        const char* price;
        const char* total;
        const char* aTotal;
    };
    // The quantities are 1 to 6; lines 1, 3 and 5 are of kind A. The amounts are whole numbers, rounded
    // half to even before they are summed: at 2.5 they are 2, 5, 8, 10, 12 and 15.
    const Case cases[] = { { "2", "42.00", "18.00" }, { "1", "21.00", "9.00" }, { "2.5", "52.00", "22.00" }, { "0", "0.00", "0.00" } };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.price);
        processor->fieldWithId("m")->setValue(Value(testCase.price));
        ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
        EXPECT_EQ(processor->fieldWithId("total")->value(), Value(testCase.total));
        EXPECT_EQ(processor->fieldWithId("aTotal")->value(), Value(testCase.aTotal));
        double price = Value(testCase.price).doubleValue();
        for (size_t i = 0; i < made.size(); ++i) {
            // Each line's record holds its own result, as the cell shows it, and stays a new line.
            char expected[32];
            std::snprintf(expected, sizeof expected, "%.0f", price * static_cast<double>(i + 1));
            EXPECT_EQ(made[i]->sameLineFieldsDic()->at("amount")->value(), Value(expected)) << i;
            EXPECT_EQ(made[i]->dataDic().get("amount"), Value(expected)) << i;
            EXPECT_EQ(made[i]->dataDic().get("Action"), Value("create")) << i;
        }
    }
}

// A column's results in many lines ask the list screen for a reload once per batch of lines, not once
// a line, and the last reload comes after the last line holds its result, so the screen shows them.
TEST_F(QXFormPackagingTest, AColumnsResultsAskForOneReloadPerBatchAfterTheLastLine)
{
    QXRuleQueue::shared().resetForTesting();
    Value m = field("m", "m");
    m.set("DataType", 1);
    Value list = field("items", "明细", Value("明细"), 10);
    list.set("DataSource", "sub");
    constexpr int lineCount = 600;
    Value lines = Value::array();
    for (int i = 0; i < lineCount; ++i)
        lines.append(Value::array({ std::to_string(i + 1) }));
    list.set("DefaultValue", lines.toJSON());
    Value columns = Value::array({ column("qty", {}), column("amount", { { "PassiveValueType", 2 }, { "Formulation", "[明细.qty]*[m]" } }) });
    Value names = Value::dictionary({ { "m", "m" }, { "明细", "items" }, { "明细.qty", "qty" }, { "明细.amount", "amount" } });
    Value autoFill = Value::dictionary({ { "m", Value::array({ Value::dictionary({ { "Id", "amount" } }) }) } });
    auto processor = loadEditableForm(Value::array({ m, list }), names, autoFill, columns);
    ASSERT_TRUE(processor);
    auto made = processor->fieldWithId("items")->subFormLines();
    ASSERT_EQ(made.size(), static_cast<size_t>(lineCount));
    ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
    qx::RunLoop::main().runUntilIdle();

    auto linesDone = [&made] {
        size_t done = 0;
        for (auto& line : made) {
            int quantity = std::stoi(line->sameLineFieldsDic()->at("qty")->value().stringValue());
            done += line->sameLineFieldsDic()->at("amount")->value() == Value(std::to_string(quantity * 3));
        }
        return done;
    };
    int reloads = 0;
    size_t doneAtLastReload = 0;
    auto subscription = qx::NotificationCenter::defaultCenter().subscribe(QXFormNotifications::reloadTableView, [&](const qx::Notification&) {
        ++reloads;
        doneAtLastReload = linesDone();
    });
    processor->fieldWithId("m")->setValue(Value("3"));
    ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
    qx::RunLoop::main().runUntilIdle();

    EXPECT_EQ(linesDone(), made.size());
    EXPECT_EQ(doneAtLastReload, made.size());
    EXPECT_GE(reloads, 1);
    // Three batches of lines and the edited field's own reloads.
    EXPECT_LE(reloads, 8);
}

// A column's results recount that column's summary over every line (two batches of lines), and the
// other columns' summaries stay right; a line that stores its whole record for the result (here one
// whose record was never refreshed, while another of its cells changed) has every summary counted
// again.
TEST_F(QXFormPackagingTest, AColumnsResultsRecountItsSummaryAndLeaveTheOthersRight)
{
    QXRuleQueue::shared().resetForTesting();
    Value m = field("m", "m");
    m.set("DataType", 1);
    Value list = field("items", "明细", Value("明细"), 10);
    list.set("DataSource", "sub");
    constexpr int lineCount = 300;
    Value lines = Value::array();
    for (int i = 0; i < lineCount; ++i)
        lines.append(Value::array({ std::to_string(i + 1), "2" }));
    list.set("DefaultValue", lines.toJSON());
    Value columns = Value::array({ column("qty", { { "Summary", "sum" } }), column("weight", { { "Summary", "sum" } }),
        column("amount", { { "Summary", "sum" }, { "PassiveValueType", 2 }, { "Formulation", "[明细.qty]*[m]" } }) });
    Value names = Value::dictionary({ { "m", "m" }, { "明细", "items" }, { "明细.qty", "qty" }, { "明细.weight", "weight" }, { "明细.amount", "amount" } });
    Value autoFill = Value::dictionary({ { "m", Value::array({ Value::dictionary({ { "Id", "amount" } }) }) } });
    auto processor = loadEditableForm(Value::array({ m, list }), names, autoFill, columns);
    ASSERT_TRUE(processor);
    auto items = processor->fieldWithId("items");
    auto made = items->subFormLines();
    ASSERT_EQ(made.size(), static_cast<size_t>(lineCount));
    ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
    qx::RunLoop::main().runUntilIdle();
    auto summary = [&](const char* column) {
        auto model = items->summaryForColumn(column);
        return model ? model->countResult().description() : std::string("none");
    };
    auto edit = [&](const char* value) {
        processor->fieldWithId("m")->setValue(Value(value));
        ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
        qx::RunLoop::main().runUntilIdle();
    };

    // The quantities are 1 to 300 (45,150 together), every weight 2.
    edit("3");
    EXPECT_EQ(summary("amount"), "135450");
    EXPECT_EQ(summary("qty"), "45150");
    EXPECT_EQ(summary("weight"), "600");

    // The tenth line's weight changes while its record is not stored: the next results store it.
    auto& tenth = made[9];
    tenth->setHaveRefreshData(false);
    tenth->sameLineFieldsDic()->at("weight")->setValue(Value("7"));
    edit("4");
    EXPECT_EQ(summary("amount"), "180600");
    EXPECT_EQ(summary("qty"), "45150");
    EXPECT_EQ(summary("weight"), "605");
    EXPECT_EQ(tenth->dataDic().get("weight").description(), "7");
}

// A column's results, computed for all its lines in batches through the formula read once, are what
// computing and setting each cell's own formula stores: whole, decimal, negative, large and tiny
// results (the lines' values alternating between plain and negative numbers), at 0 to 15 fraction
// digits, and in a text column the results as they come.
TEST_F(QXFormPackagingTest, AColumnsResultsAreStoredAsEachCellStoresAResult)
{
    QXRuleQueue::shared().resetForTesting();
    Value m = field("m", "m");
    m.set("DataType", 1);
    m.set("TailDigits", 6);
    Value list = field("items", "明细", Value("明细"), 10);
    list.set("DataSource", "sub");
    const std::vector<std::string> quantities { "1", "0.1", "-2.5", "1234567.891", "0.0005", "3", "2.675", "99999999999999", "-0", "7" };
    Value lines = Value::array();
    for (auto& quantity : quantities)
        lines.append(Value::array({ quantity }));
    list.set("DefaultValue", lines.toJSON());
    struct Computed {
        const char* id;
        int digits;
        bool text;
    };
    const std::vector<Computed> computed { { "a0", 0, false }, { "a2", 2, false }, { "a5", 5, false }, { "a15", 15, false }, { "t", 0, true } };
    Value columns = Value::array({ column("qty", { { "TailDigits", 4 } }) });
    Value names = Value::dictionary({ { "m", "m" }, { "明细", "items" }, { "明细.qty", "qty" } });
    Value dependants = Value::array();
    for (auto& each : computed) {
        Value definition = column(each.id, { { "TailDigits", each.digits }, { "PassiveValueType", 2 }, { "Formulation", "[明细.qty]*[m]" } });
        if (each.text)
            definition.set("DataType", 0);
        columns.append(definition);
        names.set(std::string("明细.") + each.id, each.id);
        dependants.append(Value::dictionary({ { "Id", each.id } }));
    }
    auto processor = loadEditableForm(Value::array({ m, list }), names, Value::dictionary({ { "m", dependants } }), columns);
    ASSERT_TRUE(processor);
    auto made = processor->fieldWithId("items")->subFormLines();
    ASSERT_EQ(made.size(), quantities.size());

    for (const char* factor : { "0.3", "-1.005", "1000000" }) {
        processor->fieldWithId("m")->setValue(Value(factor));
        ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
        qx::RunLoop::main().runUntilIdle();
        for (size_t l = 0; l < made.size(); ++l) {
            for (auto& each : computed) {
                auto cell = made[l]->sameLineFieldsDic()->at(each.id);
                auto& formulas = cell->ruleEngine().formulas();
                Value result = formulas.countFormulation(formulas.getRealFormulationForField(cell));
                ASSERT_FALSE(result.description().empty()) << each.id << " " << quantities[l];
                // Setting the result again changes nothing when the cell holds what it would store.
                std::string held = cell->value().description();
                EXPECT_FALSE(formulas.setComputedValue(result, 1)) << each.id << " line " << l << " (" << quantities[l] << " * " << factor
                                                                   << ") held " << held << ", stores " << cell->value().description();
            }
        }
    }
    // The last factor: 1 * 1000000 with 2 digits; 0.1 * 1000000 as the formula gives it in a text column.
    EXPECT_EQ(made[0]->sameLineFieldsDic()->at("a2")->value(), Value("1000000.00"));
    EXPECT_EQ(made[1]->sameLineFieldsDic()->at("a0")->value(), Value("100000"));
}

// A column's lines read their cells as a single field's formula reads them, whichever kind of cell:
// a number, a percentage, a text in a condition or as the result, an empty cell, a main-form field;
// and each result is stored as that field would store it (fraction digits, a percentage, decoded).
TEST_F(QXFormPackagingTest, AColumnsLinesReadTheirCellsAsAFieldsFormulaReadsThem)
{
    QXRuleQueue::shared().resetForTesting();
    Value f1 = numberField("f1", 6, {});
    Value f2 = numberField("f2", 2, { { "NumType", 3 } });
    Value list = field("items", "明细", Value("明细"), 10);
    list.set("DataSource", "sub");
    struct Line {
        const char* qty;
        const char* pct;
        const char* name;
    };
    const std::vector<Line> rows { { "2", "50", "A" }, { "", "", "" }, { "-1.25", "12.5", "甲:乙" }, { "7", "", "B" }, { "0", "100", "A\\\"x" } };
    Value lines = Value::array();
    for (auto& row : rows)
        lines.append(Value::array({ row.qty, row.pct, row.name }));
    list.set("DefaultValue", lines.toJSON());
    Value columns = Value::array({ column("qty", { { "TailDigits", 4 } }), column("pct", { { "TailDigits", 2 }, { "NumType", 3 } }), column("name", { { "DataType", 0 } }) });
    Value names = Value::dictionary({ { "m", "f1" }, { "mp", "f2" }, { "明细", "items" }, { "明细.qty", "qty" }, { "明细.pct", "pct" }, { "明细.name", "name" } });
    struct Computed {
        const char* id;
        const char* formula;
        std::vector<Value::Entry> entries;
    };
    const std::vector<Computed> computed {
        { "byPct", "[明细.pct]*[m]", { { "TailDigits", 4 } } },
        { "named", "[明细.name]==\"A\":[明细.qty];否则:[m]", { { "TailDigits", 2 } } },
        { "asPct", "[明细.qty]/[m]", { { "TailDigits", 2 }, { "NumType", 3 } } },
        { "viaF2", "[明细.qty]*[mp]", { { "TailDigits", 3 } } },
        { "label", "[m]<0:[明细.name];否则:\"+\"", { { "DataType", 0 } } },
    };
    Value dependants = Value::array();
    for (auto& each : computed) {
        Value definition = column(each.id, {});
        for (auto& [key, entry] : each.entries)
            definition.set(key, entry);
        definition.set("PassiveValueType", 2);
        definition.set("Formulation", each.formula);
        columns.append(definition);
        names.set(std::string("明细.") + each.id, each.id);
        dependants.append(Value::dictionary({ { "Id", each.id } }));
    }
    auto processor = loadEditableForm(Value::array({ f1, f2, list }), names, Value::dictionary({ { "f1", dependants }, { "f2", dependants } }), columns);
    ASSERT_TRUE(processor);
    auto made = processor->fieldWithId("items")->subFormLines();
    ASSERT_EQ(made.size(), rows.size());
    processor->fieldWithId("f2")->setValue(Value("10"));
    ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
    auto value = [&](size_t line, const char* id) { return made[line]->sameLineFieldsDic()->at(id)->value().description(); };
    for (const char* factor : { "3", "-0.5" }) {
        processor->fieldWithId("f1")->setValue(Value(factor));
        ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
        qx::RunLoop::main().runUntilIdle();
        // Each cell computing its own formula alone finds the value it holds.
        for (size_t l = 0; l < made.size(); ++l) {
            for (auto& each : computed) {
                std::string held = value(l, each.id);
                made[l]->sameLineFieldsDic()->at(each.id)->ruleEngine().formulas().getAutoFillFormulationResultWithMessage(nullptr);
                ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
                EXPECT_EQ(value(l, each.id), held) << each.id << " line " << l << " with m " << factor;
            }
        }
    }
    // m (f1) is -0.5 and mp (f2) 10 %; the first line has a quantity of 2, 50 % and the name A. Ids are
    // put in place as texts, so no id here is part of another.
    EXPECT_EQ(value(0, "byPct"), "-0.2500");
    EXPECT_EQ(value(0, "named"), "2.00");
    EXPECT_EQ(value(0, "asPct"), "-400.00");
    EXPECT_EQ(value(0, "viaF2"), "0.200");
    EXPECT_EQ(value(0, "label"), "A");
    EXPECT_EQ(value(1, "named"), "-0.50");
    EXPECT_EQ(value(2, "label"), "甲:乙");
    EXPECT_EQ(value(3, "byPct"), "0.0000");
}

// Lines taken out of a list while its column's results are computed are left alone when the results
// are set, and the lines kept get theirs: setting the results reads ahead only into lines that live.
TEST_F(QXFormPackagingTest, LinesRemovedWhileAColumnIsComputedAreLeftAlone)
{
    QXRuleQueue::shared().resetForTesting();
    Value m = field("m", "m");
    m.set("DataType", 1);
    Value list = field("items", "明细", Value("明细"), 10);
    list.set("DataSource", "sub");
    constexpr int lineCount = 300;
    Value lines = Value::array();
    for (int i = 0; i < lineCount; ++i)
        lines.append(Value::array({ std::to_string(i + 1) }));
    list.set("DefaultValue", lines.toJSON());
    Value columns = Value::array({ column("qty", {}), column("amount", { { "PassiveValueType", 2 }, { "Formulation", "[明细.qty]*[m]" } }) });
    Value names = Value::dictionary({ { "m", "m" }, { "明细", "items" }, { "明细.qty", "qty" }, { "明细.amount", "amount" } });
    Value autoFill = Value::dictionary({ { "m", Value::array({ Value::dictionary({ { "Id", "amount" } }) }) } });
    auto processor = loadEditableForm(Value::array({ m, list }), names, autoFill, columns);
    ASSERT_TRUE(processor);
    auto listField = processor->fieldWithId("items");
    std::vector<std::shared_ptr<QXSubFormCellModel>> kept;
    std::vector<std::weak_ptr<QXSubFormCellModel>> removed;
    {
        auto made = listField->subFormLines();
        ASSERT_EQ(made.size(), static_cast<size_t>(lineCount));
        for (size_t i = 0; i < made.size(); ++i) {
            if (i % 3 == 1)
                removed.push_back(made[i]);
            else
                kept.push_back(made[i]);
        }
    }

    // The rule queue is held while the column's jobs are made, so their results wait for the
    // removal.
    std::atomic<bool> release { false };
    QXRuleQueue::shared().queue()->async([&release] {
        while (!release)
            std::this_thread::yield();
    });
    processor->fieldWithId("m")->setValue(Value("2"));
    qx::RunLoop::main().advance(1);
    for (auto& weakLine : removed) {
        if (auto line = weakLine.lock())
            line->unlinkFromForm();
    }
    listField->setSubFormLines(kept);
    release = true;
    ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
    qx::RunLoop::main().runUntilIdle();

    size_t gone = 0;
    for (auto& weakLine : removed)
        gone += weakLine.expired();
    EXPECT_EQ(gone, removed.size());
    for (auto& line : kept) {
        int quantity = std::stoi(line->sameLineFieldsDic()->at("qty")->value().stringValue());
        Value expected(std::to_string(quantity * 2));
        EXPECT_EQ(line->sameLineFieldsDic()->at("amount")->value(), expected) << quantity;
        EXPECT_EQ(line->dataDic().get("amount"), expected) << quantity;
    }
}

// Lines whose computed column changes are each marked modified, as the list field and the form are,
// and their records hold the new result: stored lines (records of a saved instance) go to the server
// as updates, new lines stay new ones. A line whose result stays as it was stays unmarked and a
// stored one is not sent as changed. A line open on its own screen hears that it changed.
TEST_F(QXFormPackagingTest, AColumnsResultsMarkTheLinesTheyChangeAndStoreThemAsUpdates)
{
    // The quantities of the lines; a line of quantity 0 computes 0, which it holds already.
    const std::vector<int> quantities { 4, 0, 7, 1, 0, 12 };
    for (bool stored : { true, false }) {
        SCOPED_TRACE(stored ? "stored lines" : "new lines");
        QXRuleQueue::shared().resetForTesting();
        Value m = field("m", "m");
        m.set("DataType", 1);
        Value list = field("items", "明细", Value("明细"), 10);
        list.set("DataSource", "sub");
        if (!stored) {
            Value lines = Value::array();
            for (int quantity : quantities)
                lines.append(Value::array({ std::to_string(quantity) }));
            list.set("DefaultValue", lines.toJSON());
        }
        Value columns = Value::array({ column("qty", {}), column("amount", { { "PassiveValueType", 2 }, { "Formulation", "[明细.qty]*[m]" } }) });
        Value names = Value::dictionary({ { "m", "m" }, { "明细", "items" }, { "明细.qty", "qty" }, { "明细.amount", "amount" } });
        Value autoFill = Value::dictionary({ { "m", Value::array({ Value::dictionary({ { "Id", "amount" } }) }) } });
        auto processor = loadEditableForm(Value::array({ m, list }), names, autoFill, columns);
        ASSERT_TRUE(processor);
        auto items = processor->fieldWithId("items");
        if (stored) {
            items->setIsHaveSetValue(false);
            Value records = Value::array();
            for (size_t i = 0; i < quantities.size(); ++i) {
                records.append(Value::dictionary({ { "Id", "s" + std::to_string(i) }, { "qty", std::to_string(quantities[i]) },
                    { "amount", std::to_string(quantities[i] * 2) } }));
            }
            items->setListFieldCellValue(records, Value::array());
        } else {
            // The first results are the cells' first values; the lines are then as the user left them.
            processor->fieldWithId("m")->setValue(Value("2"));
            ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
        }
        qx::RunLoop::main().runUntilIdle();
        auto lines = items->subFormLines();
        ASSERT_EQ(lines.size(), quantities.size());
        items->setIsModify(false);
        processor->setIsModify(false);
        for (auto& line : lines) {
            line->setIsModify(false);
            line->sameLineFieldsDic()->at("amount")->setIsModify(false);
        }
        int heardOnOpenLine = 0;
        auto token = lines[2]->addIsModifyObserver([&heardOnOpenLine](bool modified) { heardOnOpenLine += modified; });

        processor->fieldWithId("m")->setValue(Value("3"));
        ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
        qx::RunLoop::main().runUntilIdle();

        Value sent = processor->getModifiedDataForStatus(QXSaveMode::Save).get("sub");
        for (size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(i);
            Value expected(std::to_string(quantities[i] * 3));
            bool changes = quantities[i] != 0;
            EXPECT_EQ(lines[i]->sameLineFieldsDic()->at("amount")->value(), expected);
            EXPECT_EQ(lines[i]->dataDic().get("amount"), expected);
            EXPECT_EQ(lines[i]->isModify(), changes);
            EXPECT_EQ(lines[i]->sameLineFieldsDic()->at("amount")->isModify(), changes);
            EXPECT_EQ(lines[i]->dataDic().get("Action"), Value(!stored ? "create" : changes ? "update" : "ignore"));
            if (!stored)
                continue;
            size_t found = sent.count();
            for (size_t s = 0; s < sent.count(); ++s) {
                if (sent.at(s).get("Id") == Value(joinedText("s", i)))
                    found = s;
            }
            if (changes) {
                ASSERT_LT(found, sent.count());
                EXPECT_EQ(sent.at(found).get("Action"), Value("update"));
                EXPECT_EQ(sent.at(found).get("amount"), expected);
            } else if (found < sent.count()) {
                EXPECT_NE(sent.at(found).get("Action"), Value("update"));
            }
        }
        EXPECT_GE(heardOnOpenLine, 1);
        EXPECT_TRUE(items->isModify());
        EXPECT_TRUE(processor->isModify());
        lines[2]->removeIsModifyObserver(token);
    }
}

// A column's results reach the columns that compute from them in each line (each line's own result,
// not another line's) as well as the main form's formulas that sum the column, edit after edit.
TEST_F(QXFormPackagingTest, AColumnsResultsReachTheColumnsOfTheirLineAndTheFormsSums)
{
    QXRuleQueue::shared().resetForTesting();
    auto number = [](const char* id, std::initializer_list<Value::Entry> entries) { return numberField(id, 0, entries); };
    Value list = field("items", "明细", Value("明细"), 10);
    list.set("DataSource", "sub");
    constexpr int lineCount = 300;
    Value lines = Value::array();
    for (int i = 0; i < lineCount; ++i)
        lines.append(Value::array({ std::to_string(i + 1) }));
    list.set("DefaultValue", lines.toJSON());
    Value columns = Value::array({ column("qty", {}), column("amount", { { "PassiveValueType", 2 }, { "Formulation", "[明细.qty]*[m]" }, { "Summary", "sum" } }),
        column("plus", { { "PassiveValueType", 2 }, { "Formulation", "[明细.amount]+1" } }) });
    Value fields = Value::array({ number("m", {}), list, number("total", { { "PassiveValueType", 2 }, { "Formulation", "{明细.amount}" } }) });
    Value names = Value::dictionary({ { "m", "m" }, { "明细", "items" }, { "明细.qty", "qty" }, { "明细.amount", "amount" }, { "明细.plus", "plus" } });
    Value autoFill = Value::dictionary({ { "m", Value::array({ Value::dictionary({ { "Id", "amount" } }) }) },
        { "amount", Value::array({ Value::dictionary({ { "Id", "total" } }), Value::dictionary({ { "Id", "plus" } }) }) } });
    auto processor = loadEditableForm(fields, names, autoFill, columns);
    ASSERT_TRUE(processor);
    auto made = processor->fieldWithId("items")->subFormLines();
    ASSERT_EQ(made.size(), static_cast<size_t>(lineCount));
    // The first edit gives every amount cell its first value.
    processor->fieldWithId("m")->setValue(Value("1"));
    ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));

    for (int factor : { 2, 5, -1 }) {
        SCOPED_TRACE(factor);
        processor->fieldWithId("m")->setValue(Value(std::to_string(factor)));
        ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
        qx::RunLoop::main().runUntilIdle();
        ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
        size_t wrong = 0;
        for (int i = 0; i < lineCount; ++i) {
            auto& cells = *made[static_cast<size_t>(i)]->sameLineFieldsDic();
            int amount = (i + 1) * factor;
            wrong += cells.at("amount")->value() != Value(std::to_string(amount)) || cells.at("plus")->value() != Value(std::to_string(amount + 1));
        }
        EXPECT_EQ(wrong, 0u);
        // 1 + 2 + ... + 300 = 45,150.
        EXPECT_EQ(processor->fieldWithId("total")->value(), Value(std::to_string(45150 * factor)));
    }
}

// Each number cell of a computed column is as high as measuring its value makes it, on a narrow
// screen where a result of 17 characters takes two lines: a result of one line after another, one of
// several lines, and one line again after several; a caption of several lines keeps the cell at the
// caption's height.
TEST_F(QXFormPackagingTest, AColumnsCellsAreAsHighAsTheirResultsMeasure)
{
    QXRuleQueue::shared().resetForTesting();
    auto& screen = qx::Screen::mainScreen();
    struct ScreenKept {
        qx::Screen& screen;
        qx::Size size;
        ~ScreenKept() { screen.setSize(size); }
    } kept { screen, screen.size() };
    screen.setSize(qx::Size(200, 568));
    Value m = field("m", "m");
    m.set("DataType", 1);
    Value list = field("items", "明细", Value("明细"), 10);
    list.set("DataSource", "sub");
    Value lines = Value::array();
    for (const char* quantity : { "1", "12345678901234" })
        lines.append(Value::array({ quantity }));
    list.set("DefaultValue", lines.toJSON());
    Value columns = Value::array({ column("qty", {}), column("amount", { { "PassiveValueType", 2 }, { "Formulation", "[明细.qty]*[m]" }, { "TailDigits", 2 } }),
        column("tall", { { "PassiveValueType", 2 }, { "Formulation", "[明细.qty]*[m]" }, { "Caption", "一个很长很长很长很长的标题" } }) });
    Value names = Value::dictionary({ { "m", "m" }, { "明细", "items" }, { "明细.qty", "qty" }, { "明细.amount", "amount" }, { "明细.tall", "tall" } });
    Value autoFill = Value::dictionary({ { "m", Value::array({ Value::dictionary({ { "Id", "amount" } }), Value::dictionary({ { "Id", "tall" } }) }) } });
    auto processor = loadEditableForm(Value::array({ m, list }), names, autoFill, columns);
    ASSERT_TRUE(processor);
    auto made = processor->fieldWithId("items")->subFormLines();
    ASSERT_EQ(made.size(), 2u);

    std::set<double> heights;
    for (const char* factor : { "1", "2", "0", "3", "0" }) {
        SCOPED_TRACE(factor);
        processor->fieldWithId("m")->setValue(Value(factor));
        ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
        qx::RunLoop::main().runUntilIdle();
        for (auto& line : made) {
            for (const char* id : { "amount", "tall" }) {
                auto cell = line->sameLineFieldsDic()->at(id);
                double held = cell->height();
                cell->countHeight(false);
                EXPECT_EQ(held, cell->height()) << id << " holding " << cell->value().description();
                EXPECT_GE(held, cell->captionHeight()) << id;
                if (std::string(id) == "amount")
                    heights.insert(held);
            }
        }
    }
    // The long results took more than one line.
    EXPECT_EQ(heights.size(), 2u);
}

// A form large enough that building it takes a while: groups of fields, rules between them and a list
// field with its columns.
class QXFormBackgroundPackagingTest : public QXFormPackagingTest {
protected:
    static constexpr int fieldCount = 600;

    void SetUp() override
    {
        QXFormPackagingTest::SetUp();
        // The tests count the observers before and after a build: what earlier tests left to be let
        // go on the worker pool or the main queue goes now, not in the middle of the count.
        qx::DispatchQueue::waitForWorkers();
        qx::RunLoop::main().runUntilIdle();
        qx::RunLoop::main().advance(1);
    }

    void TearDown() override
    {
        for (auto token : m_hooks)
            qx::HookRegistry::shared().remove(token);
        qx::DispatchQueue::waitForWorkers();
        QXFormPackagingTest::TearDown();
    }

    static std::shared_ptr<QXFormTemplateModel> largeTemplate()
    {
        Value fields = Value::array();
        for (int i = 0; i < fieldCount; ++i) {
            Value dic = field(joinedText("f", i).c_str(), joinedText("字段", i).c_str(), Value(joinedText("组", i / 20)));
            if (i % 3 == 1) {
                // A formula over the field before it: its observers are registered while it is built.
                dic.set("PassiveValueType", 2);
                dic.set("Formulation", "[字段" + std::to_string(i - 1) + "]+1");
            }
            fields.append(dic);
        }
        Value list = field("items", "明细", Value(), 10);
        list.set("DataSource", "sub");
        fields.append(list);
        Value sub = Value::array({ Value::dictionary({ { "Id", "sub" }, { "fields", Value::array({ field("name", "品名"), field("qty", "数量") }) } }) });
        Value controlNames = Value::dictionary();
        for (int i = 0; i < fieldCount; ++i)
            controlNames.set(joinedText("字段", i), joinedText("f", i));
        return QXBaseModel::modelWithDicData<QXFormTemplateModel>(Value::dictionary({ { "Id", "big" }, { "name", "大表单" }, { "fields", fields },
            { "subEntityForm", sub }, { "controlNameHash", controlNames.toJSON() } }));
    }

    std::shared_ptr<QXFormDataProcessor> newProcessor()
    {
        auto processor = QXFormDataProcessor::create();
        processor->setFormTplId("big");
        processor->templateStore().setTemplateModel(largeTemplate());
        processor->setObjRoleActionModel(std::make_shared<QXRoleActionModel>());
        return processor;
    }

    void onPackaging(std::function<void()> hook)
    {
        m_hooks.push_back(qx::HookRegistry::shared().addBefore("QXFormDataProcessor", "packageFields",
            [hook = std::move(hook)](qx::HookRegistry::Invocation&) { hook(); }));
    }

    std::vector<qx::HookRegistry::Token> m_hooks;
};

// The field models are built on another thread while the main thread does nothing, and nothing of
// them is the processor's until the main queue takes them over in one step: every redraw the
// screen hears already finds the whole form.
TEST_F(QXFormBackgroundPackagingTest, PackagingRunsOffTheMainThreadAndIsPublishedInOneStep)
{
    std::thread::id packagingThread;
    onPackaging([&] { packagingThread = std::this_thread::get_id(); });
    auto& center = qx::NotificationCenter::defaultCenter();
    size_t observersBefore = center.observerCount();

    auto processor = newProcessor();
    std::vector<std::pair<size_t, size_t>> seenByRedraws;
    auto redraws = center.addObserver("ReloadTableView", [&](const qx::Notification&) {
        EXPECT_TRUE(qx::RunLoop::main().isMainThread());
        seenByRedraws.emplace_back(processor->packagedFields().size(), processor->formDicWithFieldId()->size());
    });
    bool called = false;
    bool success = false;
    processor->loadFormDataWithFinishedBlock([&](const QXOutcome& outcome) {
        EXPECT_TRUE(qx::RunLoop::main().isMainThread());
        called = true;
        success = outcome.success();
    });

    // The main thread runs nothing here; the worker pool builds the whole form.
    qx::DispatchQueue::waitForWorkers();
    EXPECT_NE(packagingThread, std::thread::id());
    EXPECT_NE(packagingThread, std::this_thread::get_id());
    EXPECT_GT(center.observerCount(), observersBefore + fieldCount / 20) << "the groups and rules were built off the main thread";
    EXPECT_FALSE(called);
    EXPECT_TRUE(processor->packagedFields().empty()) << "nothing is published before the main queue takes it over";
    EXPECT_TRUE(processor->formDicWithFieldId()->empty());
    EXPECT_TRUE(seenByRedraws.empty()) << "the build's redraws wait for the publication";

    ASSERT_TRUE(qx::RunLoop::main().runUntil([&] { return called; }, 120));
    EXPECT_TRUE(success);
    size_t groups = processor->packagedFields().size();
    size_t fields = processor->formDicWithFieldId()->size();
    EXPECT_EQ(groups, fieldCount / 20 + 1u);
    EXPECT_EQ(fields, fieldCount + 3u) << "main fields, the list field and its two column models";
    ASSERT_FALSE(seenByRedraws.empty());
    for (auto& seen : seenByRedraws)
        EXPECT_EQ(seen, std::make_pair(groups, fields));
    // The rules the build started run once it is published: the formulas computed their fields.
    qx::RunLoop::main().advance(1);
    center.removeObserver(redraws);
}

// A fault while building on the background queue reaches the caller's completion on the main queue
// with NO; the half-built models are dropped with their observers, and the processor holds nothing.
TEST_F(QXFormBackgroundPackagingTest, FailureOffTheMainThreadReachesTheCompletion)
{
    onPackaging([] { throw std::runtime_error("broken template"); });
    auto& center = qx::NotificationCenter::defaultCenter();
    size_t observersBefore = center.observerCount();
    auto processor = newProcessor();
    bool called = false;
    bool success = true;
    processor->loadFormDataWithFinishedBlock([&](const QXOutcome& outcome) {
        EXPECT_TRUE(qx::RunLoop::main().isMainThread());
        called = true;
        success = outcome.success();
    });
    ASSERT_TRUE(qx::RunLoop::main().runUntil([&] { return called; }, 120));
    EXPECT_FALSE(success);
    EXPECT_TRUE(processor->packagedFields().empty());
    EXPECT_TRUE(processor->formDicWithFieldId()->empty());
    EXPECT_EQ(center.observerCount(), observersBefore);
}

// The screen that owns the processor may go while its form is still being built: the build ends on
// its own, nothing reaches the gone processor or its completion, and nothing of the build is left.
TEST_F(QXFormBackgroundPackagingTest, ProcessorMayGoWhileItsFormIsBuilt)
{
    auto& center = qx::NotificationCenter::defaultCenter();
    size_t observersBefore = center.observerCount();
    std::atomic<bool> started { false };
    std::atomic<bool> release { false };
    onPackaging([&] {
        started = true;
        while (!release)
            std::this_thread::yield();
    });
    auto processor = newProcessor();
    bool called = false;
    processor->loadFormDataWithFinishedBlock([&](const QXOutcome&) { called = true; });
    ASSERT_TRUE(qx::RunLoop::main().runUntil([&] { return started.load(); }, 120));
    std::weak_ptr<QXFormDataProcessor> gone = processor;
    processor.reset();
    EXPECT_TRUE(gone.expired());
    release = true;
    qx::DispatchQueue::waitForWorkers();
    qx::RunLoop::main().runUntilIdle();
    qx::RunLoop::main().advance(1);
    EXPECT_FALSE(called);
    EXPECT_EQ(center.observerCount(), observersBefore);
}

// The cell of a column is found where it stands in each line's own fields: lines of two lists whose
// templates place the column differently, or lack it, are searched in turns.
TEST_F(QXFormPackagingTest, ALineColumnFindsEachLinesOwnCellInTurnsAcrossLists)
{
    Value first = field("items", "明细", Value(), 10);
    first.set("DataSource", "subA");
    Value second = field("others", "其他", Value(), 10);
    second.set("DataSource", "subB");
    Value subForms = Value::array({
        Value::dictionary({ { "Id", "subA" }, { "fields", Value::array({ field("a", "甲"), field("k", "共"), field("b", "乙") }) } }),
        Value::dictionary({ { "Id", "subB" }, { "fields", Value::array({ field("k", "共"), field("c", "丙") }) } }),
    });
    auto processor = package(Value::array({ first, second }), subForms);
    std::vector<std::shared_ptr<QXSubFormCellModel>> lines;
    for (int i = 0; i < 3; ++i) {
        for (const char* list : { "items", "others" }) {
            Value record = Value::dictionary({ { "Id", std::string(list) + std::to_string(i) }, { "OrderIndex", i }, { "Action", "create" } });
            lines.push_back(QXSubFormCellModel::create(record, Value(), processor->fieldWithId(list), false, false));
        }
    }
    for (const char* id : { "k", "b", "c", "missing" }) {
        QXLineColumn column(id);
        for (int round = 0; round < 2; ++round) {
            for (auto& line : lines) {
                auto& map = *line->sameLineFieldsDic();
                auto expected = map.count(id) ? map.at(id) : nullptr;
                EXPECT_EQ(column.cellIn(*line), expected) << id << " in " << line->Id().stringValue();
                if (expected) {
                    EXPECT_EQ(expected->Id().stringValue(), id);
                }
            }
        }
    }
}

// A pass that reads ahead of itself finds the cells a plain pass finds, and reading ahead of lines
// with fewer fields than the place a column last stood at, of a line without fields and of the
// list's last lines reads nothing outside the lines.
TEST_F(QXFormPackagingTest, ReadingAheadOfAPassOverLinesOfManyShapes)
{
    Value first = field("items", "明细", Value(), 10);
    first.set("DataSource", "subA");
    Value second = field("others", "其他", Value(), 10);
    second.set("DataSource", "subB");
    Value subForms = Value::array({
        Value::dictionary({ { "Id", "subA" }, { "fields", Value::array({ field("a", "甲"), field("k", "共"), field("b", "乙") }) } }),
        Value::dictionary({ { "Id", "subB" }, { "fields", Value::array({ field("k", "共"), field("c", "丙") }) } }),
    });
    auto processor = package(Value::array({ first, second }), subForms);
    QXLinePrefetcher::Lines lines;
    for (int i = 0; i < 12; ++i) {
        const char* list = i % 3 ? "items" : "others";
        Value record = Value::dictionary({ { "Id", std::string(list) + std::to_string(i) }, { "OrderIndex", i }, { "Action", "create" } });
        lines.push_back(QXSubFormCellModel::create(record, Value(), processor->fieldWithId(list), false, false));
    }
    lines.push_back(std::make_shared<QXSubFormCellModel>());
    for (const char* id : { "k", "b", "c", "missing" }) {
        QXLineColumn plain(id);
        QXLineColumn ahead(id);
        QXLineColumn other("a");
        QXLinePrefetcher prefetcher(lines);
        prefetcher.addColumn(ahead);
        prefetcher.addColumn(other);
        prefetcher.addRecords();
        for (size_t index = 0; index < lines.size(); ++index) {
            prefetcher.ahead(index);
            EXPECT_EQ(ahead.cellIn(*lines[index]), plain.cellIn(*lines[index])) << id << " in line " << index;
            other.cellIn(*lines[index]);
        }
    }
}

// An edit of a main-form field computes each line's formula once, whether the lines were loaded from
// the server or added on the phone: a column read from the edited field and a column read from it.
TEST_F(QXFormPackagingTest, AnEditComputesEachLinesFormulasOnce)
{
    constexpr int lineCount = 5;
    for (bool stored : { true, false }) {
        SCOPED_TRACE(stored ? "stored lines" : "new lines");
        QXRuleQueue::shared().resetForTesting();
        Value m = field("m", "m");
        m.set("DataType", 1);
        Value list = field("items", "明细", Value("明细"), 10);
        list.set("DataSource", "sub");
        if (!stored) {
            Value lines = Value::array();
            for (int i = 0; i < lineCount; ++i)
                lines.append(Value::array({ std::to_string(i + 1) }));
            list.set("DefaultValue", lines.toJSON());
        }
        Value columns = Value::array({ column("qty", {}), column("amount", { { "PassiveValueType", 2 }, { "Formulation", "[明细.qty]*[m]" } }),
            column("plus", { { "PassiveValueType", 2 }, { "Formulation", "[明细.amount]+1" } }) });
        Value names = Value::dictionary({ { "m", "m" }, { "明细", "items" }, { "明细.qty", "qty" }, { "明细.amount", "amount" }, { "明细.plus", "plus" } });
        Value autoFill = Value::dictionary({ { "m", Value::array({ Value::dictionary({ { "Id", "amount" } }) }) },
            { "amount", Value::array({ Value::dictionary({ { "Id", "plus" } }) }) } });
        auto processor = loadEditableForm(Value::array({ m, list }), names, autoFill, columns);
        ASSERT_TRUE(processor);
        auto items = processor->fieldWithId("items");
        if (stored) {
            items->setIsHaveSetValue(false);
            Value records = Value::array();
            for (int i = 0; i < lineCount; ++i) {
                records.append(Value::dictionary({ { "Id", "s" + std::to_string(i) }, { "qty", std::to_string(i + 1) }, { "amount", std::to_string(i + 1) },
                    { "plus", std::to_string(i + 2) } }));
            }
            items->setListFieldCellValue(records, Value::array());
        }
        processor->fieldWithId("m")->setValue(Value("2"));
        ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
        qx::RunLoop::main().runUntilIdle();
        ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
        auto lines = items->subFormLines();
        ASSERT_EQ(lines.size(), static_cast<size_t>(lineCount));
        // The first results reach the column read from them as the later ones do.
        for (int i = 0; i < lineCount; ++i)
            EXPECT_EQ(lines[static_cast<size_t>(i)]->sameLineFieldsDic()->at("plus")->value(), Value(std::to_string((i + 1) * 2 + 1)));

        for (int factor : { 3, 7 }) {
            SCOPED_TRACE(factor);
            int64_t before = QXFieldFormulas::evaluations();
            processor->fieldWithId("m")->setValue(Value(std::to_string(factor)));
            ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
            qx::RunLoop::main().runUntilIdle();
            ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
            // amount and plus, once each in every line.
            EXPECT_EQ(QXFieldFormulas::evaluations() - before, 2 * lineCount);
            for (int i = 0; i < lineCount; ++i) {
                auto& cells = *lines[static_cast<size_t>(i)]->sameLineFieldsDic();
                EXPECT_EQ(cells.at("amount")->value(), Value(std::to_string((i + 1) * factor)));
                EXPECT_EQ(cells.at("plus")->value(), Value(std::to_string((i + 1) * factor + 1)));
            }
        }
    }
}

// A line the user adds computes its columns from the main form's values at once, and a column read
// from a computed column follows the first result, before any other edit.
TEST_F(QXFormPackagingTest, ANewLinesFirstResultsReachTheColumnsReadFromThem)
{
    QXRuleQueue::shared().resetForTesting();
    Value m = field("m", "m");
    m.set("DataType", 1);
    Value list = field("items", "明细", Value("明细"), 10);
    list.set("DataSource", "sub");
    Value columns = Value::array({ column("qty", { { "DefaultValue", "4" } }), column("amount", { { "PassiveValueType", 2 }, { "Formulation", "[明细.qty]*[m]" } }),
        column("plus", { { "PassiveValueType", 2 }, { "Formulation", "[明细.amount]+1" } }) });
    Value names = Value::dictionary({ { "m", "m" }, { "明细", "items" }, { "明细.qty", "qty" }, { "明细.amount", "amount" }, { "明细.plus", "plus" } });
    Value autoFill = Value::dictionary({ { "m", Value::array({ Value::dictionary({ { "Id", "amount" } }) }) },
        { "qty", Value::array({ Value::dictionary({ { "Id", "amount" } }) }) }, { "amount", Value::array({ Value::dictionary({ { "Id", "plus" } }) }) } });
    auto processor = loadEditableForm(Value::array({ m, list }), names, autoFill, columns);
    ASSERT_TRUE(processor);
    processor->fieldWithId("m")->setValue(Value("5"));
    ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
    qx::RunLoop::main().runUntilIdle();

    // As the line screen makes a new line: shown, its defaults filled.
    auto items = processor->fieldWithId("items");
    Value record = Value::dictionary({ { "Id", "n1" }, { "OrderIndex", 0 }, { "Action", "create" } });
    auto line = QXSubFormCellModel::create(record, Value(), items, false, true);
    ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
    qx::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
    auto& cells = *line->sameLineFieldsDic();
    EXPECT_EQ(cells.at("qty")->value(), Value("4"));
    EXPECT_EQ(cells.at("amount")->value(), Value("20"));
    EXPECT_EQ(cells.at("plus")->value(), Value("21"));
}
