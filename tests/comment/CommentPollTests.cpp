/*
 * Drives a comment thread's poll against the development server and checks what reaches the list,
 * the store and the server. A poll asks for messages above the last known index in pages of 300,
 * newest first, and goes on until a page is short; the list then holds them oldest first. Starting
 * a thread already polls once, so later counts either include that query, subtract it or clear it
 * away. Tests move time with step, one second at a time, and the fifth idle second brings the next
 * poll.
 */
#include "tests/comment/CommentTestSupport.h"

#include "comment/QXCommentNotifications.h"
#include "platform/base/NotificationCenter.h"
#include "platform/store/ManagedObjectContext.h"

#include <algorithm>
#include <numeric>

using qx::Value;

namespace {

// The run of indexes a thread should hold: contiguous(5, 3) gives 5, 6, 7. Comparing a whole list
// with it catches a gap, a repeat and a wrong order at once.
std::vector<int64_t> contiguous(int64_t from, size_t count)
{
    std::vector<int64_t> indexes(count);
    std::iota(indexes.begin(), indexes.end(), from);
    return indexes;
}

} // namespace

TEST_F(CommentThreadTest, TheDemonstrationThreadArrivesWholeOldestFirstAndIsMarkedRead)
{
    auto thread = startThread(devserver::DevServer::commentThreadTplId, devserver::DevServer::commentThreadInstanceId);

    // The thread holds more messages than a page: the poll reads on until a page is short.
    size_t total = server.commentMessageCount(devserver::DevServer::commentThreadInstanceId);
    ASSERT_GT(total, 300u);
    auto queries = server.requestsForAction("doReportQuery");
    // Two queries suffice only while the thread has fewer than 600 messages; with exactly 600 the
    // second page would be full and a third query would follow.
    ASSERT_EQ(2u, queries.size());
    EXPECT_EQ("0", queries[0].field("start"));
    EXPECT_EQ("300", queries[1].field("start"));
    EXPECT_EQ("300", queries[0].field("limit"));
    EXPECT_EQ("OrderIndex", queries[0].field("sort"));
    EXPECT_EQ("DESC", queries[0].field("dir"));
    // The conditions are looked up by their Id, so their order in the query does not matter.
    Value conditions = Value::fromJSON(queries[0].field("queryString"));
    std::map<std::string, Value> byId;
    for (auto& condition : conditions.items())
        byId[condition.get("Id").stringValue()] = condition;
    EXPECT_EQ("流程", byId["q-cmt-objtype"].get("DestValue").stringValue());
    EXPECT_EQ(devserver::DevServer::commentThreadTplId, byId["q-cmt-objtpl"].get("DestValue").stringValue());
    EXPECT_EQ(devserver::DevServer::commentThreadInstanceId, byId["q-cmt-objinstance"].get("DestValue").stringValue());
    // Nothing is cached yet, so the query asks for every index above 0. Later polls put the last
    // known index here.
    EXPECT_EQ(">", byId["q-cmt-order"].get("Operator").stringValue());
    EXPECT_EQ("0", byId["q-cmt-order"].get("DestValue").stringValue());

    auto indexes = orderIndexes(*thread);
    ASSERT_EQ(total, indexes.size());
    // The pages came in descending order, so an ascending run shows that the thread sorted them
    // and joined the two pages without a gap.
    EXPECT_EQ(contiguous(indexes.front(), total), indexes);
    EXPECT_EQ(indexes.back(), thread->lastMessageIndex());
    EXPECT_FALSE(thread->allImageMessages().empty());
    EXPECT_FALSE(thread->allVoiceMessages().empty());

    // Every kind arrived with its record: texts with mentions, pictures and voices with their files.
    bool mention = false;
    for (auto& message : thread->dataSourceArray()) {
        auto stored = std::static_pointer_cast<QXCommentMessage>(message);
        EXPECT_FALSE(stored->formInstanceId().empty());
        EXPECT_EQ(commentdemo::storageFormId, stored->formTplId());
        mention = mention || !stored->beAtedActors().empty();
        if (messageTypeHasFile(stored->messageType())) {
            EXPECT_EQ(commentdemo::attachmentField, stored->attachmentFieldName());
        }
    }
    EXPECT_TRUE(mention);

    // Each poll tells the server the thread was seen.
    ASSERT_EQ(1u, server.requestsForAction("updateCommentStatus").size());
    EXPECT_EQ(thread->lastMessageIndex(), server.commentReadIndex("zhangwei", devserver::DevServer::commentThreadInstanceId));
}

TEST_F(CommentThreadTest, ThePollRunsAtOnceThenOnEveryFifthIdleSecondAndNeverWhileTheQueueIsBusy)
{
    auto thread = startThread();
    EXPECT_EQ(1u, sent("doReportQuery"));

    // Four seconds bring no query and the fifth does, which fixes the interval from both sides.
    step(4);
    EXPECT_EQ(1u, sent("doReportQuery"));
    step(1);
    EXPECT_EQ(2u, sent("doReportQuery"));

    // Seconds at which any request of the application is in flight do not count.
    server.setFault(devserver::FaultKind::Delay, { "getUserBaseInfo", 1, std::chrono::milliseconds(1500) });
    bool answered = false;
    QXDataService::getUserBaseInfoWithUserId(commentdemo::zhangweiId, [&](const Value&, const QXOutcome&) { answered = true; });
    // Eight seconds would be enough for another poll if they counted. The delayed request is still
    // unanswered throughout, so the count of queries stays at two.
    for (int i = 0; i < 8; ++i)
        qx::RunLoop::main().advance(1);
    qx::RunLoop::main().runUntilIdle();
    EXPECT_EQ(2u, sent("doReportQuery"));
    ASSERT_TRUE(waitFor([&] { return answered; }));
    settle();
    // The count starts from nothing after the answer: four idle seconds are not enough, so none of
    // the busy ones was credited.
    step(4);
    EXPECT_EQ(2u, sent("doReportQuery"));
    step(1);
    EXPECT_EQ(3u, sent("doReportQuery"));

    // The clock moved one second a step all the while.
    qx::Date before = thread->serverTime();
    // Three steps stay short of the next poll, so the difference comes from the clock's own
    // ticking.
    step(3);
    EXPECT_DOUBLE_EQ(3.0, thread->serverTime().timeIntervalSince(before));
}

TEST_F(CommentThreadTest, MoreThanAPageOfNewMessagesArrivesWholeAndEachOnce)
{
    auto thread = startThread();
    EXPECT_TRUE(thread->dataSourceArray().empty());
    EXPECT_EQ(0, thread->lastMessageIndex());

    // 650 messages need three pages, of 300, 300 and 50, and the short one ends the poll.
    server.addCommentMessages(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId, 650, "lina");
    int changesBefore = listChanges;
    step(5);
    auto indexes = orderIndexes(*thread);
    ASSERT_EQ(650u, indexes.size());
    EXPECT_EQ(contiguous(indexes.front(), 650), indexes);
    // The one taken off is the query made when the thread started.
    EXPECT_EQ(3u, server.requestsForAction("doReportQuery").size() - 1);
    EXPECT_GT(listChanges, changesBefore);

    // The next poll asks only for what is newer, and stores nothing twice.
    server.addCommentMessages(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId, 2, "lina");
    step(5);
    indexes = orderIndexes(*thread);
    ASSERT_EQ(652u, indexes.size());
    EXPECT_EQ(contiguous(indexes.front(), 652), indexes);
    auto last = server.requestsForAction("doReportQuery").back();
    // indexes[649] is the last of the first 650 messages, the newest one known before the two were
    // added.
    EXPECT_NE(std::string::npos, last.field("queryString").find("\"DestValue\":\"" + std::to_string(indexes[649]) + "\""));

    // Messages of other people are new; the store holds each record once.
    auto stored = context()->executeFetchRequest(qx::FetchRequest { QXCoreDataStack::commentMessageEntityName });
    EXPECT_EQ(652u, stored.size());
    EXPECT_TRUE(std::static_pointer_cast<QXCommentMessage>(thread->dataSourceArray().front())->isNew());
}

TEST_F(CommentThreadTest, TheCacheIsReadBackAfterARestartBeforeAnyPoll)
{
    size_t total = 0;
    int64_t last = 0;
    {
        auto thread = startThread(devserver::DevServer::commentThreadTplId, devserver::DevServer::commentThreadInstanceId);
        total = thread->dataSourceArray().size();
        last = thread->lastMessageIndex();
        bool heard = false;
        auto subscription = qx::NotificationCenter::defaultCenter().subscribe(QXCommentNotifications::haveReadCommentMessage, [&](const qx::Notification&) { heard = true; });
        thread->close();
        EXPECT_TRUE(heard);
        // Closing must leave nothing unsaved, or the restart below would lose it.
        EXPECT_FALSE(context()->hasChanges());
    }
    restartStore();
    server.clearRequests();
    server.setFault(devserver::FaultKind::Delay, { "getServerTime", 1, std::chrono::milliseconds(200) });

    auto thread = QXCommentThread::create(devserver::DevServer::commentThreadTplId, devserver::DevServer::commentThreadInstanceId, context());
    // Fills the list from the store alone. The thread is not started, so the absence of a query
    // shows that the messages did not come from the server.
    thread->getLocalChatMessage();
    EXPECT_EQ(total, thread->dataSourceArray().size());
    EXPECT_EQ(last, thread->lastMessageIndex());
    EXPECT_EQ(0u, sent("doReportQuery"));

    // Started, it asks only for what came after the cache.
    auto running = startThread(devserver::DevServer::commentThreadTplId, devserver::DevServer::commentThreadInstanceId);
    // An unchanged total shows that the cached messages were not added a second time by the poll.
    EXPECT_EQ(total, running->dataSourceArray().size());
    auto query = server.requestsForAction("doReportQuery").back();
    EXPECT_NE(std::string::npos, query.field("queryString").find("\"DestValue\":\"" + std::to_string(last) + "\""));
}

TEST_F(CommentThreadTest, RowsThatCannotBeMessagesAreSkippedAndNothingIsStoredTwice)
{
    auto thread = startThread();
    // A page of odd rows: no OrderIndex, a wrongly typed one, another thread's, a repeated record, a
    // row that is no record, and "dataObjs" that is no JSON; only the sound ones become messages.
    std::string rows = R"([
        {"CmtMessageType": 1, "CmtMessageContent": "没有序号"},
        {"OrderIndex": "abc", "CmtMessageType": 1, "CmtMessageContent": "序号不是数字"},
        {"OrderIndex": 9001, "CmtObjInstanceId": "wfi-other", "CmtMessageType": 1, "CmtMessageContent": "别的线程"},
        "not a record",
        {"OrderIndex": 9003, "CmtObjInstanceId": "wfi-leave-1", "CmtMessageType": "1", "CmtMessageContent": "数据对象不是 JSON", "dataObjs": "{not json"},
        {"OrderIndex": 9002, "CmtObjInstanceId": "wfi-leave-1", "CmtMessageType": 1, "CmtMessageContent": "正常", "dataObjs": "{\"formInstances\":[{\"tplId\":\"t\",\"instanceId\":\"i\"}]}"},
        {"OrderIndex": 9002, "CmtObjInstanceId": "wfi-leave-1", "CmtMessageType": 1, "CmtMessageContent": "重复"}
    ])";
    // The canned answer serves two queries and pays no heed to their conditions, so the second
    // poll gets the same rows although it asks for newer ones.
    server.setCannedAnswer({ "doReportQuery", 2, 200, "application/json; charset=utf-8",
        R"({"dto":{"success":true,"message":"","total":7,"data":)" + rows + "}}" });
    step(5);
    auto indexes = orderIndexes(*thread);
    // Two of the seven rows remain. They are sorted by index although 9003 came before 9002, and
    // the repeat of 9002 is dropped.
    EXPECT_EQ((std::vector<int64_t> { 9002, 9003 }), indexes);
    auto odd = std::static_pointer_cast<QXCommentMessage>(thread->dataSourceArray()[1]);
    // Unreadable "dataObjs" cost the message only its record ids, not its place in the list. Its
    // type came as the string "1" and was accepted too.
    EXPECT_EQ("数据对象不是 JSON", odd->messageContent());
    EXPECT_TRUE(odd->formInstanceId().empty());
    EXPECT_EQ("i", std::static_pointer_cast<QXCommentMessage>(thread->dataSourceArray()[0])->formInstanceId());

    // The same rows again change nothing.
    step(5);
    // Both the list and the store are checked, since a duplicate could be in the store without
    // showing in the list.
    EXPECT_EQ(2u, orderIndexes(*thread).size());
    EXPECT_EQ(2u, context()->executeFetchRequest(qx::FetchRequest { QXCoreDataStack::commentMessageEntityName }).size());
}

TEST_F(CommentThreadTest, AnAnswerLargerThanThePageGivesOnlyThePageAskedFor)
{
    auto thread = startThread();
    // A server that answers 3,000 rows to a query for 300, the newest first: the poll takes the
    // page it asked for and reads on from there, as after any full page.
    std::string rows;
    // Counts down because the poll asks for the newest first; the first 300 rows are therefore
    // 3000 to 2701.
    for (int index = 3000; index >= 1; --index) {
        rows += rows.empty() ? "[" : ",";
        rows += R"({"OrderIndex":)" + std::to_string(index) + R"(,"CmtObjInstanceId":"wfi-leave-1","CmtMessageType":1,"CmtMessageContent":"第)"
            + std::to_string(index) + R"(条"})";
    }
    server.setCannedAnswer({ "doReportQuery", 1, 200, "application/json; charset=utf-8",
        R"({"dto":{"success":true,"message":"","total":3000,"data":)" + rows + "]}}" });
    server.clearRequests();
    step(5);
    // The oldest index kept is 3000 - 300 + 1 = 2701. The other 2700 rows of the answer are
    // neither listed nor stored.
    EXPECT_EQ(contiguous(2701, 300), orderIndexes(*thread));
    EXPECT_EQ(300u, context()->executeFetchRequest(qx::FetchRequest { QXCoreDataStack::commentMessageEntityName }).size());
    auto queries = server.requestsForAction("doReportQuery");
    // The 300 rows taken make a full page, so the poll asks again from 300. The canned answer is
    // used up by then, and the server's own thread is empty, which ends the poll.
    ASSERT_EQ(2u, queries.size());
    EXPECT_EQ("300", queries[1].field("start"));
}

TEST_F(CommentThreadTest, AFailedPollStoresNothingAndTheNextOneAsksAgain)
{
    auto thread = startThread();
    // 320 messages need two pages, so the failure strikes at the first page with more still to
    // come.
    server.addCommentMessages(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId, 320, "lina");
    // A failed query stores nothing and leaves the index where it was, so nothing is skipped.
    server.setFault(devserver::FaultKind::ServerError, { "doReportQuery", 1 });
    step(5);
    EXPECT_TRUE(thread->dataSourceArray().empty());
    EXPECT_EQ(0, thread->lastMessageIndex());
    // The thread is reported as seen even after a failed query; the one taken off belongs to the
    // poll at the start.
    EXPECT_EQ(1u, server.requestsForAction("updateCommentStatus").size() - 1);

    step(5);
    // The index was still 0, so this poll asks for everything again and gets all 320 over two
    // pages.
    EXPECT_EQ(320u, thread->dataSourceArray().size());
}
