/*
 * Drives a list pager against the development server and compares the rows it holds and the list
 * requests it sends with a table of expected results. Each operation hands its outcome to a
 * completion, and the test goes on only once that outcome has arrived. The steps share one pager
 * and one server, so rows, totals and faults carry over from one step to the next. A second test
 * sets a refused deletion beside a dropped connection.
 */
#include "form/model/QXListPager.h"
#include "platform/base/NotificationCenter.h"
#include "tests/net/ServerTestFixture.h"

#include <optional>

using qx::Value;

namespace {

using FormPager = QXListPager<Value>;

std::shared_ptr<FormPager> formPager()
{
    // The function picks the rows out of an answer; one that isn't an array counts as an empty
    // list.
    auto pager = std::make_shared<FormPager>(FormPager::Actions { "getListFormData", "formTplId", "deleteFormDatas", true, "deleteFormInstance" },
        [](const Value& data) { return data.isArray() ? data : Value::array(); });
    pager->setTemplateId("tpl-visits");
    return pager;
}

class QXListPagerTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        logOn();
    }
};

} // namespace

// One pager walks through its life over the demonstration tenant's 40 visits; each row names what it
// shows and what the pager must hold afterwards.
TEST_F(QXListPagerTest, PagesReloadsSearchesAndDeletesAsOneList)
{
    auto pager = formPager();
    Value southChina = Value::array({ Value::dictionary({ { "id", "Customer" }, { "value1", "华南" } }) });
    struct Step {
        const char* name;
        std::function<void()> before;
        std::function<void(FormPager&, FormPager::Done)> run;
        bool success;
        size_t rows;
        int64_t total;
        bool more;
        const char* start; // the "start" of the list request sent, "" for a search, nullptr when nothing was sent
        // Empty where a row doesn't check the search results; 0 is a real expectation.
        std::optional<size_t> searchResults;
    };
    // The order matters, as each row starts from what the one before left. With 15 rows a page, 40
    // visits load from 0, 15 and 30, giving 15, 30 and 40 rows. The failed load still asks from
    // 40, the number held, and the next row clears its fault before reloading. Deleting two visits
    // leaves a total of 38, and paging goes on from 15.
    const Step steps[] = {
        { "the first page", {}, [](auto& p, auto done) { p.loadNextPage(done); }, true, 15, 40, true, "0", 0 },
        { "more pages while fewer than the total are held", {}, [](auto& p, auto done) { p.loadNextPage(done); }, true, 30, 40, true, "15", {} },
        { "the last page", {}, [](auto& p, auto done) { p.loadNextPage(done); }, true, 40, 40, false, "30", {} },
        { "a failed page keeps the rows",
            [&] { server.setFault(devserver::FaultKind::DropConnection, { "getListFormData", -1 }); },
            [](auto& p, auto done) { p.loadNextPage(done); }, false, 40, 40, false, "40", {} },
        { "pulling down reloads from row 0", [&] { server.clearFaults(); }, [](auto& p, auto done) { p.reload(done); }, true, 15, 40, true, "0", {} },
        { "a search asks for every match and leaves the pages alone", {},
            [&](auto& p, auto done) { p.search(southChina, done); }, true, 15, 40, true, "", 13 },
        { "a search without conditions sends nothing, fails and keeps the results", {},
            [](auto& p, auto done) { p.search(Value::array(), done); }, false, 15, 40, true, nullptr, 13 },
        { "a deletion of no ids sends nothing and fails", {}, [](auto& p, auto done) { p.remove(Value(""), done); }, false, 15, 40, true, nullptr, {} },
        { "a deletion reloads the first page: the next page starts after the rows that are left", {},
            [](auto& p, auto done) { p.remove(Value("visit-1|visit-2"), done); }, true, 15, 38, true, "0", {} },
        { "the page after a deletion", {}, [](auto& p, auto done) { p.loadNextPage(done); }, true, 30, 38, true, "15", {} },
    };

    int deletions = 0;
    // Counts the notifications deletions post: the one without ids must post none, the successful
    // one exactly one.
    auto token = qx::NotificationCenter::defaultCenter().addObserver("deleteFormInstance", [&](const qx::Notification&) { ++deletions; });
    for (auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.before)
            step.before();
        // Cleared after the preparation, so the checks below see only what this step sent.
        server.clearRequests();
        std::optional<QXOutcome> outcome;
        step.run(*pager, [&](const QXOutcome& o) { outcome = o; });
        // Stops the test if no outcome comes, since the later rows build on this one.
        ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }, 120));
        settle();
        EXPECT_EQ(outcome->success(), step.success);
        EXPECT_EQ(pager->rows().count(), step.rows);
        // The count follows the pages, not the search: after the search it stays 15 beside 13
        // matches.
        EXPECT_EQ(pager->count(), static_cast<int64_t>(step.rows));
        EXPECT_EQ(pager->total(), step.total);
        EXPECT_EQ(pager->hasMorePages(), step.more);
        auto sent = server.requestsForAction("getListFormData");
        if (!step.start) {
            // Looks at requests of every kind, so a refused deletion can't slip one through
            // either.
            EXPECT_TRUE(server.requests().empty());
        } else {
            ASSERT_FALSE(sent.empty());
            // Tests the first character: "" means a search, whose request must carry neither start
            // nor limit.
            if (*step.start) {
                EXPECT_EQ(sent.back().field("start"), step.start);
                EXPECT_EQ(sent.back().field("limit"), "15");
            } else {
                EXPECT_FALSE(sent.back().hasField("start"));
                EXPECT_FALSE(sent.back().hasField("limit"));
            }
        }
        if (step.searchResults) {
            EXPECT_EQ(pager->searchResults().count(), *step.searchResults);
        }
    }
    qx::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(deletions, 1);
}

// What each end of a request hands the completion.
TEST_F(QXListPagerTest, TheCompletionTellsARefusalFromALostConnection)
{
    auto pager = formPager();
    // The refusal arrives as an ordinary HTTP 200 answer with success false, so it's no transport
    // failure and its message reaches the completion.
    server.setCannedAnswer({ "deleteFormDatas", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"无权删除"}})", {} });
    std::optional<QXOutcome> refused;
    pager->remove(Value("visit-1"), [&](const QXOutcome& o) { refused = o; });
    ASSERT_TRUE(waitFor([&] { return refused.has_value(); }, 120));
    EXPECT_FALSE(refused->success());
    EXPECT_FALSE(refused->transportFailure());
    EXPECT_EQ(refused->message(), Value("无权删除"));

    server.setFault(devserver::FaultKind::DropConnection, { "getListFormData", -1 });
    std::optional<QXOutcome> lost;
    pager->loadNextPage([&](const QXOutcome& o) { lost = o; });
    ASSERT_TRUE(waitFor([&] { return lost.has_value(); }, 120));
    EXPECT_FALSE(lost->success());
    EXPECT_TRUE(lost->transportFailure());
    // No answer arrived, so there's no server text to pass on; the transport flag alone tells the
    // two failures apart.
    EXPECT_TRUE(lost->message().isNone());
    server.clearFaults();
}
