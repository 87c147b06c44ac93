/*
 * Checks how a form field reacts to the field that controls it: whether it is locked, hidden or
 * hides its group, and how date texts, the title and default values are made. Most tests build a
 * small form in memory, link controller and dependants in the form's tables, and call wire()
 * before the values under test are set. A value then goes into the controller, settle() lets the
 * messages finish, and the dependants are read. Notices about whole groups are gathered by the
 * fixture through the notification centre.
 */
#include "RuleTestForm.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXSubFormCellModel.h"
#include "platform/base/Date.h"
#include "platform/base/NotificationCenter.h"
#include "tests/JoinedText.h"

using qx::Value;
using testtext::joinedText;

class QXAppearanceRuleTest : public RuleTest {
protected:
    // A controller C (text or number) and one dependant per mode 1 to 4, with the given rights.
    void build(bool numeric, const char* rule, bool readRight = true, bool updateRight = true)
    {
        controller = form.add("C", { { "DataType", numeric ? 1 : 0 } });
        for (int mode = 1; mode <= 4; ++mode) {
            std::string id = joinedText("M", mode);
            // The rule is the tail of a comparison: with 开 in C, the rule =="开" is evaluated as
            // "开"=="开". Each field has a group name of its own, so a notice shows which mode sent
            // it.
            auto field = form.add(id, { { "PassiveAppearanceMode", std::to_string(mode) }, { "PassiveAppearanceController", "C" },
                                          { "PassiveAppearanceRule", rule }, { "GroupName", "组" + std::to_string(mode) } });
            field->setMyR(readRight);
            field->setMyU(updateRight);
            dependants[mode] = field;
        }
        RuleTestForm::link(form.appearanceHash, "C", { "M1", "M2", "M3", "M4" });
        form.wire();
    }

    void checkAll()
    {
        for (auto& [mode, field] : dependants)
            field->checkAppearance();
    }

    RuleTestForm form;
    std::shared_ptr<QXFormFieldCellModel> controller;
    std::map<int, std::shared_ptr<QXFormFieldCellModel>> dependants;
    std::vector<Value> groupNotices;
    // Registered while the fixture is constructed, so notices posted as early as build() are
    // caught. The callback writes through this into groupNotices, which is declared above and
    // therefore already exists.
    uint64_t token { qx::NotificationCenter::defaultCenter().addObserver("HideFieldGroup",
        [this](const qx::Notification& notification) { groupNotices.push_back(notification.value); }) };

    void TearDown() override
    {
        // The callback holds a pointer to this fixture: if it stayed registered, a notice from a
        // later test would write into a destroyed object.
        qx::NotificationCenter::defaultCenter().removeObserver(token);
        RuleTest::TearDown();
    }
};

TEST_F(QXAppearanceRuleTest, InitialAppearanceByModeWithAnEmptyController)
{
    build(false, "==\"开\"");
    checkAll();
    EXPECT_FALSE(dependants[1]->isEnable());
    EXPECT_TRUE(dependants[2]->isHidde());
    // With no value in C the rule fails in all four modes, yet one notice is posted: mode 3 hides
    // a group, while mode 1 locks its own field and modes 2 and 4 hide theirs.
    ASSERT_EQ(groupNotices.size(), 1u);
    EXPECT_EQ(groupNotices[0], Value::dictionary({ { "groupName", "组3" }, { "isHidde", true } }));
    EXPECT_TRUE(dependants[4]->isHidde());
}

TEST_F(QXAppearanceRuleTest, ModeThatIsNoWholeNumberLeavesTheAppearanceAlone)
{
    struct Case {
        Value mode;
        // The field starts hidden, so true means the check left it alone and false that it showed
        // the field. The text "0" and the number 0 both count as mode 0; "0x" must not pass for 0
        // because of its leading digit.
        bool hidden;
    } cases[] = { { Value("hide"), true }, { Value("0x"), true }, { Value(""), true }, { Value("0"), false }, { Value(int64_t(0)), false } };
    for (auto& c : cases) {
        SCOPED_TRACE(c.mode.description());
        auto field = form.add(joinedText("F", c.mode.description()), { { "PassiveAppearanceMode", c.mode } });
        field->setIsHidde(true);
        field->checkAppearance();
        EXPECT_EQ(field->isHidde(), c.hidden);
    }
}

TEST_F(QXAppearanceRuleTest, MessagesOpenWithinRightsAndCloseAgain)
{
    build(false, "==\"开\"", /* readRight */ false, /* updateRight */ true);
    controller->setValue("开");
    // The change reaches the dependants through messages, so their state is read after these have
    // run.
    settle();
    EXPECT_TRUE(dependants[1]->isEnable());
    EXPECT_TRUE(dependants[2]->isHidde()) << "the read right limits what the rule opens";
    ASSERT_FALSE(groupNotices.empty());
    EXPECT_EQ(groupNotices.back().get("isHidde"), Value(false)) << "the group follows the rule whatever the field's rights";
    // A field's own flag and its group's state are separate: the notice opens 组3, while M3, which
    // lacks the read right, stays hidden itself.
    EXPECT_TRUE(dependants[3]->isHidde());
    controller->setValue("关");
    settle();
    EXPECT_FALSE(dependants[1]->isEnable());
    EXPECT_EQ(groupNotices.back().get("isHidde"), Value(true));
}

TEST_F(QXAppearanceRuleTest, ValuesAreInsertedQuotedAndEncodedOrAsNumbers)
{
    struct Case {
        bool numeric;
        const char* rule;
        const char* value;
        // Whether the rule holds for the value. A rule without ? follows the value, so 12 gives
        // 12>10; with ? the value takes its place, so 4 gives 4*2==8. Text goes in quoted, with :
        // as @col@, ; as @sem@ and a quote escaped, which is why the first rule spells its text
        // that way.
        bool holds;
    } cases[] = {
        { false, "==\"a@col@b@sem@c\\\"d\"", "a:b;c\"d", true },
        { false, "?==\"x\"", "x", true },
        { true, ">10", "12", true },
        { true, "?*2==8", "4", true },
        { true, ">10", "3", false },
    };
    for (auto& testCase : cases) {
        RuleTestForm local;
        auto c = local.add("C", { { "DataType", testCase.numeric ? 1 : 0 } });
        auto shown = local.add("S", { { "PassiveAppearanceMode", "2" }, { "PassiveAppearanceController", "C" }, { "PassiveAppearanceRule", testCase.rule } });
        local.wire();
        c->setValue(testCase.value);
        EXPECT_EQ(shown->ruleEngine().appearance().passiveAppearance(), testCase.holds) << testCase.rule;
    }
}

TEST_F(QXAppearanceRuleTest, ComputedKindsAreLockedAfterTheInitialAppearance)
{
    auto c = form.add("C");
    for (int code : { 2, 3, 13, 14 }) {
        auto field = form.add(joinedText("K", code), { { "PassiveValueType", code }, { "PassiveAppearanceMode", "1" },
                                                          { "PassiveAppearanceController", "C" }, { "PassiveAppearanceRule", "==\"x\"" } });
        // Each pass adds a field to the same form, so the form is wired again before the new field
        // is checked.
        form.wire();
        c->setValue("x");
        field->checkAppearance();
        // The rule holds, as C is "x", and mode 1 would open the field; for these value types the
        // lock wins, and the update right is withdrawn too.
        EXPECT_FALSE(field->isEnable()) << code;
        EXPECT_FALSE(field->myU()) << code;
    }
}

// Defaults and the title.

TEST(QXAutomaticValues, DateItemsByCode)
{
    auto at = [](int year, int month, int day, int hour, int minute) {
        return qx::Date::fromComponents(year, month, day, hour, minute).timeIntervalSince1970();
    };
    struct Case {
        QXPassiveValueType code;
        double time;
        // The text expected for that moment. The cases cross borders: the day before 1 March 2026
        // is 28 February, the month before January is 12, and the hour before 0:30 is 23. Single
        // numbers carry no leading zero, and a code that is no date item gives an empty text.
        const char* text;
    } cases[] = {
        { QXPassiveValueType::Today, at(2026, 3, 5, 8, 0), "2026-03-05" },
        { QXPassiveValueType::ThisYear, at(2026, 3, 5, 8, 0), "2026" },
        { QXPassiveValueType::ThisMonthNumber, at(2026, 3, 5, 8, 0), "3" },
        { QXPassiveValueType::ThisMonth, at(2026, 3, 5, 8, 0), "2026-03" },
        { QXPassiveValueType::Yesterday, at(2026, 3, 1, 12, 0), "2026-02-28" },
        { QXPassiveValueType::LastYear, at(2026, 3, 5, 8, 0), "2025" },
        { QXPassiveValueType::LastMonthNumber, at(2026, 1, 5, 8, 0), "12" },
        { QXPassiveValueType::ThisHour, at(2026, 1, 5, 0, 30), "0" },
        { QXPassiveValueType::PreviousHour, at(2026, 1, 5, 0, 30), "23" },
        { QXPassiveValueType::PreviousHour, at(2026, 1, 5, 9, 30), "8" },
        { QXPassiveValueType::UserName, at(2026, 1, 5, 9, 30), "" },
    };
    for (auto& testCase : cases)
        EXPECT_EQ(QXFieldAutoValues::dateItemText(testCase.code, testCase.time), testCase.text) << static_cast<int>(testCase.code);
}

class QXDefaultValueTest : public RuleTest {
protected:
    RuleTestForm form;
};

TEST_F(QXDefaultValueTest, TitleJoinsItsFieldsOnceSetUp)
{
    auto a = form.add("A");
    auto b = form.add("B");
    auto c = form.add("C");
    auto title = form.add("T", { { "FieldName", "Title" }, { "Expression", "A,B,C" } });
    form.wire();
    EXPECT_TRUE(title->expression().isNone());
    a->setValue("甲");
    c->setValue("丙");
    // B has no value and leaves no gap: the result is 甲_丙, without a second underscore. The title
    // is up to date as soon as setValue returns.
    EXPECT_EQ(title->value(), Value("甲_丙"));
    // An expression set later is taken over and cleared in the same way by the check itself,
    // without another wire().
    title->setExpression("A");
    title->ruleEngine().autoValues().checkAutoFillTitel();
    EXPECT_TRUE(title->expression().isNone());
}

TEST_F(QXDefaultValueTest, DefaultsAreSentLikeEditsExceptOnLabels)
{
    auto a = form.add("A", { { "DefaultValue", "5" }, { "DataType", 1 } });
    auto label = form.add("L", { { "ControlTypes", 6 }, { "DefaultValue", "不用" } });
    auto twice = form.add("D", { { "DataType", 1 }, { "PassiveValueType", 2 }, { "Formulation", "[A]*2" } });
    RuleTestForm::link(form.autoFillHash, "A", { "D" });
    form.wire();
    for (auto* field : { &a, &label, &twice })
        (*field)->autoFillDefaultValue();
    settle();
    EXPECT_EQ(a->value(), Value("5"));
    EXPECT_TRUE(label->value().isNoneOrNull());
    // Nobody edits A here: its default 5 is passed on as an edit would be, so D computes 5*2.
    EXPECT_EQ(twice->value(), Value("10"));
}

TEST_F(QXDefaultValueTest, AutomaticValueWithoutAControllerValueEndsTheReceivingState)
{
    auto a = form.add("A");
    auto summary = form.add("S", { { "PassiveValueType", 14 }, { "PassiveValueController", "A" }, { "PassiveValueRule", "r" } });
    RuleTestForm::link(form.autoFillHash, "A", { "S" });
    form.wire();
    summary->setValue("kept");
    a->setValue("");
    settle();
    // An empty controller value yields nothing to fill in. The field keeps its old value, but it
    // must also stop being a receiver and drop the message, or it would go on waiting for a
    // result.
    EXPECT_EQ(summary->value(), Value("kept"));
    EXPECT_FALSE(summary->isReceiver());
    EXPECT_FALSE(summary->ruleEngine().passiveMessageModel());
}
