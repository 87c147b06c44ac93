/*
 * Builds form fields from small definition dictionaries, feeds them values through setValue, and
 * checks what comes back: text, captions, heights, edit and error flags, alerts and redraws. With
 * rules on, a field's first value counts as loaded and later ones as edits, so several tests set a
 * value twice before looking at the result. Recorders for alerts and redraws must be in scope
 * before the calls they observe. The product test also installs a session shared by the whole
 * process and takes it out again at its end.
 */
#include "FormModelTestSupport.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXProductDetailModel.h"
#include "form/model/QXSubFormCellModel.h"
#include "foundation/QXCommonUtil.h"
#include "net/QXSessionState.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "tests/ProcessorTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using qx::Value;

namespace {

// Entries are applied over the defaults by key, so a test names just what it varies: passing
// ControlTypes 3 replaces the 0 here, while passing Unit adds a key and leaves the plain field as
// it was.
Value definition(std::initializer_list<Value::Entry> entries)
{
    Value dic = Value::dictionary({ { "Id", "f1" }, { "Caption", "名称" }, { "FieldName", "Name" }, { "ControlTypes", 0 } });
    for (auto& [key, value] : entries)
        dic.set(key, value);
    return dic;
}

// With rules false, the first value already counts as an edit and a field matching a product is
// not recognised as one, so tests about plain loading keep the default.
std::shared_ptr<QXFormFieldCellModel> field(std::initializer_list<Value::Entry> entries, bool rules = true)
{
    return QXFormFieldCellModel::create(definition(entries), 0, rules);
}

} // namespace

TEST(QXFormFieldCellModelValidation, RulesParseIntoPatternAndMessage)
{
    // The rule is split at the double colon into pattern and message. Slashes enclosing the
    // pattern are dropped, but the one inside ^b/c$ stays. An empty message after the separator
    // stays empty, whereas the form with four colons takes the pattern behind them and gets the
    // default message. Without a separator both parts are none, which differs from an empty text.
    struct Case {
        const char* rule;
        Value pattern;
        Value message;
    } cases[] = {
        { "/^\\d+$/::请输入数字", "^\\d+$", "请输入数字" },
        { "^a+$::", "^a+$", "" },
        { "x::::^b/c$", "^b/c$", "请输入有效信息！" },
        { "no separator", Value(), Value() },
    };
    for (auto& c : cases) {
        auto model = field({ { "ValidateString", c.rule } });
        EXPECT_EQ(model->regexString(), c.pattern) << c.rule;
        EXPECT_EQ(model->alertString(), c.message) << c.rule;
        // The raw rule can't be read back after parsing, not even when it had no separator and
        // gave no pattern.
        EXPECT_TRUE(model->validateString().isNone());
    }
}

TEST(QXFormFieldCellModelValidation, EditsAreCheckedAndAlertedOnlyForTextAndDateFields)
{
    AlertRecorder recorder;
    auto model = field({ { "ValidateString", "^\\d{3}$::三位数字" } });
    model->setValue("123");
    // This is the first edit after the loaded 123, and it fails because of its last character.
    model->setValue("12a");
    EXPECT_TRUE(model->errorValue());
    ReloadCounter reloads;
    // The field is already in error here, yet a further bad edit alerts again, which is why two
    // equal messages are expected.
    model->setValue("12b");
    EXPECT_TRUE(model->errorValue());
    EXPECT_EQ(recorder.alerts, (std::vector<std::string> { "三位数字", "三位数字" }));
    // An empty value clears the error although it doesn't match three digits: emptiness is not a
    // failure of the pattern.
    model->setValue("");
    EXPECT_FALSE(model->errorValue());

    // Each pair is a ControlTypes and a DataType. The last one is a text control holding a number,
    // so the control type alone does not decide whether the pattern applies.
    for (auto [type, dataType] : { std::pair { 2, 0 }, { 1, 0 }, { 0, 1 } }) {
        auto other = field({ { "ValidateString", "^\\d{3}$::三位数字" }, { "ControlTypes", type }, { "DataType", dataType } });
        other->setValue("x");
        other->setValue("y");
        EXPECT_FALSE(other->errorValue()) << type;
    }
}

TEST(QXFormFieldCellModelValidation, InvalidPatternFromServerMeansNoValidation)
{
    AlertRecorder recorder;
    // The group and the character class are both left open, so this can't compile as a regular
    // expression. The field must then behave as if it had no rule, without alerting about it.
    auto model = field({ { "ValidateString", "([a-z::坏的规则" } });
    model->setValue("abc");
    model->setValue("abcd");
    EXPECT_FALSE(model->errorValue());
    EXPECT_TRUE(recorder.alerts.empty());
}

TEST(QXFormFieldCellModelValidation, PatternThatBacktracksForEverMeansNoValidation)
{
    // Without the match limits this takes a minute and doubles with every further "a".
    AlertRecorder recorder;
    // Nested repeats let a run of n letters be divided in 2^(n-1) ways. For the 31 letters below
    // that is about a thousand million, and the final exclamation mark makes each of them fail.
    auto model = field({ { "ValidateString", "^(a+)+$::只能输入字母a" } });
    qx::testing::ThreadProcessorTimer started;
    model->setValue(std::string(31, 'a') + "!");
    EXPECT_LT(started.seconds(), 10);
    EXPECT_FALSE(model->errorValue());
    EXPECT_TRUE(recorder.alerts.empty());
    // Giving up on one value must not switch the rule off for the field: this short text fails
    // quickly and is reported as an error.
    model->setValue("ab");
    EXPECT_TRUE(model->errorValue()) << "a pattern that decides in time still validates";
}

TEST(QXFormFieldCellModelValidation, IdentityCardNumbers)
{
    // Eighteen characters need a matching check character. For the first number the weighted sum
    // of the 17 digits is 167, which leaves 2 when divided by 11, and 2 stands for X in either
    // case. An X before the last place is refused, fifteen digits pass without a check character,
    // and other lengths fail.
    struct Case {
        const char* number;
        bool valid;
    } cases[] = {
        { "11010519491231002X", true },
        { "11010519491231002x", true },
        { "110105194912310021", false },
        { "440524188001010014", true },
        { "4405241880010100X4", false },
        { "123456789012345", true },
        { "1234567890123456", false },
        { "", false },
    };
    for (auto& c : cases)
        EXPECT_EQ(QXFormFieldCellModel::validateIdentityCard(c.number), c.valid) << c.number;

    AlertRecorder recorder;
    auto model = field({ { "ValidateString", "ChineseIdCard::身份证号码不正确" } });
    model->setValue("440524188001010014");
    // Only the check digit differs from the number before, 5 in place of 4, so the length and the
    // date can't be what fails.
    model->setValue("440524188001010015");
    EXPECT_TRUE(model->errorValue());
    EXPECT_EQ(recorder.alerts, std::vector<std::string> { "身份证号码不正确" });
}

TEST(QXFormFieldCellModelValidation, CoordinatePairs)
{
    // Results hold longitude first and latitude second, the reverse of unmarked input: 39.9, 116.4
    // gives 116.4 then 39.9. Direction marks override the order of the parts, and W turns 73.9
    // into -73.9. Empty input or three parts give none, which is not the same as a pair of empty
    // texts.
    struct Case {
        const char* text;
        Value expected;
        const char* alert;
    } cases[] = {
        { "39.9, 116.4", Value::array({ "116.4", "39.9" }), nullptr },
        { "39.9 116.4", Value::array({ "116.4", "39.9" }), nullptr },
        { "北纬39.9,东经116.4", Value::array({ "116.4", "39.9" }), nullptr },
        { "东经116.4,北纬39.9", Value::array({ "116.4", "39.9" }), nullptr },
        { "W73.9,N40.7", Value::array({ "-73.9", "40.7" }), nullptr },
        { "1,2,3", Value(), nullptr },
        { "", Value(), nullptr },
        { "95,116.4", Value::array({ "116.4", "" }), "纬度 (95) 不合法！" },
        { "E116.4,95", Value::array({ "116.4", "" }), "纬度 (95) 不合法" },
        { "W200,40", Value::array({ "-200", "40" }), "经度 (W200) 不合法！" },
        { "40,200", Value::array({ "", "40" }), "经度 (200) 不合法" },
        // Blanks around the part are no third word.
        { " 39.9,116.4 ", Value::array({ "116.4", "39.9" }), nullptr },
        { "\t北纬39.9 东经116.4  ", Value::array({ "116.4", "39.9" }), nullptr },
        // One number alone leaves the other row empty; words without numbers show nothing.
        { "39.9,", Value::array({ "", "39.9" }), nullptr },
        { ",116.4", Value::array({ "116.4", "" }), nullptr },
        { "abc,def", Value::array({ "", "" }), nullptr },
        // The texts are shown as written, not reformatted.
        { "39.90,+116.400", Value::array({ "+116.400", "39.90" }), nullptr },
    };
    for (auto& c : cases) {
        // A recorder made anew for each case keeps an alert from one text out of the check of the
        // next.
        AlertRecorder recorder;
        EXPECT_EQ(QXFormFieldCellModel::checkLagalLongitudeAndLatitude(c.text), c.expected) << c.text;
        if (c.alert)
            EXPECT_EQ(recorder.alerts, std::vector<std::string> { c.alert }) << c.text;
        else
            EXPECT_TRUE(recorder.alerts.empty()) << c.text;
    }
}

TEST(QXFormFieldCellModel, FirstValueIsLoadedLaterValuesAreEdits)
{
    auto model = field({});
    int observed = 0;
    // Adding the flag counts just the notifications that report true, so a call with false would
    // not disturb the expected 1.
    model->addIsModifyObserver([&](bool modified) { observed += modified; });
    model->setValue("甲");
    EXPECT_TRUE(model->isHaveSetValue());
    EXPECT_FALSE(model->isModify());
    // The same text again is still an edit: the flag follows the order of calls, not a comparison
    // with the loaded value.
    model->setValue("甲");
    EXPECT_TRUE(model->isModify());
    EXPECT_EQ(observed, 1);

    auto withoutRules = field({}, false);
    withoutRules->setValue("乙");
    EXPECT_TRUE(withoutRules->isModify());
}

// A list field answers which lines it holds from the lines themselves: through replacing, appending,
// removing, moving a deleted stored line to the end and being put back before its first value, a
// line counts as held exactly while it is in the field's list, and a line of one list field is none
// of another's.
TEST(QXFormFieldCellModel, ListFieldKnowsTheLinesItHolds)
{
    auto list = field({ { "ControlTypes", 10 } });
    auto other = field({ { "ControlTypes", 10 } });
    std::vector<std::shared_ptr<QXSubFormCellModel>> lines;
    for (int i = 0; i < 4; ++i)
        lines.push_back(std::make_shared<QXSubFormCellModel>());
    auto held = [&] {
        std::string marks;
        for (auto& line : lines)
            marks += list->hasSubFormLine(line.get()) ? '+' : '-';
        return marks;
    };
    // Writes each held line as its index in creation order, in the sequence the field keeps them.
    // One digit per line is enough because there are four lines.
    auto order = [&] {
        std::string places;
        for (auto& line : list->subFormLinesInPlace())
            places += static_cast<char>('0' + (std::find(lines.begin(), lines.end(), line) - lines.begin()));
        return places;
    };

    list->setSubFormLines({ lines[0], lines[1] });
    EXPECT_EQ(held(), "++--");
    list->appendSubFormLine(lines[2]);
    EXPECT_EQ(held(), "+++-");
    list->removeSubFormLine(lines[1], false);
    EXPECT_EQ(held(), "+-+-");
    list->removeSubFormLine(lines[0], true);
    EXPECT_EQ(held(), "+-+-");
    EXPECT_EQ(order(), "20");
    // Replacing keeps a line that stays and lets go of the others.
    list->setSubFormLines({ lines[2], lines[3] });
    EXPECT_EQ(held(), "--++");
    other->setSubFormLines({ lines[0] });
    EXPECT_EQ(held(), "--++");
    EXPECT_TRUE(other->hasSubFormLine(lines[0].get()));
    EXPECT_FALSE(other->hasSubFormLine(lines[2].get()));
    EXPECT_FALSE(list->hasSubFormLine(nullptr));
    list->setSubFormLines({});
    EXPECT_EQ(held(), "----");
    // A field put back before its first value lets go of its lines as replacing them does.
    list->setSubFormLines({ lines[1] });
    list->initBools();
    EXPECT_EQ(held(), "----");
    EXPECT_TRUE(list->subFormLinesInPlace().empty());
}

TEST(QXFormFieldCellModel, NumberFieldsAreFormattedWithTheirFractionDigits)
{
    // The value is kept as text with the given number of decimals. Reading stops at the first
    // character that is no part of a number, so 12.345abc with one digit gives 12.3, and text
    // without a leading number counts as zero. 2.5 with no decimals lies exactly halfway and gives
    // 2, not 3. Without TailDigits, 7 gets no decimals.
    struct Case {
        Value given;
        Value tailDigits;
        const char* text;
    } cases[] = {
        { 1234.5, 2, "1234.50" },
        { 7, Value(), "7" },
        { "12.345abc", 1, "12.3" },
        { "abc", 2, "0.00" },
        { 2.5, 0, "2" },
    };
    for (auto& c : cases) {
        auto model = field({ { "DataType", 1 }, { "TailDigits", c.tailDigits } });
        model->setValue(c.given);
        EXPECT_EQ(model->value(), Value(c.text)) << c.given.description();
    }
}

TEST(QXFormFieldCellModel, UnitIsAppendedOnceAndComparedAsText)
{
    // The unit has brackets of its own, so a second call must recognise it as already present and
    // not produce the suffix twice.
    auto model = field({ { "Unit", "m(2)" } });
    EXPECT_EQ(model->realCaption(), Value("名称(m(2))"));
    model->reSetRealCaption();
    EXPECT_EQ(model->realCaption(), Value("名称(m(2))"));
    // These characters have a meaning in regular expressions. Looking for the unit as a pattern
    // instead of plain text could miss it and append it again.
    auto special = field({ { "Unit", "$.*" } });
    special->reSetRealCaption();
    EXPECT_EQ(special->realCaption(), Value("名称($.*)"));
    // A number field of this NumType gets the percent sign without a Unit in its definition.
    auto percent = field({ { "DataType", 1 }, { "NumType", "3" } });
    EXPECT_EQ(percent->realCaption(), Value("名称(%)"));
}

TEST(QXFormFieldCellModel, SuperUserRightLocksTheOthers)
{
    auto model = field({});
    model->setMySU(true);
    // While the super right is set, attempts to clear the other two have no effect. Once it is
    // withdrawn, the same call on myU works again.
    model->setMyU(false);
    model->setMyR(false);
    EXPECT_TRUE(model->myU());
    EXPECT_TRUE(model->myR());
    model->setMySU(false);
    model->setMyU(false);
    EXPECT_FALSE(model->myU());
}

TEST(QXFormFieldCellModel, VisibilityRedrawsOnlyOnChange)
{
    auto model = field({});
    // Created after the field, so redraws during construction would not be counted. A new field is
    // already visible and enabled, which makes the first two calls repeats of the current state;
    // the later two are changes and cost one redraw each.
    ReloadCounter reloads;
    model->setIsHidde(false);
    model->setIsEnable(true);
    EXPECT_EQ(reloads.count, 0);
    model->setIsHidde(true);
    model->setIsEnable(false);
    EXPECT_EQ(reloads.count, 2);
}

TEST(QXFormFieldCellModel, ProductFieldsAreRecognisedWithRulesOnly)
{
    QXSessionState::install(std::make_shared<QXSessionState>());
    auto product = QXBaseModel::modelWithDicData<QXProductDetailModel>(Value::dictionary({
        { "productFormId", "pf" }, { "productNumberFieldId", "pn" }, { "productPropertieFieldIds", Value::array({ "color" }) } }));
    // The products are in the session before the fields are created, so they can be found whenever
    // a field looks for them.
    QXSessionState::shared().setProductsArray({ product });
    // The reference is a form id and a field id joined by a dot. Here both match the product's
    // number field; the property case goes through PassiveValueRule and the list of property ids,
    // in which weight does not occur.
    auto number = field({ { "DataSource", "pf.pn" } });
    auto property = field({ { "PassiveValueRule", "pf.color" } });
    auto other = field({ { "PassiveValueRule", "pf.weight" } });
    auto noRules = field({ { "DataSource", "pf.pn" } }, false);
    EXPECT_TRUE(number->isProductNumberField());
    EXPECT_EQ(number->productFormId(), Value("pf"));
    EXPECT_TRUE(property->isProductPropertyField());
    EXPECT_FALSE(other->isProductPropertyField());
    EXPECT_FALSE(noRules->isProductNumberField());
    // Takes the session out again so that tests running later in this process don't see the
    // product.
    QXSessionState::install(nullptr);
}

TEST(QXFormFieldCellModelHeights, TextFieldsAreAtLeastTheCaptionAndRedrawOnRealChanges)
{
    // With neither value nor placeholder, the caption alone sets the height, and asking for it
    // must not give the field a value.
    auto empty = field({});
    EXPECT_EQ(empty->height(), empty->captionHeight());
    EXPECT_TRUE(empty->value().isNone());

    // While there is no value, the placeholder is what gets measured, so a long one makes the cell
    // higher than its caption.
    auto placeholder = field({ { "EmptyText", "请输入很长很长的说明文字，请输入很长很长的说明文字，请输入很长很长的说明文字" } });
    EXPECT_GT(placeholder->height(), placeholder->captionHeight());

    // Ninety characters of one full width wrap into more lines at the narrower width.
    std::string longText;
    for (int i = 0; i < 90; ++i)
        longText += "字";
    auto plain = field({});
    auto scanning = field({ { "EnableCodeScan", true } });
    plain->setValue(Value(longText));
    scanning->setValue(Value(longText));
    // The code-scan button takes 30 more points of the value's width, so this text wraps earlier.
    double screen = QXFormFieldCellModel::screenWidth();
    // Repeats the height rule independently of the model: text height at 13 points plus 20, but no
    // less than the caption.
    auto measured = [&](double width) {
        double text = QXCommonUtil::countSizeWithText(Value(longText), qx::Size(width, 100000.0), qx::Font::systemFontOfSize(13)).height;
        return std::max(text + 20, plain->captionHeight());
    };
    // The caption takes a quarter of the screen and margins take 35 more. On a screen 320 wide
    // this would leave 205 for the text, and 175 with the scan button.
    EXPECT_DOUBLE_EQ(plain->height(), measured(screen - screen * 2.5 / 10 - 35));
    EXPECT_DOUBLE_EQ(scanning->height(), measured(screen - screen * 2.5 / 10 - 65));
    EXPECT_GT(scanning->height(), plain->height());

    ReloadCounter reloads;
    // The same text gives the same height, so the cell is not redrawn even though the call counts
    // as an edit.
    plain->setValue(Value(longText));
    EXPECT_EQ(reloads.count, 0);
}

TEST(QXFormFieldCellModelHeights, DatesAreNormalisedByTheirGranularity)
{
    // Slashes become dashes in each form. TimeZone decides what is kept: hour keeps the time, an
    // empty one cuts the text down to the day, and fulltime turns the literal letters hh:mm:ss
    // into midnight.
    struct Case {
        const char* timeZone;
        const char* given;
        const char* expected;
    } cases[] = {
        { "hour", "2026/03/05 08:30:00", "2026-03-05 08:30:00" },
        { "", "2026/03/05 08:30:00", "2026-03-05" },
        { "", "2026-03-05", "2026-03-05" },
        { "fulltime", "2026-03-05 hh:mm:ss", "2026-03-05 00:00:00" },
    };
    for (auto& c : cases) {
        auto model = field({ { "ControlTypes", 3 }, { "TimeZone", c.timeZone } });
        model->setValue(c.given);
        EXPECT_EQ(model->value(), Value(c.expected)) << c.given << " " << c.timeZone;
    }
}

TEST(QXFormFieldCellModelHeights, AddressRowsArePaddedAndCoordinatesRead)
{
    auto empty = field({ { "ControlTypes", 9 } });
    EXPECT_EQ(empty->height(), 210);
    // An address has seven parts separated by bars but eight rows, because the last part, the
    // coordinates, is spread over two. Rows without content are null.
    EXPECT_EQ(empty->realDataSource().count(), 8u);
    EXPECT_TRUE(empty->realDataSource().at(0).isNull());

    auto shortAddress = field({ { "ControlTypes", 9 } });
    shortAddress->setValue("中国|广东|深圳|南山");
    // Four parts are filled up to seven with empty ones, hence the three bars at the end.
    EXPECT_EQ(shortAddress->value(), Value("中国|广东|深圳|南山|||"));
    Value rows = shortAddress->realDataSource();
    ASSERT_EQ(rows.count(), 8u);
    EXPECT_EQ(rows.at(1).get("text"), Value("广东"));
    EXPECT_TRUE(rows.at(6).isNull());
    EXPECT_TRUE(rows.at(7).isNull());

    AlertRecorder recorder;
    auto located = field({ { "ControlTypes", 9 } });
    located->setValue("中国|广东|深圳|南山|科技园|518000|22.5,113.9");
    rows = located->realDataSource();
    ASSERT_EQ(rows.count(), 8u);
    // Latitude comes first here, as in the address text, although checkLagalLongitudeAndLatitude
    // returns longitude first.
    EXPECT_EQ(rows.at(6).get("text"), Value("22.5"));
    EXPECT_EQ(rows.at(7).get("text"), Value("113.9"));
    EXPECT_TRUE(recorder.alerts.empty());
}

TEST(QXFormFieldCellModelHeights, PicturesAreSixtyAndCountTheirFiles)
{
    auto pictures = field({ { "ControlTypes", 7 } });
    EXPECT_EQ(pictures->height(), 60);
    // Even an empty list puts the count into the caption on a second line, which then has to be
    // part of the caption's measured height.
    pictures->setValue(Value::array());
    EXPECT_EQ(pictures->realCaption(), Value("名称\n(共0张)"));
    // The count's second line is measured with the caption, and the cell is at least that high.
    double twoLines = QXFormFieldCellModel::textHeight(Value("名称\n(共0张)"), QXFormFieldCellModel::screenWidth() * 2.5 / 10) + 25;
    EXPECT_DOUBLE_EQ(pictures->captionHeight(), twoLines);
    EXPECT_GE(pictures->height(), twoLines);
    Value three = Value::array({ Value::dictionary({ { "Id", "a" } }), Value::dictionary({ { "Id", "b" } }), Value::dictionary({ { "Id", "c" } }) });
    pictures->setValue(three);
    EXPECT_EQ(pictures->realCaption(), Value("名称\n(共3张)"));
    EXPECT_EQ(pictures->value().count(), 3u);
    // Replacing the empty list by three files was the second value, yet it does not count as an
    // edit as it would in a text field.
    EXPECT_FALSE(pictures->isModify());

    // A list that arrives without the empty value first (a reopened sub-form line with its photo)
    // still gets the count, measured with the caption.
    auto reopened = field({ { "ControlTypes", 7 } });
    reopened->setValue(Value::array({ Value::dictionary({ { "Id", "a" } }) }));
    EXPECT_EQ(reopened->realCaption(), Value("名称\n(共1张)"));
    double withCount = QXFormFieldCellModel::textHeight(Value("名称\n(共1张)"), QXFormFieldCellModel::screenWidth() * 2.5 / 10) + 25;
    EXPECT_DOUBLE_EQ(reopened->captionHeight(), withCount);
    // The new count replaces the old one in the caption rather than being added behind it.
    reopened->setValue(three);
    EXPECT_EQ(reopened->realCaption(), Value("名称\n(共3张)"));
}

TEST(QXFormFieldCellModelOptions, LocalListsAndChoiceHeights)
{
    bool completed = false;
    // The trailing bar produces a third option with empty text. Local options need no waiting: the
    // callback has already run when loadDataSourceWithQueryKey returns.
    auto select = field({ { "ControlTypes", 2 }, { "DataSourceType", 1 }, { "DataSource", "甲|乙|" } });
    select->loadDataSourceWithQueryKey(Value(), [&](const QXOutcome& outcome) { completed = outcome.success(); });
    EXPECT_TRUE(completed);
    Value options = select->realDataSource();
    ASSERT_EQ(options.count(), 3u);
    EXPECT_EQ(options.at(0).get("text"), Value("甲"));
    EXPECT_EQ(options.at(2).get("text"), Value(""));

    auto radio = field({ { "ControlTypes", 12 }, { "DataSource", "是|否" } });
    EXPECT_EQ(radio->realDataSource().at(0).get("height"), Value(20.0));
    EXPECT_EQ(radio->height(), std::max(55.0, radio->captionHeight()));

    // The entry without a Name is dropped, so four entries give three options. The call also
    // changes the radio field itself, whose height is checked again below.
    Value packaged = radio->packageRealDataSourceWithDataSource(Value::array({ Value::dictionary({ { "Name", "一" } }),
        Value::dictionary({ { "Other", "x" } }), Value::dictionary({ { "Name", "二" } }), Value::dictionary({ { "Name", "三" } }) }));
    ASSERT_EQ(packaged.count(), 3u);
    EXPECT_EQ(packaged.at(0).get("height"), Value(22.0));
    EXPECT_EQ(radio->height(), std::max(86.0, radio->captionHeight()));
    EXPECT_TRUE(radio->packageRealDataSourceWithDataSource(Value::array()).isNone());

    AlertRecorder recorder;
    // Set back to true so that the later false proves the callback ran and reported failure; a
    // callback that was never called would leave it true.
    completed = true;
    field({ { "ControlTypes", 2 }, { "DataSourceType", 9 } })->loadDataSourceWithQueryKey(Value(), [&](const QXOutcome& outcome) { completed = outcome.success(); });
    EXPECT_FALSE(completed);
    EXPECT_EQ(recorder.alerts, std::vector<std::string> { "未指定数据源，请检查您的设置" });
}
