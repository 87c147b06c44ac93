/*
 * Checks how a field's rules are bound from the form's tables and formula texts, how formulas are
 * computed, and how columns of sub-form values are summed up. Binding tests look at the rewritten
 * formula and the observer names after wire(). Computing tests set controller values, let the
 * queued work finish with settle(), and read the computed field; a failed computation must leave
 * its value alone. The summary tests need no form: they call QXSummaryModel directly and compare
 * texts, since rounding and number format are part of what is promised.
 */
#include "RuleTestForm.h"
#include "form/model/QXFieldRuleSupport.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXSummaryModel.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"

#include <cfloat>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using qx::Value;

// Bindings from the template's rule tables and formulas.

class QXFieldRuleBindingTest : public RuleTest {
protected:
    RuleTestForm form;
};

TEST_F(QXFieldRuleBindingTest, LocalFormulaIsRewrittenWithIdsAndObservesItsFields)
{
    form.add("a-1", { { "DataType", 1 } });
    form.add("b-1", { { "DataType", 1 } });
    form.controlNameHash.set("单价", "a-1");
    form.controlNameHash.set("数量", "b-1");
    auto total = form.add("t", { { "DataType", 1 }, { "PassiveValueType", 2 }, { "Formulation", "[单价] * [数量] + [未知]" } });
    form.wire();
    auto& r = total->ruleEngine().rules();
    // The unknown name stays as written, so the formula fails rather than computing a wrong value.
    EXPECT_EQ(r.formulationWithFieldId, Value("a-1*b-1+[未知]"));
    // An observer's name is the message kind, the controller's id and the field's own id run
    // together: PassiveAutoFill, a-1 and t.
    EXPECT_EQ(r.observers.count("PassiveAutoFilla-1t"), 1u);
    EXPECT_EQ(r.observers.count("PassiveAutoFillb-1t"), 1u);
    // The unknown name resolves to no id and so adds no observer.
    EXPECT_EQ(r.observers.size(), 2u);
    EXPECT_FALSE(total->isEnable());
}

TEST_F(QXFieldRuleBindingTest, FilteredAggregateKeepsItsConditionWithIds)
{
    form.controlNameHash.set("明细.金额", "col-amount");
    form.controlNameHash.set("明细.类别", "col-kind");
    // The part between the # signs filters the rows to be summed. In it /' stands for a quotation
    // mark, and the underscore in A_1 is dropped, so the stored condition reads col-kind=="A1".
    auto total = form.add("t", { { "PassiveValueType", 2 }, { "Formulation", "{明细.金额#[明细.类别] == /'A_1/'#} + {明细.金额}" } });
    form.wire();
    auto& r = total->ruleEngine().rules();
    EXPECT_EQ(r.formulationConditionDic.get("col-amount"),
        Value::dictionary({ { "conditionControllers", Value::array({ "col-kind" }) }, { "condition", "col-kind==\"A1\"" } }));
    // Both aggregates shrink to the same column id. The condition is not in this text but in the
    // dictionary above, under that id.
    EXPECT_EQ(r.formulationWithFieldId, Value("col-amount+col-amount"));
    EXPECT_EQ(r.observers.count("PassiveAutoFillSummarycol-amountt"), 1u);
}

TEST_F(QXFieldRuleBindingTest, ServerFormulaKeepsOnlyItsControllers)
{
    form.add("a");
    form.controlNameHash.set("客户", "a");
    auto server = form.add("s", { { "PassiveValueType", 13 }, { "Formulation", "select x from y where c = [当前录入单据.客户]" } });
    form.wire();
    auto& r = server->ruleEngine().rules();
    // The name is looked up without its 当前录入单据 prefix, so 客户 finds a. The query text itself is not
    // rewritten for local computing, hence the two empty results below.
    EXPECT_EQ(r.complexFormulationControllers, Value::array({ "a" }));
    EXPECT_TRUE(r.formulationWithFieldId.isNone());
    EXPECT_TRUE(r.formulationWithFieldGroupNameAndCaption.isNone());
    EXPECT_EQ(r.observers.count("PassiveAutoFillas"), 1u);
}

TEST_F(QXFieldRuleBindingTest, DependentOptionListBuiltBeforeItsControllerRegistersOnce)
{
    // The form and the model work on one shared dictionary. It has to exist before it is handed
    // over, so that the entry the model writes can be read here and later by the controller.
    form.dataSourceHash = Value::dictionary();
    auto early = QXFormFieldCellModel::create(
        RuleTestForm::definition("d", { { "DataSourceType", 71 }, { "PassiveDataSourceController", "c" } }), 0, true);
    early->setDataSourceHash(form.dataSourceHash);
    // The field is given the form's table again and again, as can happen while a form is built;
    // its entry under c must not be added a second and third time.
    for (int i = 0; i < 3; ++i)
        early->setFormDicWithFieldId(form.map);
    EXPECT_EQ(form.dataSourceHash.get("c"), Value::array({ Value::dictionary({ { "Id", "d" } }) }));
    auto controller = form.add("c");
    controller->setDataSourceHash(form.dataSourceHash);
    // The controller learns its role from the entry left by the earlier field, so the order in
    // which the two are built does not matter.
    EXPECT_EQ(controller->ruleEngine().rulesIfAny()->isPassiveDataSourceControllerField, true);
}

TEST_F(QXFieldRuleBindingTest, ControllerThatFillsAFieldDoesNotAlsoResetIt)
{
    RuleTestForm::link(form.dataSourceHash, "c", { "x", "y" });
    RuleTestForm::link(form.autoFillHash, "c", { "y" });
    auto controller = form.add("c");
    form.wire();
    std::vector<std::string> posted;
    auto token = qx::NotificationCenter::defaultCenter().addObserver("", [&](const qx::Notification& notification) {
        // Keeps rule messages alone, by their prefix, because the list is compared exactly and
        // other notices of the change would spoil it.
        if (notification.name.rfind("Passive", 0) == 0)
            posted.push_back(notification.name);
    });
    controller->setValue("1");
    // Removed before the check, while the captured list still exists. The messages are posted
    // within setValue, so nothing has to settle first.
    qx::NotificationCenter::defaultCenter().removeObserver(token);
    // y depends on c twice. It gets the fill message but no option-list message, since resetting
    // it would work against the value being filled in; x, which is not filled, is reset.
    EXPECT_EQ(posted, (std::vector<std::string> { "PassiveDataSourcecx", "PassiveAutoFillcy" }));
}

TEST_F(QXFieldRuleBindingTest, RuleHintsFillAnEmptyPlaceholder)
{
    struct Case {
        std::initializer_list<Value::Entry> entries;
        // The hint expected, none where the placeholder stays empty. The field's own text wins,
        // then the title's hint, then that of the value type. A value type without a hint
        // suppresses the one for required fields, and so does a value type present as null: that
        // is not the same as an absent one.
        Value hint;
    } cases[] = {
        { { { "FieldName", "Title" }, { "PassiveValueType", 1 } }, "自动生成用于单据标识及搜索的标题，也可以手动输入" },
        { { { "PassiveValueType", 1 } }, "此项受其他项影响，将自动填写，也可以手动填写修改" },
        { { { "PassiveValueType", 13 } }, "此项受其他项影响，将自动填写" },
        { { { "PassiveValueType", 3 } }, "提交时自动生成编码" },
        { { { "PassiveValueType", 14 }, { "Nullable", false } }, Value() },
        { { { "Nullable", false } }, "此项必填" },
        { { { "PassiveValueType", Value::null() }, { "Nullable", false } }, Value() },
        { { { "PassiveValueType", 1 }, { "EmptyText", "自己的" } }, "自己的" },
    };
    for (auto& testCase : cases) {
        auto field = QXFormFieldCellModel::create(RuleTestForm::definition("h", testCase.entries), 0, true);
        EXPECT_EQ(field->emptyText(), testCase.hint) << testCase.hint.description();
    }
}

// Formulas with values in place.

TEST_F(QXFieldRuleBindingTest, FormulaValuesChainsAndCache)
{
    auto a = form.add("A", { { "DataType", 1 }, { "TailDigits", 1 } });
    auto b = form.add("B", { { "DataType", 1 } });
    auto text = form.add("T");
    auto percent = form.add("P", { { "DataType", 1 }, { "NumType", 3 } });
    auto product = form.add("AB", { { "DataType", 1 }, { "TailDigits", 2 }, { "PassiveValueType", 2 }, { "Formulation", "[A]*[B]" } });
    // Conditions are tried from left to right, each with its value after the colon; 否则 gives the
    // value when none holds. The next field has the same chain without that last part.
    auto chain = form.add("C", { { "DataType", 1 }, { "PassiveValueType", 2 }, { "Formulation", "[A]>10:[A]*2;[A]>5:[A];否则:0" } });
    auto bare = form.add("D", { { "DataType", 1 }, { "PassiveValueType", 2 }, { "Formulation", "[A]>10:[A]*2;[A]>5:[A]" } });
    auto echo = form.add("E", { { "PassiveValueType", 2 }, { "Formulation", "[T]" } });
    auto share = form.add("F", { { "DataType", 1 }, { "PassiveValueType", 2 }, { "Formulation", "[P]+[B]" } });
    form.wire();
    a->setValue("2.5");
    b->setValue("4");
    // This step puts values in place of the ids and computes nothing; countFormulation takes the
    // resulting text.
    EXPECT_EQ(product->ruleEngine().formulas().getRealFormulationForField(product), "2.5*4");
    EXPECT_EQ(product->ruleEngine().formulas().countFormulation("2.5*4").doubleValue(), 10);

    struct Case {
        const char* a;
        double chained;
        double bare;
    } cases[] = { { "15", 30, 30 }, { "7", 7, 7 }, { "1", 0, 0 } };
    // Number fields hold their values with their fraction digits.
    for (auto& testCase : cases) {
        a->setValue(testCase.a);
        EXPECT_EQ(chain->ruleEngine().formulas().countFormulation(chain->ruleEngine().formulas().getRealFormulationForField(chain)).doubleValue(), testCase.chained) << testCase.a;
        EXPECT_EQ(bare->ruleEngine().formulas().countFormulation(bare->ruleEngine().formulas().getRealFormulationForField(bare)).doubleValue(), testCase.bare) << testCase.a;
    }

    text->setValue("a:b\"c");
    // Encoding keeps the value's colon from being taken for the one that separates a condition
    // from its value. The quotation mark is escaped for the same reason: it would end the text
    // early.
    EXPECT_EQ(echo->ruleEngine().formulas().getRealFormulationForField(echo), "\"a@col@b\\\"c\"");
    percent->setValue("50");
    b->setValue(Value());
    // A percent field enters a formula as its fraction, 50 as 0.500000, and an empty number field
    // as 0, so the formula stays complete.
    EXPECT_EQ(share->ruleEngine().formulas().getRealFormulationForField(share), "0.500000+0");

    // A text computed once is answered from the cache, even when the engine would now fail on it.
    auto& cache = chain->ruleEngine().rules().reuseFormulationResult;
    // Wrong on purpose: a fresh computation would give 2, so 42 can come from nowhere but the
    // cache.
    cache["1+1"] = Value(42);
    EXPECT_EQ(chain->ruleEngine().formulas().countFormulation("1+1"), Value(42));
}

TEST_F(QXFieldRuleBindingTest, FormulaWorkWritesBackDecodedAndPercentResults)
{
    auto a = form.add("A");
    auto echo = form.add("E", { { "PassiveValueType", 2 }, { "Formulation", "[A]" } });
    auto share = form.add("S", { { "DataType", 1 }, { "NumType", 3 }, { "TailDigits", 6 }, { "PassiveValueType", 2 }, { "Formulation", "1/4" } });
    auto broken = form.add("X", { { "PassiveValueType", 2 }, { "Formulation", "[A]+(" } });
    RuleTestForm::link(form.autoFillHash, "A", { "E", "X" });
    form.wire();
    // The formula 1/4 names no field, so no controller is bound to it. Controller and formula are
    // put in by hand so that the computation can be started directly below.
    share->ruleEngine().rules().formulationAutoFillFromValueControllersArray = Value::array({ "A" });
    share->ruleEngine().rules().formulationWithFieldId = Value("1/4");
    broken->setValue("kept");
    a->setValue("x:y");
    settle();
    EXPECT_EQ(echo->value(), Value("x:y"));
    // The unfinished formula fails on the same message that fills E, and the failure of one
    // dependant does not disturb the other.
    EXPECT_EQ(broken->value(), Value("kept"));
    share->ruleEngine().formulas().getAutoFillFormulationResultWithMessage(nullptr);
    settle();
    // The result 0.25 is written back as a percentage with the field's six fraction digits.
    EXPECT_EQ(share->value(), Value("25.000000"));
}

// A computation without a finite result (a division by zero, an overflow, a root of a negative
// number, a number beyond the doubles' range) fails, and the computed field keeps the value it had.
TEST_F(QXFieldRuleBindingTest, AFailedComputationLeavesTheFieldsValue)
{
    struct Case {
        std::string formula;
        const char* a;
        const char* b;
        const char* computed;
        const char* changedField;
        // The value that makes the second computation fail: 6/0 and 7%0, 10^400 past the largest
        // double (about 1.8e308), the root of -8, a condition that 6>3 turns to a number of 401
        // digits, and such a number in A itself.
        std::string failingValue;
    } cases[] = {
        { "[A]/[B]", "6", "3", "2", "B", "0" },
        { "[A]%[B]", "7", "3", "1", "B", "0" },
        { "[A]^[B]", "10", "2", "100", "B", "400" },
        { "[A]^[B]", "4", "0.5", "2", "A", "-8" },
        // A condition's value of a number too long for a double gave the field "inf".
        { "[A]>[B]:1" + std::string(400, '0') + ";否则:[A]", "2", "3", "2", "A", "6" },
        { "[A]*[B]", "6", "3", "18", "A", "1" + std::string(400, '0') },
    };
    for (const Case& c : cases) {
        // A new form for each case, so that ids and table entries of the case before cannot take
        // part.
        RuleTestForm caseForm;
        // A text field hands the formula its value as written, however long a number it holds.
        auto a = caseForm.add("A");
        // One fraction digit lets the exponent 0.5 reach the formula unrounded.
        auto b = caseForm.add("B", { { "DataType", 1 }, { "TailDigits", 1 } });
        auto result = caseForm.add("R", { { "PassiveValueType", 2 }, { "Formulation", Value(c.formula) } });
        RuleTestForm::link(caseForm.autoFillHash, "A", { "R" });
        RuleTestForm::link(caseForm.autoFillHash, "B", { "R" });
        caseForm.wire();
        a->setValue(c.a);
        b->setValue(c.b);
        settle();
        // The first computation has to succeed: a field that had never been filled would prove
        // nothing about keeping a value.
        ASSERT_EQ(result->value(), Value(c.computed)) << c.formula.substr(0, 30);
        (std::string(c.changedField) == "A" ? a : b)->setValue(Value(c.failingValue));
        settle();
        EXPECT_EQ(result->value(), Value(c.computed)) << c.formula.substr(0, 30) << " with " << c.changedField << " = " << c.failingValue.substr(0, 20);
    }
}

// Numbers at the edge of the range in a computed field: a long number is a number inside an
// expression too, and an amount in words that cannot be said, or a call the evaluator cannot read,
// fails and leaves the field as it was, with the reason in the log.
TEST_F(QXFieldRuleBindingTest, NumbersPastTheRangeComputeOrFailWithTheirReason)
{
    // The field is computed with A = 1 first (firstResult, none when that fails too), then A is set
    // to value: the field then holds computed, or keeps what it had and the log gives the reason.
    struct Case {
        const char* formula;
        // What A = 1 gives. A whole result is written without fraction digits, a broken one with
        // six: 1/4 gives 0.250000.
        const char* firstResult;
        const char* value;
        const char* computed;
        // The log line's text after its fixed start. It quotes the argument as it stands in the
        // formula with the values put in, so 2^57 appears uncomputed and a text field's value in
        // quotation marks. 9007199254740993 is 2^53+1, which no double can hold: said directly it
        // would keep its digits, but after *1 they are lost and the amount is refused.
        const char* reason;
        // A is a text field, which hands the formula its value as written, instead of a number
        // field, which stores its value with its own fraction digits.
        bool textField { false };
    } cases[] = {
        { "[A]*2", "2", "10000000000000000", "20000000000000000", nullptr },
        { "[A]+1", "2", "9999999999999999", "10000000000000000", nullptr },
        { "[A]/4", "0.250000", "100000000000000000000", "25000000000000000000", nullptr },
        { "GetLocalMoney([A])", "壹元整", "100000000000000000", nullptr, "函数[GetLocalMoney(金额)]输入的参数100000000000000000超出数值范围" },
        { "GetLocalMoney([A]^57)", "壹元整", "2", nullptr, "函数[GetLocalMoney(金额)]输入的参数2^57超出数值范围" },
        { "GetLocalMoney(([A]))", nullptr, "2", nullptr, "函数[GetLocalMoney(金额)]输入的参数(2)不合法" },
        // Numbers in plain digits with no digit they do not hold, amounts said from the digits
        // the field holds, and a computed amount whose digits were lost refused.
        { "[A]", "1", "10000000000000000", "10000000000000000", nullptr },
        { "[A]*1", "1", "123456789012345.64", "123456789012345.640000", nullptr, true },
        { "GetLocalMoney([A])", "壹元整", "123456789012345.64", "壹佰贰拾叁万肆仟伍佰陆拾柒亿捌仟玖佰零壹万贰仟叁佰肆拾伍元陆角肆分", nullptr, true },
        { "GetLocalMoney([A])", "壹元整", "99999999999999990", "玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾元整", nullptr, true },
        { "GetLocalMoney([A]*1)", "壹元整", "9007199254740993", nullptr, "函数[GetLocalMoney(金额)]输入的参数\"9007199254740993\"*1超出数值范围", true },
    };
    struct LogCapture {
        LogCapture()
        {
            // Lines below this level would otherwise be collected too, and the checks count lines
            // exactly.
            qx::Log::setLevel(qx::Log::Level::Error);
            qx::Log::setSink([this](qx::Log::Level, std::string_view line) {
                // Formula work may log from another thread while the test takes the lines, so both
                // sides use the lock.
                std::lock_guard guard(lock);
                lines.emplace_back(line);
            });
        }
        ~LogCapture()
        {
            // The sink points into this object and has to go before the members do. The level is
            // put back for the tests that follow.
            qx::Log::setSink(nullptr);
            qx::Log::setLevel(level);
        }
        std::vector<std::string> taken()
        {
            std::lock_guard guard(lock);
            // Hands the lines over and leaves the list empty, so each call returns what was logged
            // since the one before.
            return std::exchange(lines, {});
        }
        // Initialised before the constructor's body runs, and so holds the level in force before
        // it was set to Error.
        qx::Log::Level level { qx::Log::level() };
        std::mutex lock;
        std::vector<std::string> lines;
    } log;
    for (const Case& c : cases) {
        RuleTestForm caseForm;
        auto a = c.textField ? caseForm.add("A") : caseForm.add("A", { { "DataType", 1 } });
        auto result = caseForm.add("R", { { "PassiveValueType", 2 }, { "Formulation", c.formula } });
        RuleTestForm::link(caseForm.autoFillHash, "A", { "R" });
        caseForm.wire();
        a->setValue("1");
        settle();
        Value before = result->value();
        ASSERT_EQ(before, c.firstResult ? Value(c.firstResult) : Value()) << c.formula;
        // Drops what the first computation logged. With ([A]) as the argument it fails for A = 1
        // already, and that line would be counted with the second failure.
        log.taken();
        a->setValue(c.value);
        settle();
        std::vector<std::string> logged = log.taken();
        if (c.computed) {
            EXPECT_EQ(result->value(), Value(c.computed)) << c.formula << " with " << c.value;
            // A result that is right but comes with an error in the log is a failure too.
            EXPECT_TRUE(logged.empty()) << c.formula << ": " << (logged.empty() ? "" : logged.front());
            continue;
        }
        EXPECT_EQ(result->value(), before) << c.formula << " with " << c.value;
        // One failure is reported once, neither swallowed nor repeated.
        ASSERT_EQ(logged.size(), 1u) << c.formula;
        EXPECT_EQ(logged.front(), std::string("a formula: caught ") + c.reason) << c.formula;
    }
}

// Summaries of sub-form columns.

TEST(QXSummaryModel, CountsByKind)
{
    auto n = [](const char* text) { return Value(text); };
    struct Case {
        std::vector<Value> values;
        // The results by kind. In the second case the empty value counts as a row, so the average
        // is 6/3 = 2, and it makes vand 0, but min passes over it and stays 2. The negative case
        // shows that max does not start from 0. An empty column averages 0 rather than dividing by
        // zero, and its vand is 1.
        std::string sum, count, average, max, min, vand, vor, join;
    } cases[] = {
        { {}, "0", "0", "0", "0", "0", "1", "0", "\"\"" },
        { { n("2"), Value(), n("4") }, "6", "3", "2", "4", "2", "0", "1", "\"24\"" },
        { { n("-5"), n("-3") }, "-8", "2", "-4", "-3", "-5", "1", "1", "\"-5-3\"" },
        { { n("12345678.91"), n("0") }, "12345678.91", "2", "6172839.455", "12345678.91", "0", "0", "1", "\"12345678.910\"" },
        { { n("yes"), n("0"), n("no") }, "0", "3", "0", "0", "0", "0", "1", "\"yes0no\"" },
    };
    for (auto& c : cases) {
        auto text = [&](const char* kind) { return QXSummaryModel::countValues(kind, c.values).description(); };
        EXPECT_EQ(text("sum"), c.sum);
        EXPECT_EQ(text("count"), c.count);
        EXPECT_EQ(text("average"), c.average);
        EXPECT_EQ(text("max"), c.max);
        EXPECT_EQ(text("min"), c.min);
        EXPECT_EQ(text("vand"), c.vand);
        EXPECT_EQ(text("vor"), c.vor);
        EXPECT_EQ(text("stringjoin"), c.join);
    }
    // A kind that is not known gives none, not 0, so it cannot be mistaken for a result.
    EXPECT_TRUE(QXSummaryModel::countValues("median", {}).isNone());
}

TEST(QXSummaryModel, AColumnIsCountedAgainWhenAValueOrTheKindChanges)
{
    QXSummaryModel summary;
    summary.setCountType("sum");
    std::vector<Value> values { Value("2"), Value("3") };
    EXPECT_EQ(summary.countColumn(values).description(), "5");
    // The repeated call with unchanged values must give the same answer, whether it is counted
    // again or remembered.
    EXPECT_EQ(summary.countColumn(values).description(), "5");
    values[1] = Value("4");
    EXPECT_EQ(summary.countColumn(values).description(), "6");
    values.push_back(Value());
    summary.setCountType("average");
    // Values and kind change together here: 2, 4 and an empty row give 6/3 = 2.
    EXPECT_EQ(summary.countColumn(values).description(), "2");
    // Equal numbers of another kind are other values: 1 and "1" read alike, true does not.
    summary.setCountType("stringjoin");
    EXPECT_EQ(summary.countColumn({ Value("1") }).description(), "\"1\"");
    EXPECT_EQ(summary.countColumn({ Value(true) }).description(), "\"1\"");
    EXPECT_EQ(summary.countColumn({ Value(1.5) }).description(), "\"1.5\"");
    // A list changed in place is the same container with other contents: it is counted again.
    Value list = Value::array({ Value("a") });
    EXPECT_EQ(summary.countColumn({ list }).description(), summary.countColumn({ list }).description());
    list.append(Value("b"));
    // The static function knows nothing of earlier calls on summary, so it supplies the fresh
    // answer to compare with.
    EXPECT_EQ(summary.countColumn({ list }), QXSummaryModel::countValues("stringjoin", { list }));
}

TEST(QXFieldRuleSupport, FixedTextWritesWhatPrintfWrites)
{
    // Chosen for rounding and size: 2.5 and 3.5 are exact ties and go to the even digit (2 and 4),
    // 1.005 is stored slightly below its written value, -0.0 keeps its sign, and the whole numbers
    // lie around 1e15 and 2^53, where doubles stop holding each integer.
    const double numbers[] = { 0, -0.0, 1.005, 2.5, 3.5, -2.5, 0.125, 12345678.91, 1e21, -1e-7, 123456789012345678.0, 0.1 + 0.2, 1e300, 161, -7,
        999999999999999, -999999999999999, 1e15, 9007199254740993.0, -1e15 };
    for (double number : numbers) {
        for (int digits : { 0, 1, 2, 6, 15 }) {
            // The longest text is 1e300 with 15 digits: 301 digits, the point and 15 more, which
            // fits with room for a sign and the closing null.
            char expected[400];
            std::snprintf(expected, sizeof expected, "%.*f", digits, number);
            EXPECT_EQ(QXFieldRuleSupport::fixedText(number, digits), expected) << number << " " << digits;
        }
    }
}

TEST(QXSummaryModel, FormatsNumbersAndSuffixesTheCaptionOnce)
{
    QXSummaryModel summary;
    summary.setDataType(1);
    summary.setTailDigits(2);
    summary.setCountResult(Value(1.005), false, nullptr, false);
    // Not 1.01: the double nearest to 1.005 is a little smaller, so two digits round down.
    EXPECT_EQ(summary.countResult(), Value("1.00"));
    summary.setCountResult(Value(12345678.91), false, nullptr, false);
    EXPECT_EQ(summary.countResult(), Value("12345678.91"));
    summary.setTailDigits(Value());
    summary.setCountResult(Value(2.5), false, nullptr, false);
    // Without a number of digits a number column shows none, and the tie 2.5 goes to the even 2.
    EXPECT_EQ(summary.countResult(), Value("2"));

    // Columns that are not number columns show the decimal a user expects, not the binary noise of
    // the sum; large and exact values keep their digits.
    QXSummaryModel plain;
    struct Case {
        Value result;
        const char* shown;
    } cases[] = { { Value(0.1 + 0.2), "0.3" }, { QXSummaryModel::countValues("sum", { Value("0.1"), Value("0.2") }), "0.3" },
        { Value(12345678.91), "12345678.91" }, { Value(-4.0), "-4" }, { Value(int64_t(3)), "3" }, { Value(true), "1" } };
    for (auto& c : cases) {
        plain.setCountResult(c.result, false, nullptr, false);
        EXPECT_EQ(plain.countResult(), Value(c.shown)) << c.result.description();
    }

    QXSummaryModel captionFirst;
    captionFirst.setCaption("金额");
    captionFirst.setCountType("sum");
    QXSummaryModel kindFirst;
    kindFirst.setCountType("sum");
    kindFirst.setCaption("金额");
    // Caption and kind may be set in either order. The suffix must appear once, on a line of its
    // own, not twice or not at all.
    EXPECT_EQ(captionFirst.caption(), Value("金额\n(合计)"));
    EXPECT_EQ(kindFirst.caption(), Value("金额\n(合计)"));
    EXPECT_GE(kindFirst.height(), 40);
}
