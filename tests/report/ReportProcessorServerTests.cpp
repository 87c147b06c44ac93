/*
 * Runs a report's data processor against a development server and checks both what the processor
 * holds afterwards and which requests the server received. The fixture logs on before a test,
 * load() makes a processor and runs its first load, and run() turns a call that ends in a block
 * into a step that waits. A test therefore goes from an action to last() for its outcome, and from
 * there to the rows, counts and recorded requests. Only blocks handed out by run() reach last().
 * Faults and canned answers are set on the server before the action they are meant for.
 */
#include "platform/base/NotificationCenter.h"
#include "report/model/QXReportColumnCellModel.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/QXReportListCellModel.h"
#include "report/model/QXReportQueryModel.h"
#include "report/model/QXReportTplModel.h"
#include "report/model/ReportOperator.h"
#include "report/model/ReportPieSlices.h"
#include "report/model/ReportText.h"
#include "tests/net/ServerTestFixture.h"

#include <set>
#include "tests/report/DemoReports.h"

using qx::Value;

using demoReports::salesReport;
using demoReports::visitsReport;
using demoReports::stockReport;
using demoReports::expenseReport;
using demoReports::monthlyGraph;

namespace {

// Counts the posts of one notification and keeps their objects.
class Posts {
public:
    // The observer holds this object's address, so keep an instance as a plain local variable and
    // do not copy or move it.
    explicit Posts(const char* name)
    {
        // An entry is added even when a post carries no object, so the size of the list is the
        // number of posts since construction.
        m_token = qx::NotificationCenter::defaultCenter().addObserver(name, [this](const qx::Notification& note) { objects.push_back(note.value); });
    }
    // The destructor body runs before the members go, so the observer is gone before the list it
    // writes to.
    ~Posts() { qx::NotificationCenter::defaultCenter().removeObserver(m_token); }
    std::vector<Value> objects;

private:
    uint64_t m_token { 0 };
};

} // namespace

// The tests use this fixture's processor helpers together with the server and the waiting
// functions inherited from the base fixture.
class ReportProcessorServerTest : public ServerTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because logOn() needs the fixture that it prepares.
        ServerTest::SetUp();
        logOn();
    }

    // Runs an action and waits for its block; false when the block never ran. The block's outcome
    // is kept as last().
    bool run(const std::function<void(QXReportDataProcessor::FinishedBlock)>& action)
    {
        // The block writes to these locals by reference, so it must not run after this method has
        // returned.
        bool done = false;
        int calls = 0;
        // The outcome is copied before done is set, so last() is already right when the wait ends.
        // A second call would overwrite it.
        action([&](const QXOutcome& outcome) {
            m_last = outcome;
            done = true;
            ++calls;
        });
        // The wait ends at the first call of the block. Settling afterwards, while the counter
        // still exists, lets a second call show up in the count.
        bool answered = waitFor([&] { return done; }, 120);
        settle();
        EXPECT_LE(calls, 1) << "a block ran more than once";
        // On false, last() still holds the outcome of an earlier action, which is why the tests
        // assert the result of run() before reading it.
        return answered;
    }

    // The reference follows the member, so the next run() changes what it shows.
    const QXOutcome& last() const { return m_last; }
    // It starts as a failure so that a check made before a block has run cannot pass as a success.
    QXOutcome m_last = QXOutcome::failed();

    // Only the arrival of the block is checked here, not its success: the visits report is
    // expected to fail its first load. Callers look at last() themselves.
    std::shared_ptr<QXReportDataProcessor> load(const char* tplId)
    {
        auto processor = QXReportDataProcessor::create();
        processor->setReportTplId(Value(tplId));
        EXPECT_TRUE(run([&](auto done) { processor->loadDataWithFinishedBlock(done); }));
        return processor;
    }

    // Gives null for an id the template does not have. The tests dereference the result directly,
    // so the id must exist and the processor must have been through a load.
    static std::shared_ptr<QXReportQueryModel> condition(QXReportDataProcessor& processor, const char* id)
    {
        for (auto& model : processor.reportQueryColumns()) {
            if (model->Id() == Value(id))
                return model;
        }
        return nullptr;
    }

    // All five settings are written each time, so values left out are emptied. Choosing "=" after
    // a "range" from 10000 to 20000 therefore leaves no old bounds behind on that condition.
    static void choose(QXReportQueryModel& model, const char* code, Value dest, Value start = Value(), Value end = Value())
    {
        // The operator is kept twice: as the label, which depends on the condition's data type,
        // and as the bare code in the operator name.
        model.setOperator(ReportOperator::labelForCode(code, model.queryDataType()));
        model.setOperatorName(Value(code));
        model.setDestValue(dest);
        model.setStartValue(start);
        model.setEndValue(end);
    }

    // Takes the first cell under the header. A missing column gives a text of its own, so a failed
    // comparison shows that the cell was absent rather than empty.
    static std::string cellText(const QXReportLineModel& row, const char* header)
    {
        for (auto& field : row.reportFields()) {
            if (field->header() == Value(header))
                return field->value().stringValue();
        }
        return "(no cell)";
    }
};

// The stock report has 20 rows and a page holds 15, so the second page is a short one.
TEST_F(ReportProcessorServerTest, PagesAppendOnPageBoundariesAndReloadReplaces)
{
    auto processor = load(stockReport);
    ASSERT_TRUE(last().success()) << last().message().description();
    EXPECT_EQ(processor->reportDataArray().size(), 15u);
    EXPECT_EQ(processor->reportDataCount(), 15);
    EXPECT_EQ(processor->totalReportDataCount(), 20);
    EXPECT_TRUE(processor->reportTplModel()->isForPick());
    EXPECT_EQ(processor->reportDataArray()[0]->tempFolderName(), Value("购物车"));
    // The template's own sort went with the query, and no chart data was asked for.
    auto query = server.requestsForAction("doReportQuery");
    // One load makes exactly one query, so the sort and limit checked below belong to it.
    ASSERT_EQ(query.size(), 1u);
    EXPECT_EQ(query[0].field("sort"), "ItemName");
    EXPECT_EQ(query[0].field("dir"), "ASC");
    EXPECT_EQ(query[0].field("limit"), "15");
    EXPECT_TRUE(server.requestsForAction("getGraphData").empty());
    EXPECT_EQ(server.requestsForAction("getListReportData").size(), 1u);

    // The next page starts at row 15, the count reached by the first page.
    ASSERT_TRUE(run([&](auto done) { processor->appendDataWithFinishedBlock(done); }));
    EXPECT_EQ(processor->reportDataArray().size(), 20u);
    // The count moves by whole pages: 15 + 15 gives 30, although only 20 rows are held.
    EXPECT_EQ(processor->reportDataCount(), 30);
    EXPECT_EQ(server.requestsForAction("doReportQuery").back().field("start"), "15");

    // A reload goes back to the first page, so both the rows and the count fall to 15 instead of
    // growing further.
    ASSERT_TRUE(run([&](auto done) { processor->reloadDataWithFinishedBlock(done); }));
    EXPECT_EQ(processor->reportDataArray().size(), 15u);
    EXPECT_EQ(processor->reportDataCount(), 15);
    // The summary row of the answer fills the statistics.
    ASSERT_EQ(processor->summaryReportColumns().size(), 1u);
    EXPECT_FALSE(processor->summaryReportColumns()[0]->summaryResult().stringValue().empty());
}

TEST_F(ReportProcessorServerTest, QueriesFilterSortAndFetchCharts)
{
    auto processor = load(salesReport);
    ASSERT_TRUE(last().success());
    EXPECT_EQ(processor->totalReportDataCount(), 5000);
    EXPECT_FALSE(processor->graphData().isNone());
    EXPECT_EQ(processor->reportTplModel()->graphConfigurations().count(), 2u);

    // The two conditions apply together, and the loop below checks each row against both.
    choose(*condition(*processor, "q-customer"), "like", Value("电"));
    choose(*condition(*processor, "q-amount"), "range", Value(), Value("10000"), Value("20000"));
    processor->setCurrentSort(Value("Amount"));
    processor->setCurrentDir(Value("DESC"));
    ASSERT_TRUE(run([&](auto done) { processor->startFilterWithFinishedBlock(done); }));
    ASSERT_TRUE(last().success());
    EXPECT_GT(processor->totalReportDataCount(), 0);
    EXPECT_LT(processor->totalReportDataCount(), 5000);
    // It starts far above the upper bound of 20000, so the first row passes. After that each
    // amount must not exceed the one before, which proves the descending order.
    double previous = 1e12;
    for (auto& row : processor->reportDataArray()) {
        EXPECT_NE(cellText(*row, "客户").find("电"), std::string::npos);
        std::string amount = cellText(*row, "金额");
        // The cell holds formatted text, and std::stod stops at a comma: "12,345.00" would be read
        // as 12.
        amount.erase(std::remove(amount.begin(), amount.end(), ','), amount.end());
        double value = std::stod(amount);
        EXPECT_GE(value, 10000);
        EXPECT_LE(value, 20000);
        EXPECT_LE(value, previous);
        previous = value;
    }
    // The last request is the filtered one; the first load's query stands before it in the list.
    auto sent = server.requestsForAction("doReportQuery").back();
    EXPECT_EQ(sent.field("queryString"), processor->queryString().stringValue());
    EXPECT_EQ(sent.field("groupDir"), "DESC");
    // The charts must be asked for with the same conditions as the rows, or the two would show
    // different data.
    EXPECT_EQ(server.requestsForAction("getGraphData").back().field("queryString"), processor->queryString().stringValue());
    // The default title puts the condition into words, here that the customer contains 电.
    EXPECT_NE(processor->defaultTitle().stringValue().find("[客户包含电]"), std::string::npos);

    // A query that matches no row has the chart data of its own answer, an empty list, not the
    // charts of the query before it; a failed chart answer fails the query although its rows are
    // in place.
    Value charts = processor->graphData();
    // The charts before name their graphs, as the page names them; the empty ones name none.
    EXPECT_TRUE(processor->holdsGraph(Value(demoReports::monthlyGraph)));
    // An unknown graph and an absent id both answer false, even while charts are held.
    EXPECT_FALSE(processor->holdsGraph(Value("no-such-graph")));
    EXPECT_FALSE(processor->holdsGraph(Value()));
    // Counting begins after the earlier queries have set their charts, so the single change
    // expected below comes from the empty query alone.
    int changes = 0;
    auto listening = processor->observeGraphData([&] { ++changes; });
    // Only the customer condition is replaced. The amount range chosen above still applies.
    choose(*condition(*processor, "q-customer"), "=", Value("无此客户"));
    ASSERT_TRUE(run([&](auto done) { processor->startFilterWithFinishedBlock(done); }));
    EXPECT_TRUE(last().success());
    EXPECT_EQ(processor->totalReportDataCount(), 0);
    EXPECT_NE(processor->graphData(), charts);
    EXPECT_EQ(changes, 1) << "the screens showing the charts hear of the empty ones";
    // The chart text is escaped for the page, so its quotes carry backslashes, and the raw string
    // searches for them in that form.
    EXPECT_NE(processor->graphData().stringValue().find(R"(\"data\":[])"), std::string::npos) << processor->graphData().stringValue();
    EXPECT_FALSE(processor->holdsGraph(Value(demoReports::monthlyGraph))) << "the empty charts hold the graph of the charts before";
    choose(*condition(*processor, "q-customer"), "like", Value("电"));
    // The HTTP status is 200 and the failure stands only in the body, so the outcome must be taken
    // from the success field.
    server.setCannedAnswer({ "getGraphData", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"图表配置错误"}})", {} });
    ASSERT_TRUE(run([&](auto done) { processor->startFilterWithFinishedBlock(done); }));
    EXPECT_FALSE(last().success());
    EXPECT_EQ(last().message(), Value("图表配置错误"));
    // The rows come from doReportQuery, which the canned chart answer does not touch.
    EXPECT_FALSE(processor->reportDataArray().empty());

    // The cells carry their links, status colours and formats.
    auto& first = *processor->reportDataArray()[0];
    // A set drops repeats, so the comparison below says that the first row's links are of kinds 1,
    // 2 and 3 and no other, however many cells share a kind.
    std::set<int64_t> linkTypes;
    for (auto& field : first.reportFields()) {
        if (field->enableDataLink())
            linkTypes.insert(field->linkTargetObj().get("linkType").integerValue());
    }
    EXPECT_EQ(linkTypes, (std::set<int64_t> { 1, 2, 3 }));
    EXPECT_EQ(first.defaultDataObj().get("objType"), Value(1));
}

TEST_F(ReportProcessorServerTest, AChartAnswerKeepsItsPiesToWhatAReaderCanSee)
{
    auto processor = load(salesReport);
    ASSERT_TRUE(last().success());
    // The template's pie (a graph without a type of its own) over thirty provinces, and a line over
    // as many days.
    Value pie = Value::array();
    // The pie's values are texts from "1000.5" to "1029.5", while the line's are whole numbers
    // from 0 to 29. Both have 30 points, so their length alone cannot explain why only one is cut.
    Value line = Value::array();
    for (int i = 0; i < 30; ++i) {
        pie.append(Value::dictionary({ { "name", "省" + std::to_string(i) }, { "value", std::to_string(1000 + i) + ".5" } }));
        line.append(Value::dictionary({ { "name", "12-" + std::to_string(i + 1) }, { "value", i } }));
    }
    // The first graph carries no type and is known as a pie only through the template; the second
    // says "line" itself.
    Value graphs = Value::array({ Value::dictionary({ { "graphId", "90c22df0-58bf-553f-bf9e-d21eaeb99c73" }, { "name", "各区域销售占比" }, { "data", pie } }),
        Value::dictionary({ { "graphId", "7dd8559a-b427-5502-8f09-b5f8514d018e" }, { "name", "走势" }, { "type", "line" }, { "data", line } }) });
    // The apostrophe in the message is there to test how the page text carries that character.
    Value answer = Value::dictionary({ { "dto", Value::dictionary({ { "success", true }, { "message", "O'Neil" }, { "data", graphs } }) } });
    server.setCannedAnswer({ "getGraphData", 1, 200, "application/json; charset=utf-8", answer.toJSON(), {} });
    ASSERT_TRUE(run([&](auto done) { processor->startFilterWithFinishedBlock(done); }));
    ASSERT_TRUE(last().success());

    // The page text reads back (as the page reads it) as the server's answer with the pie cut to
    // its nine largest provinces and the rest.
    std::string text = processor->graphData().stringValue();
    // An apostrophe is carried as @#@, so none may be left in the text. The next line turns the
    // marks back.
    EXPECT_EQ(text.find('\''), std::string::npos);
    text = ReportText::replacingAll(text, "@#@", "'");
    // Two readings are needed: the inner one takes the text as a quoted JSON string and undoes the
    // escaping, the outer one parses the JSON that comes out.
    Value drawn = Value::fromJSON(Value::fromJSON("\"" + text + "\"").stringValue());
    EXPECT_EQ(drawn.get("dto").get("message"), Value("O'Neil"));
    Value shown = drawn.get("dto").get("data");
    ASSERT_EQ(shown.count(), 2u);
    // Nine slices are kept and one stands for the rest, which makes 10.
    ASSERT_EQ(shown.at(0).get("data").count(), 10u);
    // The values rise with the index, so the nine largest are 21 to 29. They stay in the order of
    // the answer, with 省21 first and 省29, at 1029.5, ninth.
    EXPECT_EQ(shown.at(0).get("data").at(0).get("name"), Value("省21"));
    EXPECT_EQ(shown.at(0).get("data").at(8).get("value"), Value("1029.5"));
    EXPECT_EQ(shown.at(0).get("data").at(9).get("name"), Value(ReportPieSlices::restName));
    // The rest adds up provinces 0 to 20: 21 times 1000.5 is 21010.5, and the numbers 0 to 20 sum
    // to 210, giving 21220.5.
    EXPECT_DOUBLE_EQ(shown.at(0).get("data").at(9).get("value").doubleValue(), 21 * 1000.5 + 210);
    // Cutting the pie must not write a type into a graph that came without one.
    EXPECT_FALSE(shown.at(0).contains("type"));
    // The line graph comes through whole, with all 30 points.
    EXPECT_EQ(shown.at(1), graphs.at(1));
}

TEST_F(ReportProcessorServerTest, RequiredConditionsComeFromTheServerMessage)
{
    // This load fails because a condition has to be filled in first, yet the conditions are there
    // afterwards for the user to fill.
    auto processor = load(visitsReport);
    EXPECT_FALSE(last().success());
    EXPECT_NE(last().message().stringValue().find("请输入查询条件"), std::string::npos);
    // After the refusal the customer condition counts as required, while the date may still stay
    // empty.
    EXPECT_FALSE(condition(*processor, "q-visit-customer")->nullabel());
    EXPECT_TRUE(condition(*processor, "q-visit-date")->nullabel());
    EXPECT_TRUE(processor->reportData().isNone());

    // Without a page loaded before, a load asks for the template again (and fails again).
    ASSERT_TRUE(run([&](auto done) { processor->loadDataWithFinishedBlock(done); }));
    // One request comes from load() and one from the load just above.
    EXPECT_EQ(server.requestsForAction("getReportTemplate").size(), 2u);
    EXPECT_FALSE(last().success());
    choose(*condition(*processor, "q-visit-customer"), "=", Value("北辰物流"));
    ASSERT_TRUE(run([&](auto done) { processor->startFilterWithFinishedBlock(done); }));
    ASSERT_TRUE(last().success()) << last().message().description();
    EXPECT_EQ(processor->totalReportDataCount(), 5);
    for (auto& row : processor->reportDataArray())
        EXPECT_EQ(cellText(*row, "客户"), "北辰物流");
}

TEST_F(ReportProcessorServerTest, AStaleQueryAnswerNeverReplacesNewerRows)
{
    auto processor = load(salesReport);
    // Forgetting the requests of the first load lets the wait below count only the slow query.
    server.clearRequests();
    server.setFault(devserver::FaultKind::Delay, { "doReportQuery", 1, std::chrono::milliseconds(800) });
    int blocks = 0;
    // These calls bypass run(), which would wait for the first to finish before the second could
    // start, so the two would not overlap.
    processor->reloadDataWithFinishedBlock([&](const QXOutcome&) { ++blocks; });
    // The slow query must have reached the server before the next is sent; otherwise the delay
    // could fall on the newer one.
    ASSERT_TRUE(waitForServer(1));
    choose(*condition(*processor, "q-customer"), "=", Value("北辰物流"));
    processor->startFilterWithFinishedBlock([&](const QXOutcome&) { ++blocks; });
    // Both blocks must run, that of the overtaken query too, or a caller waiting for it would
    // never hear back.
    ASSERT_TRUE(waitFor([&] { return blocks == 2; }, 120));
    settle();
    EXPECT_TRUE(last().success());
    ASSERT_FALSE(processor->reportDataArray().empty());
    for (auto& row : processor->reportDataArray())
        EXPECT_EQ(cellText(*row, "客户"), "北辰物流");
    EXPECT_LT(processor->totalReportDataCount(), 5000);
}

// The history is kept newest first, and saving a query that it already holds replaces the entry
// instead of adding a second.
TEST_F(ReportProcessorServerTest, SavedQueriesMoveToTheTopOnce)
{
    auto processor = load(stockReport);
    Posts saved("reportDataSaveDone");
    ASSERT_TRUE(run([&](auto done) { processor->saveReportDataWithTitle(Value("空查询"), done); }));
    ASSERT_TRUE(last().success());
    // A query with no conditions filled in can be saved too, and its query string is sent as it
    // stands.
    EXPECT_EQ(server.requestsForAction("saveReportInstance").back().field("data"), processor->queryString().stringValue());

    choose(*condition(*processor, "q-item"), "like", Value("钢"));
    ASSERT_TRUE(processor->checkCanSave());
    ASSERT_TRUE(run([&](auto done) { processor->saveReportDataWithTitle(Value("钢材"), done); }));
    ASSERT_TRUE(last().success());
    ASSERT_EQ(processor->historyListData().size(), 2u);
    EXPECT_EQ(processor->historyListData()[0]->name(), Value("钢材"));
    // After a save the processor stands on the new entry, which is the first of the list.
    EXPECT_EQ(processor->reportInstanceId(), processor->historyListData()[0]->Id());

    server.clearRequests();
    // The conditions are unchanged and only the title is new, so the older entry is deleted and
    // the query saved afresh. The list stays at two entries.
    ASSERT_TRUE(run([&](auto done) { processor->saveReportDataWithTitle(Value("钢材（新）"), done); }));
    ASSERT_TRUE(last().success());
    EXPECT_EQ(server.requestsForAction("deleteReportInstance").size(), 1u);
    EXPECT_EQ(server.requestsForAction("saveReportInstance").size(), 1u);
    ASSERT_EQ(processor->historyListData().size(), 2u);
    EXPECT_EQ(processor->historyListData()[0]->name(), Value("钢材（新）"));
    // Three saves make three posts; the deletion inside the third adds none.
    EXPECT_EQ(saved.objects.size(), 3u);

    // A server that keeps the older entry does not make the save ask again and again.
    server.setCannedAnswer({ "deleteReportInstance", -1, 200, "application/json; charset=utf-8", R"({"dto":{"success":true,"message":""}})", {} });
    server.clearRequests();
    ASSERT_TRUE(run([&](auto done) { processor->saveReportDataWithTitle(Value("第三次"), done); }));
    EXPECT_EQ(server.requestsForAction("deleteReportInstance").size(), 1u);
    EXPECT_EQ(server.requestsForAction("saveReportInstance").size(), 1u);
    EXPECT_TRUE(last().success());
    // The canned answer must go before the history is cleared, so that the server handles its
    // actions itself again.
    server.clearCannedAnswers();

    ASSERT_TRUE(run([&](auto done) { processor->clearFilterHistoryDataWithFinishedBlock(done); }));
    EXPECT_TRUE(processor->historyListData().empty());
}

TEST_F(ReportProcessorServerTest, FollowingTheReportAndItsGraphs)
{
    auto processor = load(salesReport);
    Posts changes("positionFocusChange");
    // The demonstration user follows the monthly graph already.
    ASSERT_TRUE(run([&](auto done) { processor->checkIsFocusWithGraphId(Value(monthlyGraph), done); }));
    // The key joins two texts, and an absent one is written as "(null)". The report itself, asked
    // for without a graph, therefore has the key "(null)(null)".
    EXPECT_EQ(processor->focusedDic().get(std::string("(null)") + monthlyGraph), Value(true));
    EXPECT_TRUE(processor->isFocused());
    // A graph is sent as type 4, and the report as a whole as type 3, as the follow request below
    // shows.
    EXPECT_EQ(server.requestsForAction("checkIsFocus").back().field("tplType"), "4");

    ASSERT_TRUE(run([&](auto done) { processor->addPositionFocusWithGraphId(Value(), done); }));
    EXPECT_EQ(processor->focusedDic().get("(null)(null)"), Value(true));
    EXPECT_EQ(changes.objects.size(), 1u);
    EXPECT_EQ(server.requestsForAction("addPositionFocus").back().field("tplType"), "3");

    // Following what is followed already sends nothing more and posts nothing.
    server.clearRequests();
    // The block must still run although nothing is sent, or the caller would wait for ever.
    ASSERT_TRUE(run([&](auto done) { processor->addPositionFocusWithGraphId(Value(), done); }));
    EXPECT_TRUE(server.requestsForAction("addPositionFocus").empty());
    EXPECT_EQ(changes.objects.size(), 1u);
    EXPECT_TRUE(processor->isFocused());

    ASSERT_TRUE(run([&](auto done) { processor->removePositionFocusWithGraphId(Value(), done); }));
    // Unfollowing leaves the key in place with the value false.
    EXPECT_EQ(processor->focusedDic().get("(null)(null)"), Value(false));
    EXPECT_EQ(changes.objects.size(), 2u);

    // A failure still calls back, with the outcome and no stale message.
    server.setFault(devserver::FaultKind::DropConnection, { "checkIsFocus", -1 });
    ASSERT_TRUE(run([&](auto done) { processor->addPositionFocusWithGraphId(Value(monthlyGraph), done); }));
    server.clearFault(devserver::FaultKind::DropConnection);
    EXPECT_FALSE(last().success());
    EXPECT_TRUE(last().message().isNone());
    EXPECT_EQ(changes.objects.size(), 2u);
}

// A follow change of the report whose answer was lost may have been made: the state is read again,
// and the change ends as made where the server holds it so, and as lost where it does not.
TEST_F(ReportProcessorServerTest, AFollowWhoseAnswerWasLostEndsAsTheServerHoldsIt)
{
    auto processor = load(salesReport);
    Posts changes("positionFocusChange");
    // The last field says whether the server holds the change in the end, which decides the
    // outcome, the post and the alert.
    struct Case {
        const char* name;
        bool follow;
        devserver::FaultKind fault;
        bool made;
    } cases[] = {
        { "关注 stored, its answer lost", true, devserver::FaultKind::DropAfterStoring, true },
        { "取消关注 stored, its answer lost", false, devserver::FaultKind::DropAfterStoring, true },
        { "关注 dropped before the server saw it", true, devserver::FaultKind::DropConnection, false },
    };
    // The cases build on one another, so their order matters: the first leaves the report
    // followed, the second undoes that, and the third starts from a report not followed.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t posted = changes.objects.size();
        // Alerts of the case before are dropped, so the comparison below sees only those of this
        // one.
        shown = {};
        // The fault names only the change request, so the reading of the state that follows it
        // gets through.
        server.setFault(c.fault, { c.follow ? "addPositionFocus" : "cancelPositionFocus", 1 });
        ASSERT_TRUE(run([&](auto done) {
            if (c.follow)
                processor->addPositionFocusWithGraphId(Value(), done);
            else
                processor->removePositionFocusWithGraphId(Value(), done);
        }));
        server.clearFaults();
        EXPECT_EQ(last().success(), c.made);
        EXPECT_EQ(last().answerWasLost(), !c.made);
        // Listeners are told only of a change that was made; a lost one leaves the count as it
        // was.
        EXPECT_EQ(changes.objects.size(), posted + (c.made ? 1 : 0));
        // A change found made is no unknown outcome: the sender's notice of one is left out.
        EXPECT_EQ(shown.alerts, c.made ? std::vector<std::string> {} : std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle });
        // A lost change leaves the opposite of what was asked: in the third case a follow was
        // wanted and not made, so the report is not followed.
        bool followed = c.made ? c.follow : !c.follow;
        EXPECT_EQ(processor->isFocused(), followed) << "the state read again";
        // Asking once more compares the state the processor kept with the one the server holds.
        ASSERT_TRUE(run([&](auto done) { processor->checkIsFocusWithGraphId(Value(), done); }));
        EXPECT_EQ(processor->isFocused(), followed) << "what the server holds";
    }
}

TEST_F(ReportProcessorServerTest, TemporaryFolderActionsAndTheirFailures)
{
    auto processor = load(stockReport);
    Posts changes("reportTempFolderChange");
    auto row = processor->reportDataArray()[0];
    ASSERT_TRUE(run([&](auto done) { processor->addReportTempFolderItemWithData(row, done); }));
    ASSERT_TRUE(last().success());
    // The row receives the Id of its folder item from the add, and the deletion below works on
    // that same row.
    EXPECT_FALSE(row->Id().isNone());
    EXPECT_EQ(processor->tempFolderCount(), 1);
    // The row is sent as JSON keyed by column header, so its item name is found under 品名.
    Value sent = Value::fromJSON(server.requestsForAction("addReportTempFolderItem").back().field("data"));
    EXPECT_EQ(sent.get("品名"), Value(cellText(*row, "品名")));
    ASSERT_TRUE(run([&](auto done) { processor->addReportTempFolderItemWithData(processor->reportDataArray()[1], done); }));
    EXPECT_EQ(processor->tempFolderCount(), 2);

    // Setting the count to zero first makes sure that the 2 below comes from the server and not
    // from the processor's own counting.
    processor->setTempFolderCount(0);
    ASSERT_TRUE(run([&](auto done) { processor->getReportTempFolderItemsCountWithFinishedBlock(done); }));
    EXPECT_EQ(processor->tempFolderCount(), 2);
    ASSERT_TRUE(run([&](auto done) { processor->getReportTempFolderItemsWithFinishedBlock(done); }));
    ASSERT_EQ(processor->tempFolderData().count(), 2u);
    EXPECT_EQ(processor->tempFolderData().at(0).get("Id"), row->Id());

    ASSERT_TRUE(run([&](auto done) { processor->deleteReportTempFolderItemsWithData(row, done); }));
    // Removing the item empties the row's Id again, so the row no longer points to a folder item
    // that is gone.
    EXPECT_TRUE(row->Id().isNone());
    EXPECT_EQ(processor->tempFolderCount(), 1);
    ASSERT_TRUE(run([&](auto done) { processor->clearReportTempFolderItemsWithFinishedBlock(done); }));
    EXPECT_EQ(processor->tempFolderCount(), 0);
    // Clearing the folder posts nothing under this name: the three posts are the two adds and the
    // one removal.
    EXPECT_EQ(changes.objects, (std::vector<Value> { Value("add"), Value("add"), Value("remove") }));

    // Every action calls back on an error answer (with the server's message) and on a transport
    // failure (with none, not the message of an earlier failure).
    struct Case {
        const char* action;
        std::function<void(QXReportDataProcessor::FinishedBlock)> call;
    };
    // The calls hold the processor and the row by reference, so both must outlive the loop below.
    std::vector<Case> cases {
        { "getReportTempFolderItemsCount", [&](auto done) { processor->getReportTempFolderItemsCountWithFinishedBlock(done); } },
        { "getReportTempFolderItems", [&](auto done) { processor->getReportTempFolderItemsWithFinishedBlock(done); } },
        { "addReportTempFolderItem", [&](auto done) { processor->addReportTempFolderItemWithData(row, done); } },
        { "deleteReportTempFolderItems", [&](auto done) { processor->deleteReportTempFolderItemsWithData(row, done); } },
        { "clearReportTempFolderItems", [&](auto done) { processor->clearReportTempFolderItemsWithFinishedBlock(done); } },
    };
    for (auto& c : cases) {
        // This canned answer serves a single request, so the second run of the action meets the
        // dropped connection instead.
        server.setCannedAnswer({ c.action, 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"文件夹已满"}})", {} });
        ASSERT_TRUE(run(c.call)) << c.action;
        EXPECT_FALSE(last().success()) << c.action;
        EXPECT_EQ(last().message(), Value("文件夹已满")) << c.action;
        // The sender tries a dropped request again, so the fault stays until the action has failed.
        server.setFault(devserver::FaultKind::DropConnection, { c.action, -1 });
        ASSERT_TRUE(run(c.call)) << c.action;
        server.clearFault(devserver::FaultKind::DropConnection);
        EXPECT_FALSE(last().success()) << c.action;
        EXPECT_TRUE(last().message().isNone()) << c.action;
    }
    // Still the three posts from before the loop: a failed add or removal must not tell listeners
    // of a change.
    EXPECT_EQ(changes.objects.size(), 3u);
}

TEST_F(ReportProcessorServerTest, ChoicesAreLoadedOnceAndCellsFetchTheirFiles)
{
    auto processor = load(expenseReport);
    ASSERT_TRUE(last().success()) << last().message().description();
    auto department = condition(*processor, "q-dept");
    // It stays empty until the block runs, and the wait below relies on that.
    Value choices;
    department->getDataSourceWithFinishedBlock([&](const Value& list) { choices = list; });
    ASSERT_TRUE(waitFor([&] { return !choices.isNone(); }));
    EXPECT_EQ(choices.count(), 4u);
    EXPECT_EQ(server.requestsForAction("getDistinctField").back().field("limit"), "50");
    Value again;
    department->getDataSourceWithFinishedBlock([&](const Value& list) { again = list; });
    // There is no wait here: the second call must run its block before it returns, from the
    // choices already loaded.
    EXPECT_EQ(again, choices);
    EXPECT_EQ(server.requestsForAction("getDistinctField").size(), 1u);

    // Picture and file cells of the sales rows with files fetch them from the row's form instance.
    auto sales = load(salesReport);
    // Sorting by row key fixes which rows come first: the checks below need files in the first row
    // and none in the second.
    sales->setCurrentSort(Value("RowKey"));
    sales->setCurrentDir(Value("ASC"));
    Posts reloads("ReloadTableView");
    ASSERT_TRUE(run([&](auto done) { sales->reloadDataWithFinishedBlock(done); }));
    // The pictures arrive by requests of their own, after the block of the reload, so they need a
    // separate wait.
    ASSERT_TRUE(waitFor([&] { return sales->reportDataArray()[0]->allImages().size() >= 3; }));
    // The reference is taken only after the reload, which replaces the rows.
    auto& first = *sales->reportDataArray()[0];
    EXPECT_TRUE(first.firstImage());
    EXPECT_FALSE(reloads.objects.empty());
    EXPECT_TRUE(sales->reportDataArray()[1]->allImages().empty());

    // A cell whose form has two instances in the row keeps the files of both answers.
    const char* form = "89f0df2d-6801-5366-ab14-6163cfdb9a17";
    const char* instance = "9b6ae238-5b67-5b6b-bdab-7e7bdfbd2607";
    // The same form instance stands once at the top and once nested under another form, so both
    // levels must be searched to reach the two expected answers.
    Value objs = Value::dictionary({ { "formInstances",
        Value::array({ Value::dictionary({ { "tplId", form }, { "instanceId", instance } }),
            Value::dictionary({ { "tplId", "other-form" }, { "instanceId", "x" },
                { "subFormInstances", Value::array({ Value::dictionary({ { "tplId", form }, { "instanceId", instance } }) }) } }) }) } });
    // The row is built without a processor, from one picture column tied to the form, and still
    // fetches its files.
    auto row = QXReportLineModel::initWithColumns(Value::array({ Value::dictionary({ { "Header", "照片" }, { "FieldMap", "p" }, { "IsPicture", true }, { "FormId", form } }) }),
        Value::dictionary({ { "p", "@@QX-FILE-IMG@@现场照片" }, { "dataObjs", objs.toJSON() } }), Value::dictionary(), Value::dictionary());
    ASSERT_TRUE(waitFor([&] { return row->allImages().size() == 2; }));
    // Settling lets a surplus answer arrive before the attachments are counted.
    settle();
    EXPECT_EQ(row->reportFields()[0]->attachmentsList().size(), 2u);
    // Fetching files must leave the cell's own text, marker included, as it was.
    EXPECT_EQ(row->reportFields()[0]->value(), Value("@@QX-FILE-IMG@@现场照片"));
    // The field asked for is the cell's text after the marker.
    EXPECT_EQ(server.requestsForAction("getFileAttachments").back().field("conditionField"), "现场照片");
}
