/*
 * Runs the field rules of a form against the development server and checks what they leave in
 * fields, lines, summaries and save data. The fixture logs on, installs one product and records
 * group notices; load then opens the form, and set edits a field and waits until the shared rule
 * queue is idle. Edits start rules that may ask the server and start further rules, so nothing may
 * be read before the queue has settled. Expected figures come from the two default lines, with
 * amounts 250.00 and 60.00, or from the stored instance "inst-rules-1".
 */
#include "FormModelTestSupport.h"
#include "RuleTestForm.h"
#include "form/model/QXFieldRules.h"
#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXProductDetailModel.h"
#include "form/model/QXRuleQueue.h"
#include "form/model/QXSubFormCellModel.h"
#include "form/model/QXSummaryModel.h"
#include "net/QXRoleActionModel.h"
#include "platform/base/NotificationCenter.h"
#include "tests/net/ServerTestFixture.h"

#include <cstdio>
#include <optional>

using qx::Value;

// The rules demonstration form of the development server, end to end: defaults, look-ups, formulas,
// summaries, appearance, option lists and products.
class QXFormRulesServerTest : public ServerTest {
protected:
    static constexpr const char* productFormId = "4c081e9f-624d-5936-bfaf-d0d0d14fe9f5";

    // The order matters: the base class comes first, the queue shared between tests is reset
    // before any rule runs, and the session is used after logging on. User names and products must
    // be in place before load, since rules and field roles draw on the session.
    void SetUp() override
    {
        ServerTest::SetUp();
        QXRuleQueue::shared().resetForTesting();
        logOn();
        session->currentUser()->setUserRealName("张伟");
        session->currentUser()->setRankName("经理");
        // The product names its fields by field name, not by the "r-" ids the tests use. This
        // entry is what makes r-pn a product number field in the product test.
        auto product = std::make_shared<QXProductDetailModel>();
        product->initWithDicData(Value::dictionary({ { "ProductFormId", productFormId }, { "ProductNumberFieldId", "产品编号" },
            { "ProductPropertieFieldIds", Value::array({ "规格型号", "计量单位", "单价" }) } }));
        session->setProductsArray({ product });
        // The observer captures this, so it must not outlive the fixture; the token is kept for
        // TearDown to remove it.
        groupToken = qx::NotificationCenter::defaultCenter().addObserver("HideFieldGroup", [this](const qx::Notification& notification) {
            groupNotices.push_back(notification.value);
        });
    }

    void TearDown() override
    {
        // The observer goes first and the processor next, both before the base class tears down
        // what it set up, so no late notice reaches a dying fixture.
        qx::NotificationCenter::defaultCenter().removeObserver(groupToken);
        processor.reset();
        ServerTest::TearDown();
    }

    // Without an instance id a new form is opened. Each call makes a fresh processor, so a second
    // load in one test shows what the server holds and not what the earlier processor remembered.
    void load(Value instanceId = Value())
    {
        processor = QXFormDataProcessor::create();
        processor->setFormTplId("tpl-rules");
        processor->setFormInstanceId(instanceId);
        auto rights = std::make_shared<QXRoleActionModel>();
        rights->setFormU(true);
        processor->setObjRoleActionModel(rights);
        bool done = false;
        bool success = false;
        processor->loadFormDataWithFinishedBlock([&](const QXOutcome& outcome) {
            done = true;
            success = outcome.success();
        });
        // The callback may come later and writes to the locals above, so the helper waits here for
        // it. Being finished with loading does not mean the rules are finished, hence the separate
        // wait at the end.
        ASSERT_TRUE(waitFor([&] { return done; }));
        ASSERT_TRUE(success);
        rulesSettle();
    }

    void rulesSettle() { ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120)) << "the field rules were still at work after 120 s"; }

    // An unknown id is reported with its name, but null is still returned. value, set and summary
    // dereference the result at once, so pass them only ids that the form has.
    std::shared_ptr<QXFormFieldCellModel> field(const char* id)
    {
        auto found = processor->fieldWithId(id);
        EXPECT_TRUE(found) << id;
        return found;
    }

    Value value(const char* id) { return field(id)->value(); }

    void set(const char* id, Value newValue)
    {
        // Takes the same way as a user's edit: the new value triggers the dependent rules, and the
        // wait lets whole chains of them end before the test reads anything.
        field(id)->setValue(newValue);
        rulesSettle();
    }

    Value summary(const char* listId, const char* columnId)
    {
        // A column without a summary model gives none, which keeps apart "no summary" and a
        // summary whose result is zero.
        auto model = field(listId)->summaryForColumn(columnId);
        return model ? model->countResult() : Value();
    }

    std::shared_ptr<QXFormDataProcessor> processor;
    // Payloads in the order of arrival, including any posted during load, so tests look at back()
    // for the latest notice.
    std::vector<Value> groupNotices;
    uint64_t groupToken { 0 };
};

TEST_F(QXFormRulesServerTest, NewFormGetsDefaultsDefaultLinesAndTheirSummaries)
{
    load();
    EXPECT_EQ(value("r-remark"), Value("请注明交货要求"));
    EXPECT_FALSE(value("r-user").isNoneOrNull());
    // Built from the current user's unit and position, joined with a hyphen, so it is compared
    // with the session instead of a fixed text.
    EXPECT_EQ(value("r-ou-position").description(), session->currentUser()->ouName().description() + "-" + session->currentUser()->currentPositionName().description());
    EXPECT_EQ(value("r-today").stringValue().size(), 10u);
    EXPECT_EQ(field("r-items")->subFormLines().size(), 2u);
    // The line amounts 250.00 and 60.00 add up to 310.00. The main form field r-lines-total must
    // reach the same figure through its own formula.
    EXPECT_EQ(summary("r-items", "l-amount"), Value("310.00"));
    EXPECT_EQ(summary("r-items", "l-qty"), Value("150"));
    // For this text column the quotation marks are part of the stored result, not an escape of the
    // test.
    EXPECT_EQ(summary("r-items", "l-name"), Value("\"螺丝螺母\""));
    EXPECT_EQ(value("r-lines-total"), Value("310.00"));
    EXPECT_EQ(value("r-lines-a"), Value("250.00"));
    EXPECT_EQ(value("r-lines-max"), Value("2.50"));
    EXPECT_TRUE(field("r-hidden")->isHidde());
    EXPECT_FALSE(field("r-shown")->isHidde());
    EXPECT_TRUE(field("r-vip-note")->isHidde());
    EXPECT_FALSE(field("r-amount")->isEnable());
}

TEST_F(QXFormRulesServerTest, LookUpsFillFieldsAndLinesFromTheServer)
{
    load();
    set("r-customer", "东方科技");
    EXPECT_EQ(value("r-customer-name"), Value("东方科技股份有限公司"));
    EXPECT_EQ(value("r-credit"), Value("500000"));
    auto references = server.requestsForAction("getDataRefference");
    ASSERT_FALSE(references.empty());
    // Both sides are parsed before comparing, so spacing in the request's JSON does not matter.
    // The condition carries the controller's id with its value.
    EXPECT_EQ(Value::fromJSON(references.back().field("conditionValues")), Value::fromJSON("[{\"Id\":\"r-customer\",\"Value\":\"东方科技\"}]"));
    EXPECT_EQ(field("r-refs")->subFormLines().size(), 2u);
    EXPECT_EQ(summary("r-refs", "x-value"), Value("2000.50"));
    EXPECT_EQ(value("r-title"), Value("东方科技"));

    // An empty controlling value asks nothing for a report summary and keeps the value.
    server.clearRequests();
    set("r-region", "华东");
    EXPECT_EQ(value("r-region-total"), Value("1250000.50"));
    set("r-region", "");
    EXPECT_EQ(value("r-region-total"), Value("1250000.50"));
    // Two edits were made after the requests were cleared, but only the one with a region may have
    // asked the server.
    EXPECT_EQ(server.requestsForAction("getReportColumnSummary").size(), 1u);
    EXPECT_FALSE(field("r-region-total")->isReceiver());
}

TEST_F(QXFormRulesServerTest, FormulasCascadeThroughColumnsAndSummaries)
{
    load();
    set("r-price", "20");
    set("r-qty", "100");
    // 20 × 100 = 2000.00, and the tax is 13 % of that, 260.00. One edit must therefore run two
    // formulas in turn, the tax reading the fresh amount.
    EXPECT_EQ(value("r-amount"), Value("2000.00"));
    EXPECT_EQ(value("r-tax"), Value("260.00"));
    set("r-rate", "10");
    EXPECT_EQ(value("r-net"), Value("1800.00"));
    // The column model computes the column in every line from the main form's rate.
    auto lines = field("r-items")->subFormLines();
    ASSERT_EQ(lines.size(), 2u);
    // A rate of 10 leaves 90 %: 250.00 becomes 225.00 and 60.00 becomes 54.00. The summary of this
    // column is an average, (225.00 + 54.00) / 2 = 139.50.
    EXPECT_EQ(lines[0]->dataDic().get("Net"), Value("225.00"));
    EXPECT_EQ(lines[1]->dataDic().get("Net"), Value("54.00"));
    EXPECT_EQ(summary("r-items", "l-net"), Value("139.50"));

    // An edit in one line recomputes that line, its summaries and the main-form formulas reading them.
    auto price = processor->fieldWithId(lines[1]->Id().stringValue() + "l-price");
    ASSERT_TRUE(price);
    price->setValue("3");
    rulesSettle();
    // Price 3 at a quantity of 50 gives 150.00, so the total is 250.00 + 150.00 = 400.00. The
    // highest price moves from 2.50 to 3.00.
    EXPECT_EQ(lines[1]->dataDic().get("Amount"), Value("150.00"));
    EXPECT_EQ(value("r-lines-total"), Value("400.00"));
    EXPECT_EQ(value("r-lines-a"), Value("250.00"));
    EXPECT_EQ(value("r-lines-max"), Value("3.00"));
}

// A column result is written into each line's record for its own cell only: an edit that the line's
// screen has not kept stays out of the record, so discarding the screen still gives the kept value.
TEST_F(QXFormRulesServerTest, ColumnResultsStoreOnlyTheComputedCellOfEachLine)
{
    load();
    set("r-rate", "10");
    auto lines = field("r-items")->subFormLines();
    ASSERT_EQ(lines.size(), 2u);
    // Read before the edit, as the value that both the record and, later, the cell must still
    // have.
    Value keptName = lines[0]->dataDic().get("ItemName");
    auto name = processor->fieldWithId(lines[0]->Id().stringValue() + "l-name");
    ASSERT_TRUE(name);
    name->setValue("未保存的品名");
    rulesSettle();

    set("r-rate", "20");
    // With a rate of 20 the lines keep 80 %: 200.00 and 48.00, on average 124.00. Writing all
    // cells of the line back along with Net would also store the unsaved name, which the next
    // check rules out.
    EXPECT_EQ(lines[0]->dataDic().get("Net"), Value("200.00"));
    EXPECT_EQ(lines[1]->dataDic().get("Net"), Value("48.00"));
    EXPECT_EQ(lines[0]->dataDic().get("ItemName"), keptName);
    EXPECT_TRUE(lines[0]->isModify());
    EXPECT_EQ(summary("r-items", "l-net"), Value("124.00"));

    // Refills the cells from the record, as discarding the line screen does, so the unsaved name
    // gives way to the kept one.
    lines[0]->fillFieldsData();
    EXPECT_EQ(name->value(), keptName);
}

// A column of more lines than the rules read and compute in one batch: every line gets its own
// result, in its own order, and the column's summary counts them all.
TEST_F(QXFormRulesServerTest, ColumnResultsReachEveryLineOfALongList)
{
    load();
    auto items = field("r-items");
    auto defaults = items->subFormLines();
    ASSERT_EQ(defaults.size(), 2u);
    Value records = Value::array();
    for (int i = 0; i < 150; ++i) {
        for (auto& line : defaults)
            records.append(line->dataDic().copy());
    }
    items->setValue(records);
    rulesSettle();

    set("r-rate", "10");
    auto lines = items->subFormLines();
    ASSERT_EQ(lines.size(), 300u);
    int wrong = 0;
    // Even positions stem from the first default line and odd ones from the second, so a result
    // written to a neighbouring line is caught. Counting the misses gives one failure instead of
    // hundreds.
    for (size_t i = 0; i < lines.size(); ++i)
        wrong += lines[i]->dataDic().get("Net") != Value(i % 2 ? "54.00" : "225.00");
    EXPECT_EQ(wrong, 0);
    // Repeating the pair leaves the average at 139.50 but multiplies the total: 150 × 310.00 =
    // 46500.00. A batch left out of the count would show in the total.
    EXPECT_EQ(summary("r-items", "l-net"), Value("139.50"));
    EXPECT_EQ(value("r-lines-total"), Value("46500.00"));
}

TEST_F(QXFormRulesServerTest, AppearanceAndOptionListsFollowTheirControllers)
{
    load();
    set("r-level", "重要");
    EXPECT_FALSE(field("r-vip-note")->isHidde());
    EXPECT_TRUE(field("r-discount")->isEnable());
    ASSERT_FALSE(groupNotices.empty());
    // The group is not a field of the processor's; its appearance rule speaks through the
    // notification, so the payload is what can be checked.
    EXPECT_EQ(groupNotices.back(), Value::dictionary({ { "groupName", "附加信息" }, { "isHidde", false } }));
    set("r-level", "普通");
    EXPECT_TRUE(field("r-vip-note")->isHidde());
    EXPECT_FALSE(field("r-discount")->isEnable());

    set("r-province", "广东");
    set("r-city", "广州");
    // Stands for a list already fetched for the old province. Changing the province must drop this
    // list as well as the chosen city, or cities of the old province would still be offered.
    field("r-city")->setRealDataSource(Value::array({ Value::dictionary({ { "text", "广州" } }) }));
    set("r-province", "浙江");
    EXPECT_TRUE(value("r-city").isNoneOrNull());
    EXPECT_TRUE(field("r-city")->realDataSource().isNone());
}

TEST_F(QXFormRulesServerTest, ProductNumberFillsPropertiesAndPropertiesFindTheNumber)
{
    load();
    // The role comes from the product put into the session in SetUp; without it the edits below
    // would set off no product rules.
    ASSERT_TRUE(field("r-pn")->isProductNumberField());
    set("r-pn", "P-002");
    EXPECT_EQ(value("r-spec"), Value("M8"));
    EXPECT_EQ(value("r-unit"), Value("个"));
    set("r-unit", "箱");
    // The rules work in both directions: the number filled the unit, and a changed unit now finds
    // another number. The chain has to come to rest, otherwise set would fail waiting for the
    // queue.
    EXPECT_EQ(value("r-pn"), Value("P-003"));
    auto lookUps = server.requestsForAction("getProductNumberByProductProperties");
    ASSERT_FALSE(lookUps.empty());
    set("r-pn", "");
    // Clearing the number must clear the properties too, instead of searching for a number from
    // the ones left behind.
    EXPECT_TRUE(value("r-spec").isNoneOrNull());
    EXPECT_TRUE(value("r-unit").isNoneOrNull());
}

TEST_F(QXFormRulesServerTest, LoadedInstanceKeepsItsValuesUntilAnEdit)
{
    load("inst-rules-1");
    // Loading keeps stored values and runs no look-up for the customer's name, which stays empty.
    // Summaries are still counted on load, as they are needed for display.
    EXPECT_EQ(value("r-amount"), Value("60.00"));
    EXPECT_TRUE(value("r-customer-name").isNoneOrNull());
    EXPECT_EQ(summary("r-items", "l-amount"), Value("310.00"));
    EXPECT_EQ(summary("r-items", "l-kind"), Value("3"));
    set("r-qty", "4");
    // The stored 60.00 gives way once the quantity is edited: 4 at a price of 20 makes 80.00.
    EXPECT_EQ(value("r-amount"), Value("80.00"));
}

// The stored instance has no cells for the customer's full name and credit: what the look-ups write
// into them is a change to save like any edit, while a load alone changes nothing.
TEST_F(QXFormRulesServerTest, LookUpResultsInFieldsWithoutStoredCellsAreSaved)
{
    load("inst-rules-1");
    // The baseline: with nothing edited the save data is an empty object, so the entries found
    // below stem from the one edit and its look-ups. They are keyed by field name, not by field
    // id.
    EXPECT_EQ(processor->getModifiedDataForStatus(QXSaveMode::Save).toJSON(), "{}");
    set("r-customer", "华南贸易");
    Value saved = processor->getModifiedDataForStatus(QXSaveMode::Save);
    EXPECT_EQ(saved.get("Customer"), Value("华南贸易"));
    EXPECT_EQ(saved.get("CustomerName"), Value("华南贸易有限公司"));
    EXPECT_EQ(saved.get("Credit"), Value("100000"));
    EXPECT_TRUE(field("r-customer-name")->isModify());
    EXPECT_TRUE(field("r-credit")->isModify());
}

// What the look-ups wrote into the fields without stored cells is saved and there when the
// instance is opened again; so are they after a second look-up changes them.
TEST_F(QXFormRulesServerTest, LookUpResultsWithoutStoredCellsAreThereAfterAReopen)
{
    struct Case {
        const char* customer;
        const char* fullName;
    } cases[] = { { "华南贸易", "华南贸易有限公司" }, { "东方科技", "东方科技股份有限公司" } };
    // The rounds build on each other. In the first the name and credit cells do not exist yet; in
    // the second they were stored by the first, so both creating and changing them is covered.
    for (auto& c : cases) {
        SCOPED_TRACE(c.customer);
        load("inst-rules-1");
        set("r-customer", c.customer);
        ASSERT_EQ(value("r-customer-name"), Value(c.fullName));
        // Kept from before the save and compared after the reopen, so the test needs no fixed
        // credit per customer.
        Value credit = value("r-credit");
        ASSERT_FALSE(credit.isNoneOrNull());
        std::optional<QXOutcome> saved;
        processor->saveFormDataWithStatus(QXSaveMode::Save, false, [&](const QXOutcome& outcome, const Value&) { saved = outcome; });
        ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
        ASSERT_TRUE(saved->success());

        // Replaces the processor, so the values read next come from the stored instance and not
        // from memory.
        load("inst-rules-1");
        EXPECT_EQ(value("r-customer"), Value(c.customer));
        EXPECT_EQ(value("r-customer-name"), Value(c.fullName));
        EXPECT_EQ(value("r-credit"), credit);
    }
}

TEST_F(QXFormRulesServerTest, FailedLookUpSetsNothingAndEndsTheReceivingState)
{
    // The first look-up must succeed, so that there is a name for the failing one to leave alone.
    load();
    set("r-customer", "东方科技");
    devserver::CannedAnswer refusal;
    refusal.target = "getNameByValue";
    refusal.body = R"({"dto":{"success":false,"message":"查询失败"}})";
    server.setCannedAnswer(refusal);
    set("r-customer", "华南贸易");
    // Safe to withdraw here because set has waited for the rules; doing it earlier could let the
    // real answer through.
    server.clearCannedAnswers();
    // The customer has changed but the name stays the old one: a refused look-up neither clears
    // nor replaces it. The field must also stop waiting, with no pending message model left
    // behind.
    EXPECT_EQ(value("r-customer-name"), Value("东方科技股份有限公司"));
    EXPECT_FALSE(field("r-customer-name")->isReceiver());
    EXPECT_FALSE(field("r-customer-name")->ruleEngine().passiveMessageModel());
}

TEST_F(QXFormRulesServerTest, AggregatesCountInDoublePrecisionAndGiveZeroWithoutValues)
{
    load();
    auto lines = field("r-items")->subFormLines();
    ASSERT_EQ(lines.size(), 2u);
    auto price = processor->fieldWithId(lines[0]->Id().stringValue() + "l-price");
    auto quantity = processor->fieldWithId(lines[0]->Id().stringValue() + "l-qty");
    ASSERT_TRUE(price && quantity);
    price->setValue("12345678.91");
    quantity->setValue("1");
    rulesSettle();
    // 12345678.91 + 60.00 = 12345738.91. Single precision holds about seven digits and would lose
    // the cents.
    EXPECT_EQ(value("r-lines-total"), Value("12345738.91"));
    EXPECT_EQ(summary("r-items", "l-amount"), Value("12345738.91"));

    // The reference list has no lines yet: every numeric aggregate of its column is 0.
    auto column = field("x-value");
    auto owner = field("r-lines-total");
    for (const char* kind : { "sum", "average", "max", "min" }) {
        column->setSummary(kind);
        // The raw aggregate has six decimals, unlike the two decimals seen in fields; a count is a
        // whole number and has none.
        EXPECT_EQ(owner->ruleEngine().formulas().countListFieldWithFieldId("x-value", owner), Value("0.000000")) << kind;
    }
    column->setSummary("count");
    EXPECT_EQ(owner->ruleEngine().formulas().countListFieldWithFieldId("x-value", owner), Value("0"));
}

TEST_F(QXFormRulesServerTest, SmallestValueAndTruthSummariesFollowLineEdits)
{
    load("inst-rules-1");
    auto items = field("r-items");
    auto lines = items->subFormLines();
    ASSERT_EQ(lines.size(), 3u);
    // A line edited and saved on the line screen: the list field recounts its summaries.
    auto edit = [&](size_t line, const char* column, const char* newValue) {
        auto cell = processor->fieldWithId(lines[line]->Id().stringValue() + column);
        ASSERT_TRUE(cell) << column;
        cell->setValue(newValue);
        // Setting a cell leaves the line's record as it was, so the edit has to be written there
        // before the list recounts its summaries.
        lines[line]->refreshDataDic();
        items->countSubFormFieldsUsePassiveRule(true, nullptr, false);
        rulesSettle();
    };
    struct Case {
        const char* column;
        const char* caption;
        const char* stored;
    };
    // An empty discount counts for nothing; one unchecked line makes the "and" false; one urgent
    // line makes the "or" true.
    for (const Case& c : std::initializer_list<Case> {
             { "l-discount", "折扣\n(最小)", "0.90" },
             { "l-checked", "已核对\n(与)", "0" },
             { "l-urgent", "加急\n(或)", "1" },
         }) {
        auto model = items->summaryForColumn(c.column);
        ASSERT_TRUE(model) << c.column;
        EXPECT_EQ(model->caption(), Value(c.caption));
        EXPECT_EQ(model->countResult(), Value(c.stored)) << c.column;
    }

    edit(2, "l-discount", "0.5");
    // 0.5 is now below the former minimum of 0.90, and the result is padded to two decimals.
    EXPECT_EQ(summary("r-items", "l-discount"), Value("0.50"));
    edit(2, "l-checked", "1");
    EXPECT_EQ(summary("r-items", "l-checked"), Value("1"));
    edit(1, "l-urgent", "0");
    EXPECT_EQ(summary("r-items", "l-urgent"), Value("0"));
    // A line without a value fails the "and".
    edit(0, "l-checked", "");
    EXPECT_EQ(summary("r-items", "l-checked"), Value("0"));
    // The text "yes" counts as true just as "1" does, and the summary still gives "1".
    edit(0, "l-urgent", "yes");
    EXPECT_EQ(summary("r-items", "l-urgent"), Value("1"));
}

TEST_F(QXFormRulesServerTest, DeletedStoredLinesCountInNoAggregate)
{
    load();
    auto items = field("r-items");
    auto lines = items->subFormLines();
    ASSERT_EQ(lines.size(), 2u);
    double kept = lines[1]->dataDic().get("Amount").doubleValue();
    ASSERT_GT(kept, 0);
    // A stored line that is deleted stays among the lines, marked "delete", until the save sends it.
    Value record = lines[0]->dataDic();
    // The record shares its contents with the line, so this mark reaches the line itself. It makes
    // a default line pass for one already stored, which deletion marks instead of removing.
    record.set("Action", "update");
    lines[0]->changeSubFormAction(1);
    ASSERT_TRUE(lines[0]->isDeleted());
    ASSERT_EQ(items->subFormLines().size(), 2u);

    auto column = field("l-amount");
    auto owner = field("r-lines-total");
    char average[64];
    // Written with six decimals to match the raw aggregates, for example 60 as "60.000000". With
    // one line left, sum and average are the same; a deleted line still counted would give 2, 155
    // and 310.
    std::snprintf(average, sizeof average, "%f", kept);
    struct Case {
        const char* kind;
        std::string expected;
    } cases[] = { { "count", "1" }, { "average", average }, { "sum", average } };
    for (auto& c : cases) {
        column->setSummary(c.kind);
        EXPECT_EQ(owner->ruleEngine().formulas().countListFieldWithFieldId("l-amount", owner), Value(c.expected)) << c.kind;
    }
}

TEST_F(QXFormRulesServerTest, LookUpConditionKeepsAPlaceForEachEmptyController)
{
    RuleTestForm form;
    auto a = form.add("A");
    form.add("B");
    auto c = form.add("C");
    // Three controllers are named in the rule, but the links below let only A and C start it. B is
    // never filled, so its empty place in the condition can be checked.
    auto name = form.add("N", { { "PassiveValueType", 1 }, { "PassiveValueController", "A;B;C" }, { "PassiveValueRule", "customerName" } });
    RuleTestForm::link(form.autoFillHash, "A", { "N" });
    RuleTestForm::link(form.autoFillHash, "C", { "N" });
    form.wire();
    a->setValue("x");
    // Settling between the two edits makes each send its own request, in a known order.
    rulesSettle();
    c->setValue("z");
    rulesSettle();
    auto asked = server.requestsForAction("getNameByValue");
    ASSERT_EQ(asked.size(), 2u);
    // The values are joined with semicolons in the order of the controller list: "x", empty, empty
    // gives "x;;". Dropping empty ones would send "x;z" the second time, and the server could not
    // tell that z belongs to C.
    EXPECT_EQ(asked[0].field("conditionValue"), "x;;");
    EXPECT_EQ(asked[1].field("conditionValue"), "x;;z");
    EXPECT_EQ(asked[1].field("data"), "customerName");
    EXPECT_EQ(name->value(), Value("未登记客户"));
}
