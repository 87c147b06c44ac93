/*
 * Runs the request sender, QXInternetConnecter, against the development server of the fixture and
 * checks both ends: what the server logged and what the caller and the user were told. A test
 * usually arranges a canned answer or a fault, sends through one of the sender's roads, waits
 * until the block has run, then compares outcomes, alerts and request counts. The sender, the HTTP
 * client, the reachability status and the main run loop are shared static state, so limits, faults
 * and recorded alerts are put back between the rounds of a table. The session replay waits on the
 * main run loop's clock, which the tests move forward by hand, so a log-on must have been seen
 * before the clock is advanced.
 */
#include "ServerTestFixture.h"

#include "foundation/QXCommonUtil.h"
#include "platform/base/JSONReader.h"
#include "platform/base/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/Window.h"

#include <algorithm>

#include <optional>
#include <stdexcept>

using qx::Value;
using Request = QXInternetConnecter::Request;

namespace {

// What one envelope-road caller heard.
struct Heard {
    // Plain counters rather than flags, so a block that runs twice shows up as 2 where a test
    // expects 1.
    int successes { 0 };
    std::vector<std::string> messages;
    int transportFailures { 0 };
    // How each transport failure came about.
    std::vector<QXOutcome::Transport> transports;
    // Filled on success alone; after a refusal or a failure it keeps its initial value.
    Value data;

    // Counts how the request ended: a refusal keeps the server's message, every end other than a
    // success or a refusal counts as a transport failure, and a second call counts too.
    QXInternetConnecter::AnswerBlock completion()
    {
        // The block keeps the address of this object, so a Heard must neither move nor be
        // destroyed before its request has ended. The tests therefore declare it as a local and
        // wait on ended() when they need the result.
        return [this](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (outcome.success()) {
                ++successes;
                data = answer.envelope->data();
            } else if (outcome.wasRefused())
                messages.push_back(outcome.message().stringValue());
            else
                ++transportFailures;
            // Checked apart from the chain above because the two tallies differ: an unreadable
            // answer raises transportFailures but is not of kind TransportFailed. An HTTP 500 thus
            // gives transportFailures 1 and an empty transports list, while a dropped connection
            // gives 1 and one entry.
            if (outcome.kind() == QXOutcome::Kind::TransportFailed)
                transports.push_back(outcome.transport());
        };
    }
    // Made for waiting: it turns true at the first end and cannot tell a second one. A test that
    // cares about repeats calls settle() and then compares the counters exactly.
    bool ended() const { return successes + transportFailures + static_cast<int>(messages.size()) > 0; }
};

// Sends on the envelope road and returns without waiting. The result lands in heard later, so the
// caller must keep that object alive until then.
void send(const std::string& endpoint, const Value& params, Heard& heard)
{
    QXInternetConnecter::requestWithBaseUrl(endpoint, params, heard.completion());
}

// The errors logged while it lives.
struct LogCapture {
    // Only the level and the sink are changed here; the former level was already stored by the
    // member initialiser of level, which runs before this body. Moving that read below setLevel
    // would save Error and lose the level to restore.
    LogCapture()
    {
        qx::Log::setLevel(qx::Log::Level::Error);
        qx::Log::setSink([this](qx::Log::Level, std::string_view line) { lines.emplace_back(line); });
    }
    // The sink goes first because it writes into lines, which is destroyed right after this body.
    // The sink is cleared, not put back to an earlier one, so captures must not be nested.
    ~LogCapture()
    {
        qx::Log::setSink(nullptr);
        qx::Log::setLevel(level);
    }
    // Read before the constructor body changes the level, so it holds the value the destructor has
    // to restore.
    qx::Log::Level level { qx::Log::level() };
    std::vector<std::string> lines;
};

// The actions of the logged requests, sorted: requests that run side by side arrive in any order.
std::vector<std::string> actionsOf(const std::vector<devserver::LoggedRequest>& requests)
{
    std::vector<std::string> actions;
    for (auto& request : requests)
        actions.push_back(request.action);
    // Expected lists must be written in alphabetical order too, or the comparison fails although
    // the right requests arrived.
    std::sort(actions.begin(), actions.end());
    return actions;
}

} // namespace

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SenderTest : public ServerTest { };

// Follows three requests from their parameters to what the server parsed: the action travels in
// the query, the remaining parameters as form fields, and the upload as a multipart file.
TEST_F(SenderTest, BuildsTheAddressAndBodyAsTheServerReadsThem)
{
    logOn();
    Heard heard[4];
    send(dataEndpoint(), Value::dictionary({ { "action", "getServerTime" } }), heard[0]);
    // The awkward characters are placed on both sides on purpose: in the action, which becomes
    // part of the address, and in a field name and value, which travel in the body and must come
    // back unchanged. The number 15 arrives as the text "15".
    send(dataEndpoint(), Value::dictionary({ { "action", "get Data&x=中" }, { "limit", 15 }, { "名称", "a b&c" } }), heard[1]);
    QXInternetConnecter::uploadFileWithBaseUrl(dataEndpoint(), Value::dictionary({ { "action", "uploadFile" }, { "formTplId", "F" } }),
        { { "first.bin", "one" }, { "second.bin", "two" } }, {}, {}, {});
    ASSERT_TRUE(waitForServer(3));
    // The log shows that the requests arrived, not that their answers came back; heard[0] is
    // checked below, so the answers need time to be delivered.
    settle();

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The three run side by side; put them in the order they were sent.
    std::sort(requests.begin(), requests.end(), [](auto& a, auto& b) {
        // Gives three distinct ranks, which makes the order certain: 0 for the exact server-time
        // query, 1 for the other request without a file, 2 for the upload. Without it the indices
        // used below would depend on which request reached the server first.
        auto rank = [](const devserver::LoggedRequest& r) { return r.query == "action=getServerTime" ? 0 : r.files.empty() ? 1 : 2; };
        return rank(a) < rank(b);
    });
    EXPECT_EQ(requests[0].path, "/BPMService/BPMAsyncServiceHandler.ashx");
    EXPECT_EQ(requests[0].query, "action=getServerTime");
    EXPECT_TRUE(requests[0].fields.empty());
    EXPECT_EQ(heard[0].successes, 1);

    // The action keeps "&" and "=" but has its space and its Chinese letter escaped.
    EXPECT_EQ(requests[1].query, "action=get%20Data&x=%E4%B8%AD");
    EXPECT_EQ(requests[1].field("limit"), "15");
    EXPECT_EQ(requests[1].field("名称"), "a b&c");

    // Two files were handed over and one arrives: the second, under the field name "file".
    ASSERT_EQ(requests[2].files.size(), 1u);
    EXPECT_EQ(requests[2].files[0].fieldName, "file");
    EXPECT_EQ(requests[2].files[0].fileName, "second.bin");
    EXPECT_EQ(requests[2].files[0].content, "two");
    EXPECT_EQ(requests[2].field("formTplId"), "F");
}

// Walks through the consent for mobile data: requests are held behind one question, released
// together by the answer, and the consent lives until a request is built on Wi-Fi.
TEST_F(SenderTest, MobileDataAsksOnceAndTheAnswerCoversEveryWaitingRequest)
{
    logOn();
    qx::Reachability::setDeviceStatus(qx::NetworkStatus::ReachableViaWWAN);
    Heard heard[5];
    const char* actions[] = { "getProductFields", "getIntegrateReportTplList", "getSystemMenus" };
    for (int i = 0; i < 3; ++i)
        send(dataEndpoint(), Value::dictionary({ { "action", actions[i] } }), heard[i]);
    // Three sends have put up one question; the second and third join the queue behind it instead
    // of asking again.
    EXPECT_EQ(shown.questions, std::vector<std::string> { "温馨提示" });
    EXPECT_EQ(QXInternetConnecter::pendingRequestCount(), 3u);
    EXPECT_FALSE(QXInternetConnecter::allowedHTTPRequest());
    settle();
    // Checked after settle(), so a request that slipped past the question would have had time to
    // reach the server and be logged.
    EXPECT_TRUE(server.requests().empty());

    // Index 1 is the button that goes on, index 0 the one that refuses.
    answerQuestion(1);
    ASSERT_TRUE(waitForServer(3));
    settle();
    EXPECT_EQ(actionsOf(server.requests()), (std::vector<std::string> { "getIntegrateReportTplList", "getProductFields", "getSystemMenus" }));
    EXPECT_TRUE(QXInternetConnecter::allowedHTTPRequest());

    // Consent lasts while mobile data does.
    send(dataEndpoint(), Value::dictionary({ { "action", "getServerTime" } }), heard[3]);
    // Still one question in total: this fourth request is sent under the consent given above.
    EXPECT_EQ(shown.questions.size(), 1u);
    ASSERT_TRUE(waitFor([&] { return heard[3].ended(); }));

    // A request built on Wi-Fi ends the consent; the next one on mobile data asks again.
    qx::Reachability::setDeviceStatus(qx::NetworkStatus::ReachableViaWiFi);
    // The order of these lines matters. The consent is dropped when a request is built on Wi-Fi,
    // so the status must be Wi-Fi at this send; switching back to mobile data without a send in
    // between would leave the consent standing and the count below at 1.
    send(dataEndpoint(), Value::dictionary({ { "action", "getServerTime" } }), heard[4]);
    qx::Reachability::setDeviceStatus(qx::NetworkStatus::ReachableViaWWAN);
    Heard later;
    send(dataEndpoint(), Value::dictionary({ { "action", "getServerTime" } }), later);
    EXPECT_EQ(shown.questions.size(), 2u);
    settle();
}

// Holds three requests from two roads behind the question and refuses it, which must end all of
// them as failed on the way without one reaching the server.
TEST_F(SenderTest, RefusingMobileDataEndsEveryWaitingRequestThroughItsFailurePath)
{
    qx::Reachability::setDeviceStatus(qx::NetworkStatus::ReachableViaWWAN);
    Heard heard[2];
    send(dataEndpoint(), Value::dictionary({ { "action", "getServerTime" } }), heard[0]);
    send(dataEndpoint(), Value::dictionary({ { "action", "getSystemMenus" } }), heard[1]);
    // A list instead of a single value, so that comparing it with a one-element vector also proves
    // that the block ran exactly once.
    std::vector<QXOutcome::Kind> redirectEnds;
    QXInternetConnecter::redirectRequestWithBaseUrl(dataEndpoint(), Value::dictionary({ { "action", "downloadFileAttachments" } }),
        [&](const qx::HTTPHeaders& headers, const QXOutcome& outcome) {
            EXPECT_TRUE(headers.get("Location").empty());
            redirectEnds.push_back(outcome.kind());
        });
    answerQuestion(0);

    // No wait stands between the answer and these checks: the failure blocks must have run by the
    // time answerQuestion returns.
    EXPECT_EQ(heard[0].transportFailures, 1);
    EXPECT_EQ(heard[1].transportFailures, 1);
    EXPECT_EQ(redirectEnds, std::vector { QXOutcome::Kind::TransportFailed });
    // One dismissal of the progress display serves all three requests. No alert follows either,
    // since the user made the choice.
    EXPECT_EQ(shown.hudDismissals, 1);
    EXPECT_TRUE(shown.alerts.empty());
    EXPECT_EQ(QXInternetConnecter::pendingRequestCount(), 0u);
    settle();
    EXPECT_TRUE(server.requests().empty());
}

// Takes two requests through an expired session: both are refused, one log-on is made for the two,
// both are held for five seconds and then sent again in their first order. The clock is advanced
// in steps to pin the moment of the replay.
TEST_F(SenderTest, ExpiredSessionLogsOnOnceAndReplaysHeldRequestsInOrderAfterTheWait)
{
    logOn();
    server.expireSessions();
    // The second answer comes later, so the two are held in the order they were sent.
    server.setFault(devserver::FaultKind::Delay, { "getProductFields", 1, std::chrono::milliseconds(300) });
    Heard first, second;
    send(dataEndpoint(), Value::dictionary({ { "action", "getIntegrateReportTplList" } }), first);
    send(dataEndpoint(), Value::dictionary({ { "action", "getProductFields" } }), second);

    // Three requests are the two refused reads and the single log-on that the first refusal
    // started.
    ASSERT_TRUE(waitForServer(3));
    settle();
    // The second refusal arrives while the log-on is already under way, so it joins the held
    // requests instead of starting another one. The count of 2 below shows that both are held.
    EXPECT_EQ(server.requestsForAction("logOn").size(), 1u);
    EXPECT_TRUE(QXInternetConnecter::relogonInProgress());
    EXPECT_EQ(QXInternetConnecter::relogonRequestCount(), 2u);
    EXPECT_FALSE(first.ended());
    EXPECT_FALSE(second.ended());

    auto logon = server.requestsForAction("logOn")[0];
    EXPECT_EQ(logon.path, "/BPMService/BPMServiceHandler.ashx");
    EXPECT_EQ(logon.field("tenantName"), devserver::DevServer::demoTenant);
    EXPECT_EQ(logon.field("userName"), devserver::DevServer::demoUser);
    EXPECT_EQ(logon.field("password"), devserver::DevServer::demoPassword);
    // The field must be missing altogether, which an empty value would not show; hence hasField
    // and not a comparison of field.
    EXPECT_FALSE(logon.hasField("checkCode"));

    // Nothing is replayed before the five seconds are over.
    qx::RunLoop::main().advance(4.9);
    settle();
    EXPECT_EQ(server.requests().size(), 3u);
    // The server holds the replays back, so the client's queue still shows them in the order sent.
    server.setFault(devserver::FaultKind::Delay, { "", 2, std::chrono::milliseconds(300) });
    qx::RunLoop::main().advance(0.1);
    // Taken right after the clock step, before an answer can empty the queue. The client's queue
    // gives the order of sending, which the server's log cannot, because parallel requests arrive
    // in either order.
    auto replays = qx::HTTPClient::shared().operations();
    ASSERT_EQ(replays.size(), 2u);
    EXPECT_NE(replays[0]->url().find("action=getIntegrateReportTplList"), std::string::npos);
    EXPECT_NE(replays[1]->url().find("action=getProductFields"), std::string::npos);
    EXPECT_TRUE(replays[0]->parsesJSONAnswer() && replays[1]->parsesJSONAnswer()) << "replays are envelopes still";
    ASSERT_TRUE(waitFor([&] { return first.ended() && second.ended(); }));

    auto requests = server.requests();
    // Five are the two refused reads, the log-on and the two replays. Skipping the first three
    // below leaves the replays, compared as a sorted list because their arrival order is open.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(actionsOf({ requests.begin() + 3, requests.end() }), (std::vector<std::string> { "getIntegrateReportTplList", "getProductFields" }));
    EXPECT_EQ(first.successes, 1);
    EXPECT_EQ(second.successes, 1);
    EXPECT_FALSE(QXInternetConnecter::relogonInProgress());
    EXPECT_TRUE(shown.alerts.empty());
}

// Covers the other end of a renewal: the log-on itself is refused. The held request must then end,
// and the state must be left clean enough for a later expiry to start a fresh log-on.
TEST_F(SenderTest, RefusedRelogonEndsTheHeldRequestsAndTheNextExpiryTriesAgain)
{
    logOn();
    server.expireSessions();
    server.setRefusePassword(true);
    Heard held;
    send(dataEndpoint(), Value::dictionary({ { "action", "getProductFields" } }), held);
    // The clock is not advanced here. A refused log-on ends the held request straight away,
    // without the five-second wait that a replay needs.
    ASSERT_TRUE(waitFor([&] { return held.ended(); }));
    EXPECT_EQ(held.transportFailures, 1);
    // The refusal concerned the log-on, not this request, so the caller gets a failure and no
    // server message.
    EXPECT_TRUE(held.messages.empty());
    EXPECT_FALSE(QXInternetConnecter::relogonInProgress());
    EXPECT_EQ(QXInternetConnecter::relogonRequestCount(), 0u);

    server.setRefusePassword(false);
    Heard again;
    send(dataEndpoint(), Value::dictionary({ { "action", "getProductFields" } }), again);
    settle();
    // Two in total: the refused log-on from above and the new one. A renewal still marked as
    // running would have kept the second from being sent.
    EXPECT_EQ(server.requestsForAction("logOn").size(), 2u);
    qx::RunLoop::main().advance(5);
    ASSERT_TRUE(waitFor([&] { return again.ended(); }));
    EXPECT_EQ(again.successes, 1);
}

// Checks which credentials a renewal uses after two log-ons in a row: those of the latest, even
// when it has no password. Reusing the password of the earlier account would send it along with a
// different user name.
TEST_F(SenderTest, RelogonAfterATryOutLogOnSendsNoPassword)
{
    logOn();
    // A try-out log-on follows a real one: its names come without a password.
    logOn("tiyan_xiaoshou", "");
    server.expireSessions();
    Heard held;
    send(dataEndpoint(), Value::dictionary({ { "action", "getProductFields" } }), held);
    // The two requests are the refused read and the log-on it causes; the replay follows only once
    // the clock has moved.
    ASSERT_TRUE(waitForServer(2));
    settle();
    auto logon = server.requestsForAction("logOn");
    ASSERT_EQ(logon.size(), 1u);
    EXPECT_EQ(logon[0].field("userName"), "tiyan_xiaoshou");
    // Asks whether the field exists, since an empty password field and a missing one would read
    // alike through field().
    EXPECT_FALSE(logon[0].hasField("password"));
    qx::RunLoop::main().advance(5);
    ASSERT_TRUE(waitFor([&] { return held.ended(); }));
    EXPECT_EQ(held.successes, 1);
}

// Shows that one and the same server message is handled in two ways. With an open session the
// password message ends it, with an alert and the tab bar dismissed; on the log-on screen it is an
// ordinary message for the caller.
TEST_F(SenderTest, ServerMessagesReachTheCallerAndPasswordChangeDismissesTheTabBar)
{
    std::string passwordError = QXCommonUtil::getLocalizedStringWithKey("passwordError");
    struct Case {
        const char* name;
        std::string message;
        // The deciding input: the second and third rows send the same message and differ in this
        // flag alone.
        bool sessionActive;
        bool callerHearsMessage;
        int tabBarDismissals;
        std::vector<std::string> alerts;
    } cases[] = {
        { "other message", "表单不存在", true, true, 0, {} },
        { "password changed while logged on", passwordError, true, false, 1, { "登录密码已被修改" } },
        { "wrong password on the log-on screen", passwordError, false, true, 0, {} },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorders belong to the fixture and gather across rounds, so both are emptied before
        // a round; otherwise the alert of the second row would still be there in the third.
        shown = {};
        session->tabBarDismissals = 0;
        session->setUserActive(c.sessionActive);
        devserver::CannedAnswer answer;
        answer.target = "getProductFields";
        answer.count = 1;
        // Built as a Value and serialised, so that quoting and escaping of the message are left to
        // the writer.
        answer.body = Value::dictionary({ { "dto", Value::dictionary({ { "success", false }, { "message", c.message } }) } }).toJSON();
        server.setCannedAnswer(answer);
        Heard heard;
        send(dataEndpoint(), Value::dictionary({ { "action", "getProductFields" } }), heard);
        // Waits for the request to be logged and the client's queue to be empty, because in the
        // second row the caller hears no message to wait for. Blocks may still be queued on the
        // main run loop at that point, so the loop is drained before the checks.
        ASSERT_TRUE(waitFor([&] { return server.requestsForAction("getProductFields").size() == 1 && qx::HTTPClient::shared().operationCount() == 0; }));
        qx::RunLoop::main().runUntilIdle();
        EXPECT_EQ(heard.messages.size(), c.callerHearsMessage ? 1u : 0u);
        EXPECT_EQ(session->tabBarDismissals, c.tabBarDismissals);
        EXPECT_EQ(shown.alerts, c.alerts);
        // The wait above looks for exactly one logged request; without clearing, the next round
        // would count two and time out.
        server.clearRequests();
    }
}

// Covers answers that carry no message for the caller. The status picks the alert: 5xx, 4xx and
// 3xx have their own texts with the code, while a 200 that cannot be used as an envelope gets the
// unreadable title.
TEST_F(SenderTest, AnswersWithoutMessageAlertByStatusClassAndEndTheCaller)
{
    struct Case {
        int status;
        std::string body;
        std::string alert;
    } cases[] = {
        { 500, "<html><body>Server Error</body></html>", "服务器错误，HTTP状态码：500" },
        { 404, "", "请求错误，HTTP状态码：404" },
        { 302, "", "重定向，HTTP状态码：302" },
        { 200, "not json", QXInternetConnecter::unreadableAnswerTitle },
        { 200, "{\"dto\":{\"success\":false}}", QXInternetConnecter::unreadableAnswerTitle },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.status);
        shown = {};
        devserver::CannedAnswer answer;
        answer.target = "getProductFields";
        answer.count = 1;
        answer.status = c.status;
        answer.body = c.body;
        // Gives the redirect a real target. The expected alert names 302, so the envelope road
        // must stop at the redirect and not fetch the address behind it.
        if (c.status == 302)
            answer.headers.emplace_back("Location", server.baseUrl() + "/elsewhere");
        server.setCannedAnswer(answer);
        Heard heard;
        send(dataEndpoint(), Value::dictionary({ { "action", "getProductFields" } }), heard);
        ASSERT_TRUE(waitFor([&] { return heard.ended(); }));
        EXPECT_EQ(shown.alerts, std::vector<std::string> { c.alert });
        // These ends are neither a success nor a refusal, so Heard counts them as transport
        // failures although an answer did arrive.
        EXPECT_EQ(heard.transportFailures, 1);
        EXPECT_TRUE(heard.messages.empty());
        EXPECT_EQ(heard.successes, 0);
    }
}

// Maps what can happen to a request onto the kind, status and message of its outcome, and checks
// who has informed the user. The HTTP status is given for answers that arrived but were unreadable
// and is 0 for the refused and unanswered ones.
TEST_F(SenderTest, TheOutcomeSaysWhatBecameOfTheRequest)
{
    logOn();
    using Kind = QXOutcome::Kind;
    // Prepares one answer for one request, so it is used up by the round that arranged it.
    auto canned = [&](const char* action, int status, std::string body) {
        devserver::CannedAnswer answer;
        answer.target = action;
        answer.count = 1;
        answer.status = status;
        answer.body = std::move(body);
        server.setCannedAnswer(answer);
    };
    struct Case {
        const char* name;
        // Run just before the send of its own row, not when the table is built; otherwise the
        // faults and limits of all rows would be in force at once.
        std::function<void()> arrange;
        const char* action;
        Kind kind;
        int httpStatus;
        std::string message;
    } cases[] = {
        { "refused", [&] { canned("getProductFields", 200, R"({"dto":{"success":false,"message":"不允许"}})"); }, "getProductFields",
            Kind::Refused, 0, "不允许" },
        { "not JSON", [&] { canned("getProductFields", 200, "<html>Gateway</html>"); }, "getProductFields", Kind::UnreadableAnswer, 200, "" },
        { "error page", [&] { canned("getProductFields", 500, "<html>Server Error</html>"); }, "getProductFields", Kind::UnreadableAnswer,
            500, "" },
        { "envelope without message", [&] { canned("getProductFields", 200, R"({"dto":{"success":false}})"); }, "getProductFields",
            Kind::UnreadableAnswer, 200, "" },
        { "answer past the limit",
            [&] {
                // A well-formed success whose text alone is 4096 bytes, against a limit lowered to
                // 1024. The size is therefore the one reason for it to be turned down, and the
                // status stays 200.
                canned("getProductFields", 200, R"({"dto":{"success":true,"data":")" + std::string(4096, 'x') + R"("}})");
                auto limits = QXInternetConnecter::limits();
                limits.maximumAnswerBytes = 1024;
                QXInternetConnecter::setLimits(limits);
            },
            "getProductFields", Kind::UnreadableAnswer, 200, "" },
        { "read whose connection broke", [&] { server.setFault(devserver::FaultKind::DropConnection, { "getProductFields", -1 }); },
            "getProductFields", Kind::TransportFailed, 0, "" },
        { "change whose answer was lost", [&] { server.setFault(devserver::FaultKind::DropAfterStoring, { "saveFormData", -1 }); },
            "saveFormData", Kind::AnswerLost, 0, "" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        std::optional<QXOutcome> heard;
        // All rows share these parameters: the save needs the form fields, and the canned reads
        // are not affected by them.
        QXInternetConnecter::requestWithBaseUrl(dataEndpoint(),
            Value::dictionary({ { "action", c.action }, { "formTplId", "tpl-controls" }, { "JsonFormData", "{}" } }),
            [&](const QXEnvelopeAnswer&, const QXOutcome& outcome) { heard = outcome; });
        ASSERT_TRUE(waitFor([&] { return heard.has_value(); }));
        settle();
        // Faults, canned answers and limits outlast a request. They are put back here, after
        // settle() and before the checks, so a row cannot change the conditions of the next; the
        // small answer limit above would otherwise cut off later answers.
        server.clearFaults();
        server.clearCannedAnswers();
        QXInternetConnecter::setLimits({});
        EXPECT_EQ(heard->kind(), c.kind);
        EXPECT_EQ(heard->httpStatus(), c.httpStatus);
        EXPECT_EQ(heard->message().stringValue(), c.message);
        // The sender has told the user of every end but the refusal, whose message is the caller's.
        EXPECT_EQ(heard->shownBySender(), c.kind != Kind::Refused);
    }
}

// Checks that the number of values an answer may hold depends on the request. A list of 40000
// records is too large for a page of fifteen rows, whereas 60000 are accepted for an action
// without a bound of its own.
TEST_F(SenderTest, EachKindOfAnswerHasItsOwnBoundOfValues)
{
    // An envelope whose data is a list of that many empty records.
    auto records = [](size_t count) {
        std::string body = R"({"dto":{"success":true,"total":1,"data":[)";
        // The comma goes before each record except the first, so records(3) yields the list
        // [{},{},{}] and records(0) an empty one.
        for (size_t i = 0; i < count; ++i)
            body += i ? ",{}" : "{}";
        return body + "]}}";
    };
    // The limit is given as text here and as a number in the checks at the end; the bound has to
    // be worked out from both forms.
    Value page = Value::dictionary({ { "action", "getListFormData" }, { "start", 0 }, { "limit", "15" } });
    Value attachments = Value::dictionary({ { "action", "getFileAttachments" }, { "formTplId", "tpl-controls" } });
    Value other = Value::dictionary({ { "action", "getProductFields" } });
    struct Case {
        const char* name;
        Value params;
        size_t records;
        bool readable;
    } cases[] = {
        { "a page of fifteen rows", page, 15, true },
        { "a page of fifteen rows answered with forty thousand", page, 40000, false },
        { "an attachment list of a thousand", attachments, 1000, true },
        { "an attachment list of sixty thousand", attachments, 60000, false },
        { "another answer of sixty thousand", other, 60000, true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown = {};
        devserver::CannedAnswer answer;
        answer.target = c.params.get("action").stringValue();
        answer.count = 1;
        answer.body = records(c.records);
        server.setCannedAnswer(answer);
        std::optional<QXOutcome> heard;
        size_t received = 0;
        QXInternetConnecter::requestWithBaseUrl(dataEndpoint(), c.params,
            [&](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
                // Read before the outcome is looked at, so the sender must hand over an envelope
                // for refused sizes as well, not a null pointer.
                received = answer.envelope->data().count();
                heard = outcome;
            });
        ASSERT_TRUE(waitFor([&] { return heard.has_value(); }));
        if (c.readable) {
            EXPECT_TRUE(heard->success());
            EXPECT_EQ(received, c.records);
            EXPECT_TRUE(shown.alerts.empty());
        } else {
            // Well formed and refused only for its size: too large, not unreadable.
            EXPECT_TRUE(heard->answerUnreadable());
            EXPECT_EQ(shown.alerts, std::vector<std::string> { QXInternetConnecter::answerTooLargeTitle });
        }
    }
    // The bound of a page follows the rows it asks for, and never passes the reader's own.
    EXPECT_LT(QXInternetConnecter::maximumAnswerValues(page), QXInternetConnecter::maximumAnswerValues(Value::dictionary({ { "limit", 50 } })));
    EXPECT_EQ(QXInternetConnecter::maximumAnswerValues(Value::dictionary({ { "limit", 100000000 } })), qx::JSONReader::defaultMaximumElements);
}

// A list answer whose data is null or absent has no rows: its caller is handed the empty list. One
// whose data is another thing (a text, a number, a dictionary) is unreadable, told once as such, and
// never reaches its caller as an empty list; a list that is a list, empty or not, is the list. The
// message counts are a dictionary the same way.
TEST_F(SenderTest, ListAnswersOfAnotherShapeAreUnreadableAndNullListsAreEmpty)
{
    // The data as the answer holds it; none: the answer leaves it out.
    struct Case {
        // Pairs an action with a data value, since the action decides what shape is wanted. The
        // same null becomes an empty list for getListFormData, is unreadable for getMyMessageCount
        // and stays null for getProductFields.
        const char* action;
        // Literal JSON put into the body. The text "null" and a null pointer are two different
        // cases: the first sends data with the value null, the second leaves the data member out.
        const char* data;
        bool readable;
        // What the caller is handed when readable.
        const char* handed;
    } cases[] = {
        { "getDetailToDoList", "null", true, "[]" },
        { "getDetailToDoList", nullptr, true, "[]" },
        { "getDetailToDoList", R"("oops")", false, nullptr },
        { "getDetailToDoList", "[]", true, "[]" },
        { "getPositionFocus", "null", true, "[]" },
        { "getPositionFocus", "{}", false, nullptr },
        { "getAllMyMessage", nullptr, true, "[]" },
        { "getAllMyMessage", R"("oops")", false, nullptr },
        { "getListArticle", "null", true, "[]" },
        { "getListArticle", "0", false, nullptr },
        { "getListArticle", R"([{"Id":"a"}])", true, R"([{"Id":"a"}])" },
        { "getListFormData", "null", true, "[]" },
        { "getListFormData", "7", false, nullptr },
        { "getListFormData", R"({"rows":[]})", false, nullptr },
        { "getListFormData", "[]", true, "[]" },
        { "getListWorkflowData", nullptr, true, "[]" },
        { "getListWorkflowData", R"("oops")", false, nullptr },
        { "getMyMessageCount", "null", false, nullptr },
        { "getMyMessageCount", "[]", false, nullptr },
        { "getMyMessageCount", R"({"1":2,"3":0})", true, R"({"1":2,"3":0})" },
        { "getProductFields", "null", true, "null" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " answering " + (c.data ? c.data : "no data"));
        shown = {};
        // Puts the body together from pieces. With data "[]" it reads
        // {"dto":{"success":true,"total":0,"data":[]}}, and with a null pointer
        // {"dto":{"success":true,"total":0}}.
        server.setCannedAnswer({ c.action, 1, 200, "application/json; charset=utf-8",
            std::string(R"({"dto":{"success":true,"total":0)") + (c.data ? std::string(R"(,"data":)") + c.data : std::string()) + "}}", {} });
        std::optional<QXOutcome> heard;
        Value data;
        QXInternetConnecter::requestWithBaseUrl(dataEndpoint(), Value::dictionary({ { "action", c.action }, { "start", 0 }, { "limit", "15" } }),
            [&](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
                // Copied out on failure too, so that the unreadable rows can prove that nothing
                // list-like was handed over.
                data = answer.envelope->data();
                heard = outcome;
            });
        ASSERT_TRUE(waitFor([&] { return heard.has_value(); }));
        if (c.readable) {
            EXPECT_TRUE(heard->success());
            // The expected text is parsed and written again, so both sides have the writer's
            // format and spacing cannot make them differ.
            EXPECT_EQ(data.toJSON(), Value::fromJSON(c.handed).toJSON());
            EXPECT_TRUE(shown.alerts.empty());
            // The checks below are for unreadable rows, where handed is a null pointer and must
            // not be parsed.
            continue;
        }
        EXPECT_TRUE(heard->answerUnreadable());
        EXPECT_TRUE(heard->shownBySender());
        EXPECT_TRUE(data.isNoneOrNull()) << "the caller is handed nothing to take for a list";
        EXPECT_EQ(shown.alerts, std::vector<std::string> { QXInternetConnecter::unreadableAnswerTitle });
    }
}

// Joins two concerns of the sender's success path: an answer without the dto wrapper still counts
// as a success, and an exception thrown by the caller's block must not disturb the requests after
// it.
TEST_F(SenderTest, TopLevelSuccessWithoutEnvelopeSucceedsAndAThrowingCallerIsContained)
{
    devserver::CannedAnswer answer;
    answer.target = "getProductFields";
    // There is no dto here, so the list at the top level does not become the envelope's data; the
    // caller finds it in the raw bytes instead.
    answer.body = R"({"success":true,"data":[1,2]})";
    server.setCannedAnswer(answer);
    // The caller's fault is contained, but written to the log.
    LogCapture logged;
    std::string bytes;
    QXInternetConnecter::requestWithBaseUrl(dataEndpoint(), Value::dictionary({ { "action", "getProductFields" } }),
        [&](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            EXPECT_TRUE(outcome.success());
            // Stored before the throw because the wait below depends on it; after the throw
            // nothing more of this block runs.
            bytes = answer.bytes;
            EXPECT_TRUE(answer.envelope->data().isNone());
            throw std::runtime_error("caller fault");
        });
    ASSERT_TRUE(waitFor([&] { return !bytes.empty(); }));
    EXPECT_EQ(bytes, answer.body);
    // The line joins the place where the exception was caught and the text it carried. Comparing
    // the whole vector also shows that nothing else was logged as an error.
    EXPECT_EQ(logged.lines, std::vector<std::string> { "a request's completion: caught caller fault" });

    // A second request through the same sender shows that the exception left neither the queue nor
    // the main loop stuck.
    Heard after;
    send(dataEndpoint(), Value::dictionary({ { "action", "getProductFields" } }), after);
    ASSERT_TRUE(waitFor([&] { return after.ended(); }));
    EXPECT_EQ(after.successes, 1);
    EXPECT_TRUE(shown.alerts.empty());
}

// Separates the few actions that may be sent without a listener from the rest. The first two calls
// go out and report their end; the later two are dropped with a logged error.
TEST_F(SenderTest, OnlyTheAppsOwnRecordsGoOutWithoutACallerThatHearsTheEnd)
{
    logOn();
    // The records the app keeps of itself go out unawaited; the hook after their end runs once
    // whatever the answer, a refusal included.
    server.setCannedAnswer({ "updateCommentStatus", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"评论不存在"}})", {} });
    int ended = 0;
    for (const char* action : { "updateMessageStatusByType", "updateCommentStatus" })
        QXInternetConnecter::sendWithoutAwaitingAnswer(dataEndpoint(), Value::dictionary({ { "action", action }, { "type", "1" } }), [&] { ++ended; });
    // One of the two is refused by the canned answer, yet the hook is expected to run for both, as
    // it tells of the end and not of success.
    ASSERT_TRUE(waitFor([&] { return ended == 2; }));
    settle();
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(server.requestsForAction("updateMessageStatusByType").size(), 1u);
    EXPECT_EQ(server.requestsForAction("updateCommentStatus").size(), 1u);
    EXPECT_TRUE(shown.alerts.empty()) << "a refusal of a record nobody awaits is shown to nobody";

    // Any other request must have a caller that hears its end: without one it is not sent.
    LogCapture logged;
    QXInternetConnecter::sendWithoutAwaitingAnswer(dataEndpoint(), Value::dictionary({ { "action", "saveFormData" } }), [&] { ++ended; });
    QXInternetConnecter::requestWithBaseUrl(dataEndpoint(), Value::dictionary({ { "action", "getProductFields" } }), nullptr);
    // Checked right after the calls with no wait: neither request was put in the queue. The two
    // logged lines stand for the two dropped calls.
    EXPECT_EQ(qx::HTTPClient::shared().operationCount(), 0u);
    EXPECT_EQ(logged.lines.size(), 2u);
    Heard after;
    send(dataEndpoint(), Value::dictionary({ { "action", "getProductFields" } }), after);
    ASSERT_TRUE(waitFor([&] { return after.ended(); }));
    EXPECT_EQ(server.requestsForAction("getProductFields").size(), 1u);
    EXPECT_TRUE(server.requestsForAction("saveFormData").empty());
    // Still 2: the hook of the dropped save was not run, so a caller must not count on it when the
    // action is outside the permitted ones.
    EXPECT_EQ(ended, 2);
}

// One connection failure takes down everything in flight. Two slow requests are pending when a
// third is dropped; all three callers must hear a failure while the user sees one alert.
TEST_F(SenderTest, TransportFailureCancelsEveryRequestWithOneAlertAndEveryCallerHears)
{
    logOn();
    // The three-second delay keeps both menu requests open until the drop happens. The count of -1
    // leaves the fault in force for more than one request, which both slow requests and a retried
    // read depend on.
    server.setFault(devserver::FaultKind::Delay, { "getSystemMenus", -1, std::chrono::milliseconds(3000) });
    server.setFault(devserver::FaultKind::DropConnection, { "getProductFields", -1 });
    Heard slow[2], dropped;
    send(dataEndpoint(), Value::dictionary({ { "action", "getSystemMenus" } }), slow[0]);
    send(dataEndpoint(), Value::dictionary({ { "action", "getSystemMenus" } }), slow[1]);
    send(dataEndpoint(), Value::dictionary({ { "action", "getProductFields" } }), dropped);
    ASSERT_TRUE(waitFor([&] { return dropped.ended() && slow[0].ended() && slow[1].ended(); }));
    EXPECT_EQ(shown.alerts, std::vector<std::string> { QXInternetConnecter::networkFailureTitle });
    EXPECT_EQ(dropped.transportFailures, 1);
    EXPECT_EQ(slow[0].transportFailures, 1);
    EXPECT_EQ(slow[1].transportFailures, 1);
    EXPECT_EQ(qx::HTTPClient::shared().operationCount(), 0u);
}

TEST_F(SenderTest, CancellingEveryRequestEndsEachCallerWithoutAnAlert)
{
    // What leaving a screen does: every running request is cancelled, and each caller stops waiting.
    logOn();
    server.setFault(devserver::FaultKind::Delay, { "getSystemMenus", -1, std::chrono::milliseconds(3000) });
    Heard heard[2];
    send(dataEndpoint(), Value::dictionary({ { "action", "getSystemMenus" } }), heard[0]);
    send(dataEndpoint(), Value::dictionary({ { "action", "getSystemMenus" } }), heard[1]);
    // Cancelling has to hit requests that are really under way, so the test first waits until the
    // server has logged both.
    ASSERT_TRUE(waitForServer(2));
    qx::HTTPClient::shared().cancelAllRequests();
    ASSERT_TRUE(waitFor([&] { return heard[0].ended() && heard[1].ended(); }));
    EXPECT_EQ(heard[0].transportFailures, 1);
    EXPECT_EQ(heard[1].transportFailures, 1);
    EXPECT_EQ(heard[0].successes + heard[1].successes, 0);
    // Here lies the difference from a broken connection: the callers hear the same kind of end,
    // but the cancel came from the app itself and is not reported to the user.
    EXPECT_TRUE(shown.alerts.empty());
}

// Sends the same read under a series of server faults and compares the counts, the alert and the
// cause of failure, then changes the password on the server to check how an open session ends.
TEST_F(SenderTest, FaultSwitchesOfTheServerReachTheUserAsTheSenderShowsThem)
{
    logOn();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        // Together with failures this makes exactly one end in a row: 1 and 0 for the delayed
        // answer, 0 and 1 for the others.
        int successes;
        int failures;
        std::vector<std::string> alerts;
        // How the transport failures came about: a server that trickles its answer is not one that
        // closed the connection, nor one that cannot be reached.
        std::vector<QXOutcome::Transport> transports;
    } cases[] = {
        { "server error", [&] { server.setFault(devserver::FaultKind::ServerError, { "getProductFields", 1 }); }, 0, 1,
            { "服务器错误，HTTP状态码：500" }, {} },
        { "dropped connection", [&] { server.setFault(devserver::FaultKind::DropConnection, { "getProductFields", -1 }); }, 0, 1,
            { QXInternetConnecter::networkFailureTitle }, { QXOutcome::Transport::ClosedWithoutAnswer } },
        { "delayed answer", [&] { server.setFault(devserver::FaultKind::Delay, { "getProductFields", 1, std::chrono::milliseconds(500) }); },
            1, 0, {}, {} },
        // Hostile answers end with the failure text and bounded memory, never with the app's end.
        { "endless answer", [&] { server.setFault(devserver::FaultKind::EndlessAnswer, { "getProductFields", 1 }); }, 0, 1,
            { QXInternetConnecter::unreadableAnswerTitle }, {} },
        { "gzip bomb", [&] { server.setFault(devserver::FaultKind::GzipBomb, { "getProductFields", 1 }); }, 0, 1,
            { QXInternetConnecter::unreadableAnswerTitle }, {} },
        { "slow drip past the deadline",
            [&] {
                // The deadline is lowered to 1.5 seconds so that an answer which keeps dripping in
                // runs out of time quickly. The connection stays alive meanwhile, so only the
                // overall deadline can end it.
                server.setFault(devserver::FaultKind::SlowDrip, { "getProductFields", 1, std::chrono::milliseconds(200) });
                auto limits = QXInternetConnecter::limits();
                limits.envelopeDeadlineSeconds = 1.5;
                QXInternetConnecter::setLimits(limits);
            },
            0, 1, { QXInternetConnecter::networkFailureTitle }, { QXOutcome::Transport::AnswerTooSlow } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown = {};
        c.arrange();
        Heard heard;
        send(dataEndpoint(), Value::dictionary({ { "action", "getProductFields" } }), heard);
        ASSERT_TRUE(waitFor([&] { return heard.ended(); }));
        settle();
        // Clears both kinds of change a row can make; the lowered deadline would otherwise apply
        // to the rest of the test.
        server.clearFaults();
        QXInternetConnecter::setLimits({});
        EXPECT_EQ(heard.successes, c.successes);
        EXPECT_EQ(heard.transportFailures, c.failures);
        EXPECT_EQ(shown.alerts, c.alerts);
        EXPECT_EQ(heard.transports, c.transports);
    }

    // A password changed elsewhere ends the open session: the tab bar goes, then the alert shows.
    shown = {};
    ASSERT_TRUE(server.changePassword(devserver::DevServer::demoUser, "changed-elsewhere"));
    Heard heard;
    send(dataEndpoint(), Value::dictionary({ { "action", "getProductFields" } }), heard);
    // Waits for both signs of the ended session, since the alert comes after the tab bar has gone
    // and waiting for the first alone could check too early.
    ASSERT_TRUE(waitFor([&] { return session->tabBarDismissals == 1 && !shown.alerts.empty(); }));
    settle();
    EXPECT_EQ(shown.alerts, std::vector<std::string> { "登录密码已被修改" });
    EXPECT_TRUE(heard.messages.empty());
    EXPECT_EQ(heard.transportFailures, 1) << "the caller's failure path runs, so a save's completion is called";
    // No renewal is tried: the password the app holds is the one the server no longer accepts.
    EXPECT_EQ(server.requestsForAction("logOn").size(), 0u);
}

// Guards against storing a record twice. The server stores the save and then drops the connection,
// and the client must not repeat the request on its own.
TEST_F(SenderTest, SaveWhoseAnswerIsLostIsStoredOnceAndFails)
{
    logOn();
    // A read first, so that the save finds a kept-alive connection the network library would reuse.
    Heard read;
    send(dataEndpoint(), Value::dictionary({ { "action", "getProductFields" } }), read);
    ASSERT_TRUE(waitFor([&] { return read.ended(); }));

    // In force without a count, so a repeated save would be stored and dropped again and be seen
    // in the log as a second request.
    server.setFault(devserver::FaultKind::DropAfterStoring, { "saveFormData", -1 });
    Heard save;
    send(dataEndpoint(), Value::dictionary({ { "action", "saveFormData" }, { "formTplId", "tpl-controls" }, { "JsonFormData", "{}" } }), save);
    // The read has ended, so the queue holds the save alone. It must be looked at before waiting,
    // as the request leaves the queue when it ends.
    auto running = qx::HTTPClient::shared().operations();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_TRUE(running[0]->sendsOnce());
    ASSERT_TRUE(waitFor([&] { return save.ended(); }));
    settle();
    EXPECT_EQ(server.requestsForAction("saveFormData").size(), 1u) << "a lost answer never brings a second record";
    EXPECT_EQ(save.transportFailures, 1);
    // The user learns that the change may be stored and where to look, not a plain network failure
    // that invites a second try.
    EXPECT_EQ(shown.alerts, std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle });
}

// Leaving a screen or logging out cancels every request on its way. A change that had gone out may be
// stored although its answer is never read: its caller hears that the outcome is unknown, never a
// failure; the user is told where to look when the change was theirs, not for the records the app
// keeps on its own (the device's registration, what was read); a read is only cancelled.
TEST_F(SenderTest, AChangeCancelledOnItsWayMayHaveBeenStoredAndIsNeverReportedAsFailed)
{
    logOn();
    struct Case {
        const char* name;
        Value params;
        // Kept apart from announced because the two differ for the app's own records: these may
        // have been stored, yet the user is not told. A read has both false, a user's save both
        // true.
        bool mayHaveBeenStored;
        bool announced;
    } cases[] = {
        { "save", Value::dictionary({ { "action", "saveFormData" }, { "formTplId", "tpl-controls" }, { "JsonFormData", "{}" } }), true, true },
        { "read", Value::dictionary({ { "action", "getSystemMenus" } }), false, false },
        // The comment thread's poll: a report query reads, so losing it alerts nothing.
        { "report query", Value::dictionary({ { "action", "doReportQuery" }, { "reportId", "rpt-comments" }, { "pageIndex", "1" } }), false, false },
        // Sent by the app on its own after a log-on, after a comment poll and on opening a list.
        { "device registration", Value::dictionary({ { "action", "terminalRegister" }, { "terminalType", "1" }, { "terminalToken", "token-1" } }), true, false },
        { "comments read", Value::dictionary({ { "action", "updateCommentStatus" }, { "objTplId", "tpl-controls" }, { "objInstanceId", "inst-1" } }), true, false },
        { "messages read", Value::dictionary({ { "action", "updateMessageStatusByType" }, { "type", "1" } }), true, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown = {};
        server.clearRequests();
        std::string action = c.params.get("action").stringValue();
        // Two seconds of delay hold the answer back, so the cancel comes after the request has
        // reached the server and before its answer is read.
        server.setFault(devserver::FaultKind::Delay, { action, 1, std::chrono::milliseconds(2000) });
        std::optional<QXOutcome> heard;
        int calls = 0;
        QXInternetConnecter::requestWithBaseUrl(dataEndpoint(), c.params, [&](const QXEnvelopeAnswer&, const QXOutcome& outcome) {
            ++calls;
            heard = outcome;
        });
        // A request cancelled before it left could not have been stored. Waiting for the server's
        // log puts the cancel on the right side of that line.
        ASSERT_TRUE(waitFor([&] { return !server.requestsForAction(action).empty(); }));
        qx::HTTPClient::shared().cancelAllRequests();
        ASSERT_TRUE(waitFor([&] { return heard.has_value(); }));
        settle();
        server.clearFaults();
        // Compared after settle(), so a late answer that called the block again would be counted.
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(heard->success());
        EXPECT_EQ(heard->mayHaveBeenStored(), c.mayHaveBeenStored);
        EXPECT_EQ(shown.alerts, c.announced ? std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle } : std::vector<std::string> {});
    }
}

TEST_F(SenderTest, OnlyReadsAreRetried)
{
    struct Case {
        const char* action;
        bool read;
    };
    // The two mistakes do not weigh the same: a change taken for a read could be sent again and
    // stored twice, while a read taken for a change merely loses its retry. That is why the list
    // names changes of several kinds beside the reads.
    for (auto c : { Case { "getFormData", true }, Case { "checkIsFocus", true }, Case { "downloadFileAttachments", true },
             Case { "doReportQuery", true },
             Case { "saveFormData", false }, Case { "deleteFormDatas", false }, Case { "addPositionFocus", false },
             Case { "cancelPositionFocus", false }, Case { "logOn", false }, Case { "", false } })
        EXPECT_EQ(QXInternetConnecter::isReadAction(c.action), c.read) << c.action;
}

// Sets a limit to the renewal: a request refused again after its replay must not start another
// log-on. The session is given up instead, with the tab bar dismissed and one alert.
TEST_F(SenderTest, SessionThatCannotBeRenewedEndsAtTheLogOnScreenAfterOneRelogon)
{
    logOn();
    // Stays in force after the log-on, so the replay is refused just like the first attempt.
    server.setFault(devserver::FaultKind::SessionRefused, { "", -1 });
    Heard heard;
    send(dataEndpoint(), Value::dictionary({ { "action", "getProductFields" } }), heard);
    // The replay timer can start only after the log-on, so the clock must not be advanced before
    // the log-on has been seen and its answer delivered.
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("logOn").size() == 1; }));
    settle();
    qx::RunLoop::main().advance(QXInternetConnecter::relogonReplayDelay);
    ASSERT_TRUE(waitFor([&] { return heard.ended(); }));
    settle();
    EXPECT_EQ(heard.transportFailures, 1);
    EXPECT_EQ(session->tabBarDismissals, 1);
    // Awaited separately because the alert may show later than the end of the request and the
    // dismissal.
    ASSERT_TRUE(waitFor([&] { return !shown.alerts.empty(); }));
    EXPECT_EQ(shown.alerts, std::vector<std::string> { QXInternetConnecter::sessionExpiredMessage });

    // Nothing goes round again.
    qx::RunLoop::main().advance(60);
    // A full minute, twelve times the replay delay, would bring out a further timer if one were
    // left. The log must still show one log-on and two reads, the first attempt and its replay.
    settle();
    EXPECT_EQ(server.requestsForAction("logOn").size(), 1u);
    EXPECT_EQ(server.requestsForAction("getProductFields").size(), 2u);
    EXPECT_FALSE(QXInternetConnecter::relogonInProgress());
}

// Exercises the road that returns the headers of a redirect and the one that fetches a file, and
// passes the address gained from the first to the second. On the way it checks a dropped
// connection and a refusal on the redirect road.
TEST_F(SenderTest, RedirectAndDownloadRoadsHandBackHeadersAndBytes)
{
    logOn();
    std::string location;
    int firstEnds = 0;
    QXInternetConnecter::redirectRequestWithBaseUrl(dataEndpoint(),
        Value::dictionary({ { "action", "downloadFileAttachments" }, { "formTplId", "no-such-form" }, { "fileId", "x" } }),
        [&](const qx::HTTPHeaders&, const QXOutcome&) { ++firstEnds; });
    devserver::CannedAnswer redirect;
    redirect.target = "getProductFields";
    redirect.status = 302;
    // The address holds a raw space and a plus sign, which the download further down has to escape
    // correctly.
    redirect.headers.emplace_back("Location", server.baseUrl() + "/BPMService/Files/none/a b+c.txt");
    server.setCannedAnswer(redirect);
    std::optional<QXOutcome> redirected;
    QXInternetConnecter::redirectRequestWithBaseUrl(dataEndpoint(), Value::dictionary({ { "action", "getProductFields" } }),
        [&](const qx::HTTPHeaders& headers, const QXOutcome& outcome) {
            location = headers.get("Location");
            redirected = outcome;
        });
    // Both redirect requests are answered before the log is cleared, so the download's request is
    // the only one the server sees afterwards.
    ASSERT_TRUE(waitFor([&] { return firstEnds > 0 && redirected; }));
    EXPECT_EQ(firstEnds, 1);
    // A 302 is the wanted answer on this road and counts as a success, whereas the envelope road
    // reports the same status to the user with an alert.
    EXPECT_TRUE(redirected->success());
    EXPECT_NE(location.find("/Files/"), std::string::npos);
    EXPECT_TRUE(shown.alerts.empty());

    // A redirect request that gets no answer ends once, with no headers and its failure.
    server.setFault(devserver::FaultKind::DropConnection, { "downloadFileAttachments", -1 });
    std::vector<std::pair<std::string, QXOutcome::Kind>> dropped;
    QXInternetConnecter::redirectRequestWithBaseUrl(dataEndpoint(),
        Value::dictionary({ { "action", "downloadFileAttachments" }, { "formTplId", "F" }, { "fileId", "x" } }),
        [&](const qx::HTTPHeaders& headers, const QXOutcome& outcome) { dropped.emplace_back(headers.get("Location"), outcome.kind()); });
    ASSERT_TRUE(waitFor([&] { return !dropped.empty(); }));
    // Gives a second call of the block time to show; the comparison below demands exactly one
    // entry.
    settle();
    server.clearFaults();
    EXPECT_EQ(dropped, (std::vector<std::pair<std::string, QXOutcome::Kind>> { { "", QXOutcome::Kind::TransportFailed } }));

    // An answer without an address that refuses (the session ended) ends refused with the server's
    // message, and the road logs on again for nobody.
    size_t logOns = server.requestsForAction("logOn").size();
    server.setFault(devserver::FaultKind::SessionRefused, { "downloadFileAttachments", 1 });
    std::optional<QXOutcome> refused;
    QXInternetConnecter::redirectRequestWithBaseUrl(dataEndpoint(),
        Value::dictionary({ { "action", "downloadFileAttachments" }, { "formTplId", "F" }, { "fileId", "x" } }),
        [&](const qx::HTTPHeaders& headers, const QXOutcome& outcome) {
            EXPECT_TRUE(headers.get("Location").empty());
            refused = outcome;
        });
    ASSERT_TRUE(waitFor([&] { return refused.has_value(); }));
    settle();
    EXPECT_TRUE(refused->wasRefused());
    EXPECT_EQ(refused->message().stringValue(), devserver::DevServer::sessionExpiredMessage);
    EXPECT_EQ(server.requestsForAction("logOn").size(), logOns);
    EXPECT_TRUE(shown.alerts.empty());

    // Empties the log after the redirect requests have ended, so that index 0 below is the
    // download.
    server.clearRequests();
    std::string received;
    bool completed = false;
    // A query with an escape already in it is appended to the address, to check that the client
    // does not escape it once more.
    auto download = QXInternetConnecter::downloadFileWithUrl(location + "?q=%41", {}, [&](std::string_view chunk) { received += chunk; },
        [&](const Request&, const QXOutcome&) { completed = true; });
    ASSERT_TRUE(waitFor([&] { return completed; }));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // The space becomes %20 and the plus sign %2b, while %41 in the query stays as it is; escaping
    // it again would give %2541.
    EXPECT_EQ(download->url(), server.baseUrl() + "/BPMService/Files/none/a%20b%2bc.txt?q=%41");
    // The server reads the plus sign back as a plus sign, not as a space.
    EXPECT_EQ(requests[0].path, "/BPMService/Files/none/a b+c.txt");
    EXPECT_EQ(requests[0].query, "q=%41");
}

// Runs the question and the failure through the real alert views instead of the fixture's
// recorder, including the button that lets the held requests go.
TEST_F(SenderTest, TheApplicationsAlertsCarryTheQuestionAndTheNetworkFailure)
{
    // Takes the fixture's presenter away, so notices fall through to the application's own alerts.
    QXServerNotices::setPresenter({});
    // Alerts go over the key window.
    auto window = std::make_shared<qx::Window>();
    window->makeKeyAndVisible();
    qx::Reachability::setDeviceStatus(qx::NetworkStatus::ReachableViaWWAN);
    Heard heard[2];
    send(dataEndpoint(), Value::dictionary({ { "action", "getServerTime" } }), heard[0]);
    send(dataEndpoint(), Value::dictionary({ { "action", "getServerTime" } }), heard[1]);
    // Lets the queued work of the main loop run, so that the alert is on screen before it is
    // looked up. Two requests were sent, and one alert is expected for both.
    qx::RunLoop::main().runUntilIdle();
    auto alerts = qx::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "温馨提示");
    EXPECT_EQ(alerts[0]->message(), "您当前没有连接WiFi，继续访问会产生手机流量，是否继续？");
    ASSERT_EQ(alerts[0]->numberOfButtons(), 2);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(1), "继续");

    // Going on sends both; a dropped connection then brings the one network alert.
    server.setFault(devserver::FaultKind::DropConnection, { "getServerTime", -1 });
    // The click is handed to the delegate directly and the alert is then removed without
    // animation. Once it is gone, the single visible alert found later must be the one about the
    // network.
    alerts[0]->delegate()->alertViewClickedButtonAtIndex(*alerts[0], 1);
    alerts[0]->dismissWithClickedButtonIndex(1, false);
    ASSERT_TRUE(waitFor([&] { return heard[0].ended() && heard[1].ended(); }));
    qx::RunLoop::main().runUntilIdle();
    alerts = qx::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), QXInternetConnecter::networkFailureTitle);
    // Removes the last alert, because visible alerts are shared and would be found by a later
    // test.
    alerts[0]->dismissWithClickedButtonIndex(0, false);
}

// The upload and download roads hand the finished request back unjudged, and every end reaches
// the one block: an upload whose answer was lost may have been stored, a download that found
// nothing to connect to failed on the way.
TEST_F(SenderTest, UploadsAndDownloadsEndInOneBlockWithTheirOutcome)
{
    logOn();
    // Hides the Heard of the envelope road inside this test: these roads pass the request itself
    // to their block, so the status is read from the request and success says only that an answer
    // came.
    struct Heard {
        bool ended { false };
        int status { 0 };
        std::optional<QXOutcome> outcome;
        QXInternetConnecter::RequestFinishedBlock block()
        {
            return [this](const Request& request, const QXOutcome& heard) {
                ended = true;
                status = request->responseStatusCode();
                outcome = heard;
            };
        }
    };
    // An ASSERT inside the lambda leaves the lambda and not the test, which is why the callers
    // check has_value() before they use the outcome.
    auto upload = [&](Heard& heard) {
        QXInternetConnecter::uploadFileWithBaseUrl(dataEndpoint(), Value::dictionary({ { "action", "uploadFile" }, { "formTplId", "F" } }),
            { { "photo.jpg", "jpeg bytes" } }, {}, {}, heard.block());
        ASSERT_TRUE(waitFor([&] { return heard.ended; }));
        settle();
    };

    Heard stored;
    upload(stored);
    ASSERT_TRUE(stored.outcome.has_value());
    EXPECT_TRUE(stored.outcome->success());
    EXPECT_EQ(stored.status, 200);

    server.setFault(devserver::FaultKind::DropConnection, { "uploadFile", 1 });
    Heard lost;
    upload(lost);
    server.clearFaults();
    ASSERT_TRUE(lost.outcome.has_value());
    // The same dropped connection counts as a lost answer for an upload, since the file may have
    // arrived, but as a plain transport failure for a read.
    EXPECT_TRUE(lost.outcome->answerWasLost());
    EXPECT_TRUE(lost.outcome->mayHaveBeenStored());

    // A download's answer is the caller's to judge, an error page included.
    Heard missing;
    QXInternetConnecter::downloadFileWithUrl(server.baseUrl() + "/BPMService/Files/none/missing.txt", {}, {}, missing.block());
    ASSERT_TRUE(waitFor([&] { return missing.ended; }));
    ASSERT_TRUE(missing.outcome.has_value());
    // Success with status 404 is no contradiction here: the outcome tells that an answer arrived,
    // and the caller has to look at the status before keeping the bytes.
    EXPECT_TRUE(missing.outcome->success());
    EXPECT_EQ(missing.status, 404);

    Heard unreachable;
    QXInternetConnecter::downloadFileWithUrl("http://127.0.0.1:1/file.bin", {}, {}, unreachable.block());
    ASSERT_TRUE(waitFor([&] { return unreachable.ended; }));
    ASSERT_TRUE(unreachable.outcome.has_value());
    EXPECT_EQ(unreachable.outcome->kind(), QXOutcome::Kind::TransportFailed);
}

// The sender picks the multipart form by comparing the host with the object storage domain.
// Pointing that domain at the test server's own host brings the special form about without an
// outside service.
TEST_F(SenderTest, UploadsToTheObjectStorageServiceCarryTheirOwnMultipartType)
{
    // The domain is a static setting, so the former value is kept and put back before the first
    // check on the upload.
    std::string previous = QXInternetConnecter::objectStorageDomain();
    QXInternetConnecter::setObjectStorageDomain("127.0.0.1");
    QXInternetConnecter::uploadFileWithBaseUrl(dataEndpoint(), Value::dictionary({ { "action", "uploadFile" }, { "key", "k" } }),
        { { "photo.jpg", "jpeg bytes" } }, {}, {}, {});
    ASSERT_TRUE(waitForServer(1));
    settle();
    QXInternetConnecter::setObjectStorageDomain(previous);

    auto upload = server.requests()[0];
    // rfind with position 0 is a test for a prefix: the fixed part of the boundary must stand at
    // the start, and what follows it is left open.
    EXPECT_EQ(upload.contentType.rfind("multipart/form-data; boundary=0xKhTmLbOuNdArY-", 0), 0u) << upload.contentType;
    EXPECT_EQ(upload.contentType.find("charset"), std::string::npos);
    ASSERT_EQ(upload.files.size(), 1u);
    EXPECT_EQ(upload.files[0].content, "jpeg bytes");
    EXPECT_EQ(upload.files[0].contentType, "application/octet-stream");
    EXPECT_EQ(upload.field("key"), "k");
}

// The envelope road's answers are parsed on the HTTP client's network thread and reach the judge as
// finished Values; the roads that hand back raw bytes leave their bodies alone.
TEST_F(SenderTest, EnvelopesArriveParsedAndRawRoadsStayRaw)
{
    logOn();
    Heard heard;
    send(dataEndpoint(), Value::dictionary({ { "action", "getSystemMenus" } }), heard);
    auto running = qx::HTTPClient::shared().operations();
    ASSERT_EQ(running.size(), 1u);
    // The handle is kept so that the request can still be examined after it has ended and left the
    // client's queue.
    Request envelope = running[0];
    EXPECT_TRUE(envelope->parsesJSONAnswer());
    ASSERT_TRUE(waitFor([&] { return heard.ended(); }));
    EXPECT_EQ(heard.successes, 1);
    EXPECT_TRUE(envelope->hasResponseJSON());
    EXPECT_FALSE(heard.data.empty());

    Request raw;
    std::optional<QXOutcome> rawEnd;
    // The action is one that the envelope road would parse; sending it as an upload shows that the
    // road, not the action, decides about parsing.
    QXInternetConnecter::uploadFileWithBaseUrl(dataEndpoint(), Value::dictionary({ { "action", "getServerTime" } }),
        { { "note.txt", "bytes" } }, {}, {}, [&](const Request& request, const QXOutcome& outcome) {
            raw = request;
            rawEnd = outcome;
        });
    ASSERT_TRUE(waitFor([&] { return rawEnd.has_value(); }));
    EXPECT_TRUE(rawEnd->success());
    EXPECT_FALSE(raw->parsesJSONAnswer());
    EXPECT_FALSE(raw->hasResponseJSON());
    EXPECT_FALSE(raw->responseData().empty());
}
