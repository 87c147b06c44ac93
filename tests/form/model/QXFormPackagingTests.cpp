#include "FormModelTestSupport.h"
#include "form/model/QXFormDataGroupModel.h"
#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXSubFormCellModel.h"
#include "net/QXRoleActionModel.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>

using qx::Value;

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
        processor->setTemplateModel(tpl);
        auto rights = std::make_shared<QXRoleActionModel>();
        processor->setObjRoleActionModel(rights);
        bool done = false;
        processor->loadFormDataWithFinishedBlock([&](bool ok, const Value&) { done = ok; });
        qx::RunLoop::main().runUntilIdle();
        EXPECT_TRUE(done);
        return processor;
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
        Value record = Value::dictionary({ { "Id", "n" + std::to_string(i) }, { "OrderIndex", i }, { "Action", "create" } });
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
        stored.append(Value::dictionary({ { "Id", "s" + std::to_string(i) }, { "name", "货品" + std::to_string(i) } }));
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
    Value sent = processor->getModifiedDataForStatus(Value(false)).get("sub");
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
