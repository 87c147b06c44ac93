#include "FormModelTestSupport.h"
#include "form/model/QXFormDataCellModel.h"
#include "form/model/QXFormDataGroupModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXProductDetailModel.h"

#include <gtest/gtest.h>

using qx::Value;

TEST(QXFormTemplateModel, AbsentRuleTablesBecomeEmptyTextAndParseToEmptyMaps)
{
    auto tpl = QXBaseModel::modelWithDicData<QXFormTemplateModel>(Value::dictionary({
        { "Id", "t1" }, { "name", "报销" }, { "version", 3 }, { "appearanceHash", Value::null() },
        { "autoFillHash", "{\"a\":[\"b\"]}" }, { "unknownKey", 1 } }));
    EXPECT_EQ(tpl->appearanceHash(), Value("{}"));
    EXPECT_EQ(tpl->dataSourceHash(), Value("{}"));
    EXPECT_EQ(tpl->controlNameHash(), Value("{}"));
    EXPECT_EQ(tpl->version(), Value(3));
    ASSERT_TRUE(tpl->rulesNeedParsing());
    tpl->parseRuleTables();
    EXPECT_FALSE(tpl->rulesNeedParsing());
    EXPECT_TRUE(tpl->appearanceHash().isDictionary());
    EXPECT_EQ(tpl->appearanceHash().count(), 0u);
    EXPECT_EQ(tpl->autoFillHash().get("a"), Value::array({ "b" }));
}

TEST(QXFormTemplateModel, DataSourceHashGivenAsMapIsCopied)
{
    Value given = Value::dictionary({ { "f1", Value::array({ "f2" }) } });
    QXFormTemplateModel tpl;
    tpl.setDataSourceHash(given);
    Value stored = tpl.dataSourceHash();
    stored.set("f3", Value::array());
    EXPECT_FALSE(given.contains("f3"));
    EXPECT_TRUE(tpl.dataSourceHash().contains("f3"));
}

TEST(QXFormDataCellModel, FillsFromGetFormDataCell)
{
    auto cell = QXBaseModel::modelWithDicData<QXFormDataCellModel>(Value::dictionary({
        { "Id", "f1" }, { "fieldName", "Amount" }, { "value", "12" }, { "C", true }, { "U", false } }));
    EXPECT_EQ(cell->Id(), Value("f1"));
    EXPECT_EQ(cell->fieldName(), Value("Amount"));
    EXPECT_TRUE(cell->C().boolValue());
    EXPECT_FALSE(cell->U().boolValue());
}

TEST(QXProductDetailModel, AnswersPropertyFieldIdsOnly)
{
    auto product = QXBaseModel::modelWithDicData<QXProductDetailModel>(Value::dictionary({
        { "productFormId", "p" }, { "productNumberFieldId", "num" }, { "productPropertieFieldIds", Value::array({ "color", "size" }) } }));
    EXPECT_EQ(product->isProductPropertieField(Value("size")), Value("size"));
    EXPECT_TRUE(product->isProductPropertieField(Value("num")).isNone());
    EXPECT_TRUE(product->isProductPropertieField(Value()).isNone());
}

TEST(QXFormDataGroupModel, HidesByNameAndRedrawsOnlyOnChange)
{
    ReloadCounter reloads;
    QXFormDataGroupModel group;
    group.setGroupName("基本信息");
    auto post = [](const char* name, bool hide) {
        qx::NotificationCenter::defaultCenter().postValue("HideFieldGroup", Value::dictionary({ { "groupName", name }, { "isHidde", hide } }));
    };
    post("其他", true);
    EXPECT_FALSE(group.isHidde());
    EXPECT_EQ(reloads.count, 0);
    post("基本信息", true);
    post("基本信息", true);
    EXPECT_TRUE(group.isHidde());
    EXPECT_EQ(reloads.count, 1);
    post("基本信息", false);
    EXPECT_FALSE(group.isHidde());
    EXPECT_EQ(reloads.count, 2);
}
