/*
 * Checks how form records take in loosely typed server values: rule tables, cells, products, field
 * groups and the numeric codes of a field definition. Records are mostly built from a dictionary
 * through modelWithDicData, or made empty and fed through one setter, then read back through their
 * getters. The code tests run tables of cases twice, once through the free conversion function
 * where there is one and once through a QXFormFieldCellModel, so both paths must agree. No server
 * is involved; only the group test relies on shared state, the default notification centre.
 */
#include "FormModelTestSupport.h"
#include "form/model/QXFormDataCellModel.h"
#include "form/model/QXFormDataGroupModel.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXProductDetailModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using qx::Value;

TEST(QXFormTemplateModel, AbsentRuleTablesBecomeEmptyTextAndParseToEmptyMaps)
{
    // A null table (appearanceHash) and tables left out altogether (dataSourceHash,
    // controlNameHash) must end up the same, as the text "{}". The key the model does not know
    // must do no harm, and version must stay a number instead of turning into text.
    auto tpl = QXBaseModel::modelWithDicData<QXFormTemplateModel>(Value::dictionary({
        { "Id", "t1" }, { "name", "报销" }, { "version", 3 }, { "appearanceHash", Value::null() },
        { "autoFillHash", "{\"a\":[\"b\"]}" }, { "unknownKey", 1 } }));
    EXPECT_EQ(tpl->appearanceHash(), Value("{}"));
    EXPECT_EQ(tpl->dataSourceHash(), Value("{}"));
    EXPECT_EQ(tpl->controlNameHash(), Value("{}"));
    EXPECT_EQ(tpl->version(), Value(3));
    // Parsing is a separate step after filling: until parseRuleTables runs the tables are JSON
    // text, afterwards they are dictionaries. The flag has to drop then, and the text "{}" has to
    // become an empty map rather than none, so look-ups in it still work.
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
    // The getter hands out a Value that shares its contents with the model, so the key added
    // through stored shows up in the template. The setter must have copied, or the same key would
    // also appear in the caller's given map.
    Value stored = tpl.dataSourceHash();
    stored.set("f3", Value::array());
    EXPECT_FALSE(given.contains("f3"));
    EXPECT_TRUE(tpl.dataSourceHash().contains("f3"));
}

TEST(QXFormDataCellModel, FillsFromGetFormDataCell)
{
    // C and U are filled from keys of the same names. One is true and the other false, so a mix-up
    // of the two would show.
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
    // A match answers with the field id itself, not with a boolean, and anything else answers
    // none. "num" belongs to the product too, but as its number field, so it must not count as a
    // property; an absent id must not match either.
    EXPECT_EQ(product->isProductPropertieField(Value("size")), Value("size"));
    EXPECT_TRUE(product->isProductPropertieField(Value("num")).isNone());
    EXPECT_TRUE(product->isProductPropertieField(Value()).isNone());
}

TEST(QXFormDataGroupModel, HidesByNameAndRedrawsOnlyOnChange)
{
    // The counter has to exist before the first post, because the expectations below count reloads
    // from zero.
    ReloadCounter reloads;
    QXFormDataGroupModel group;
    group.setGroupName("基本信息");
    auto post = [](const char* name, bool hide) {
        qx::NotificationCenter::defaultCenter().postValue("HideFieldGroup", Value::dictionary({ { "groupName", name }, { "isHidde", hide } }));
    };
    // The notification reaches groups whatever their name, so the group has to compare groupName
    // itself: a notice for another group may neither hide it nor cause a redraw.
    post("其他", true);
    EXPECT_FALSE(group.isHidde());
    EXPECT_EQ(reloads.count, 0);
    post("基本信息", true);
    // The repeated post carries the state the group already has. Hide, hide, show is three notices
    // but two changes, so the count goes 0, 1, 1, 2.
    post("基本信息", true);
    EXPECT_TRUE(group.isHidde());
    EXPECT_EQ(reloads.count, 1);
    post("基本信息", false);
    EXPECT_FALSE(group.isHidde());
    EXPECT_EQ(reloads.count, 2);
}

TEST(QXFieldKinds, DefinitionCodesAreReadIntoTheirNames)
{
    // The control type: a definition without one is a text field; a number outside the table is no
    // control, never a neighbour's.
    struct ControlCase {
        // Codes may arrive as integers, as text ("13") or as doubles (7.0), and all must convert.
        // The absent value counts as code 0, a text field, while 14, -1 and 99 give nullopt.
        Value number;
        std::optional<QXControlType> type;
    } controls[] = {
        { 0, QXControlTypeText },
        { 10, QXControlTypeList },
        { "13", QXControlTypeSearchableSelect },
        { 7.0, QXControlTypePictures },
        { Value(), QXControlTypeText },
        { 14, std::nullopt },
        { -1, std::nullopt },
        { 99, std::nullopt },
    };
    for (auto& c : controls) {
        // The description is printed on failure because all cases share this line; without it the
        // failing code could not be told.
        EXPECT_EQ(controlTypeFromValue(c.number), c.type) << c.number.description();
        QXFormFieldCellModel field;
        field.setControlTypes(c.number);
        EXPECT_EQ(field.controlType(), c.type) << c.number.description();
    }

    // The appearance mode: a number or a text of a whole number; anything else is no mode, and a
    // field listens to its controller only for the three conditional modes.
    struct ModeCase {
        // Unlike the control type, an absent mode has no default: it is nullopt, not Shown. Text
        // must be a number as a whole, so "4x" is refused rather than read as 4. 4294967297 is
        // 2^32 + 1; cut to 32 bits it would pass for 1, EnabledWhenConditionHolds.
        Value number;
        std::optional<QXAppearanceMode> mode;
        bool followsCondition;
    } modes[] = {
        { 0, QXAppearanceMode::Shown, false },
        { 1, QXAppearanceMode::EnabledWhenConditionHolds, true },
        { "2", QXAppearanceMode::ShownWhenConditionHolds, true },
        { 3.0, QXAppearanceMode::GroupShownWhenConditionHolds, true },
        { 4, QXAppearanceMode::Hidden, false },
        { 5, std::nullopt, false },
        { "hide", std::nullopt, false },
        { "4x", std::nullopt, false },
        { Value(), std::nullopt, false },
        { Value::null(), std::nullopt, false },
        { static_cast<int64_t>(4294967297), std::nullopt, false },
    };
    for (auto& c : modes) {
        QXFormFieldCellModel field;
        field.setPassiveAppearanceMode(c.number);
        EXPECT_EQ(field.appearanceMode(), c.mode) << c.number.description();
        // followsCondition takes the optional as it is, so a field with no mode must come out as
        // not following anything.
        EXPECT_EQ(followsCondition(field.appearanceMode()), c.followsCondition) << c.number.description();
    }

    // The data type and the number kind: only a number and a percentage are told apart.
    struct DataCase {
        // The two codes are read independently of each other. The row { 0, 3 } proves it: the
        // field is no number, yet its number kind is still a percentage.
        Value dataType;
        Value numType;
        bool isNumber;
        bool isPercentage;
    } data[] = {
        { 1, 3, true, true },
        { "1", "3", true, true },
        { 1, 2, true, false },
        { 0, 3, false, true },
        { Value(), Value(), false, false },
    };
    for (auto& c : data) {
        QXFormFieldCellModel field;
        field.setDataType(c.dataType);
        field.setNumType(c.numType);
        EXPECT_EQ(field.isNumberField(), c.isNumber) << c.dataType.description();
        // isNumberField and dataKind must give the same answer, since callers may ask either way.
        EXPECT_EQ(field.dataKind() == QXFieldDataType::Number, c.isNumber) << c.dataType.description();
        EXPECT_EQ(field.numberKind() == QXNumberKind::Percentage, c.isPercentage) << c.numType.description();
    }
}

TEST(QXFieldKinds, AutomaticValueKindIsReadFromTheDefinitionOnce)
{
    struct Case {
        // Here 0 is a kind of its own, None, which differs from the nullopt given for a missing or
        // unknown code. Code that tests only for a present optional would therefore also let None
        // through.
        Value number;
        std::optional<QXPassiveValueType> kind;
    } cases[] = {
        { 0, QXPassiveValueType::None }, { 1, QXPassiveValueType::LookedUp }, { 2, QXPassiveValueType::LocalFormula },
        { 3, QXPassiveValueType::ServerCode }, { 13, QXPassiveValueType::ServerFormula }, { 14, QXPassiveValueType::ReportColumnSummary },
        { 15, QXPassiveValueType::ReportLines }, { 20, QXPassiveValueType::PreviousHour }, { "15", QXPassiveValueType::ReportLines },
        { 2.0, QXPassiveValueType::LocalFormula },
        // No kind: absent, null, empty, or a number the table does not know.
        { Value(), std::nullopt }, { Value::null(), std::nullopt }, { "", std::nullopt }, { 21, std::nullopt }, { -1, std::nullopt },
        // A number past 32 bits is none, not the kind its low bits name.
        { static_cast<int64_t>(4294967297), std::nullopt },
    };
    for (auto& c : cases) {
        EXPECT_EQ(passiveValueTypeFromValue(c.number), c.kind) << c.number.description();
        QXFormFieldCellModel field;
        field.setPassiveValueType(c.number);
        EXPECT_EQ(field.passiveValueKind(), c.kind) << c.number.description();
    }

    // Which kinds a new form fills from the user and which from the server's clock.
    std::string fromUser, fromClock;
    // The numbers are gathered into text so that a failure shows the whole set at once. Codes 4 to
    // 8 belong to the user and 9 to 12 and 16 to 20 to the clock; 0 to 3 and 13 to 15 must appear
    // in neither list, and no code in both.
    for (int number = 0; number <= 20; ++number) {
        auto kind = static_cast<QXPassiveValueType>(number);
        if (isUserItem(kind))
            fromUser += std::to_string(number) + " ";
        if (isServerClockItem(kind))
            fromClock += std::to_string(number) + " ";
    }
    EXPECT_EQ(fromUser, "4 5 6 7 8 ");
    EXPECT_EQ(fromClock, "9 10 11 12 16 17 18 19 20 ");
}

TEST(QXFieldKinds, OptionListKindIsReadFromTheDefinitionOnce)
{
    struct Case {
        // The codes of this table have gaps, so a range check from lowest to highest would not do:
        // 9, 45 and 63 lie between valid codes and must still give nullopt. In contrast to the
        // automatic value kinds, 0 is no kind here.
        Value number;
        std::optional<QXDataSourceType> kind;
    } cases[] = {
        { 1, QXDataSourceType::LocalList }, { 3, QXDataSourceType::FilteredList }, { "5", QXDataSourceType::Warehouses },
        { 8, QXDataSourceType::ReportCharts }, { 41, QXDataSourceType::Roles }, { 44, QXDataSourceType::RolePositionsWithIds },
        { 61, QXDataSourceType::EntityFields }, { 62, QXDataSourceType::SubEntityForms }, { 71, QXDataSourceType::ReportRows },
        // No kind, which loads nothing: absent, null, empty, and the numbers between the table's.
        { Value(), std::nullopt }, { Value::null(), std::nullopt }, { "", std::nullopt }, { 0, std::nullopt }, { 9, std::nullopt },
        { 45, std::nullopt }, { 63, std::nullopt }, { 72, std::nullopt }, { static_cast<int64_t>(4294967297), std::nullopt },
    };
    for (auto& c : cases) {
        EXPECT_EQ(dataSourceTypeFromValue(c.number), c.kind) << c.number.description();
        QXFormFieldCellModel field;
        // The setter gets the raw value and the getter gives the converted kind, so the model has
        // to follow the same table as the free function.
        field.setDataSourceType(c.number);
        EXPECT_EQ(field.dataSourceKind(), c.kind) << c.number.description();
    }
}
