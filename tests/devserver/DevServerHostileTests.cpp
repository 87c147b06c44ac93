// What a client, or many, may do to the development server without slowing or growing it: large
// saves, half-sent requests, malformed queries, floods of log-ons; and the hostile answers the server
// gives when asked, for the client's tests.

#include "DevServerTestSupport.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A connection that sends the start of a request and then nothing.
int openHalfSentRequest(uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    std::string start = std::string("POST ") + actionPath + "?action=getServerTime HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\nab";
    ::send(fd, start.data(), start.size(), 0);
    return fd;
}

} // namespace

using DevServerHostileTest = DevServerTest;

TEST_F(DevServerHostileTest, SaveOfSeveralMegabytesIsStored)
{
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    std::string text;
    for (int i = 0; i < 1000000; ++i)
        text += "汉";
    Json data = { { "Remark", text } };
    // Some nine megabytes sent, parsed and stored by a sanitized build take over twenty seconds on a
    // machine whose every core is busy; the deadline fits one four times slower still.
    m_client->set_write_timeout(std::chrono::seconds(120));
    m_client->set_read_timeout(std::chrono::seconds(120));
    auto result = post(actionPath, "saveFormData", { { "formTplId", "tpl-controls" }, { "JsonFormData", data.dump() } });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_TRUE(parsed(result)["dto"]["success"].get<bool>()) << result->body.substr(0, 200);
}

// Requests whose bodies stop half way wait for the rest, holding no worker; the others are served
// meanwhile. The wait for the rest is made longer than the test, so that what is
// checked is that the stalled requests are still held, not how fast the others went.
TEST_F(DevServerHostileTest, HalfSentRequestsDoNotHoldUpOthers)
{
    auto limits = m_server.connectionLimits();
    limits.bodyPause = std::chrono::minutes(10);
    m_server.setConnectionLimits(limits);
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    std::vector<int> stalled;
    for (int i = 0; i < 8; ++i)
        stalled.push_back(openHalfSentRequest(static_cast<uint16_t>(m_server.port())));
    for (int i = 0; i < 20; ++i) {
        httplib::Client client(m_server.baseUrl());
        client.set_read_timeout(std::chrono::seconds(120));
        auto result = client.Post((std::string(actionPath) + "?action=getForExperienceTenants").c_str(), "appName=QXBPM",
            "application/x-www-form-urlencoded; charset=utf-8");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
    }
    for (int fd : stalled) {
        pollfd ready { fd, POLLIN, 0 };
        EXPECT_EQ(::poll(&ready, 1, 0), 0) << "the stalled request is still waiting for its body";
        ::close(fd);
    }
}

// A body that stops half way is given up soon: its connection is answered, if at all, and closed.
TEST_F(DevServerHostileTest, HalfSentRequestsAreLetGo)
{
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    std::vector<int> stalled;
    for (int i = 0; i < 8; ++i)
        stalled.push_back(openHalfSentRequest(static_cast<uint16_t>(m_server.port())));
    for (int fd : stalled) {
        // Far beyond the server's two seconds, however busy the machine is.
        timeval wait { 120, 0 };
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char buffer[512];
        ssize_t received;
        while ((received = ::recv(fd, buffer, sizeof buffer, 0)) > 0) { }
        EXPECT_EQ(received, 0) << "closed by the server, not by our wait";
        ::close(fd);
    }
}

TEST_F(DevServerHostileTest, MalformedQueryAnswersAFailedEnvelope)
{
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    for (const char* queryKey : { "[1]", R"([{"field":1,"value":{}}])", "[[]]", R"([{"field":"CreateTime","value":null}])", "{" }) {
        SCOPED_TRACE(queryKey);
        auto result = post(actionPath, "getListFormData", { { "formTplId", "tpl-controls" }, { "queryKey", queryKey } });
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        EXPECT_FALSE(result->has_header("EXCEPTION_WHAT"));
        Json answer = parsed(result);
        ASSERT_TRUE(answer.is_object()) << result->body;
        EXPECT_FALSE(answer["dto"]["success"].get<bool>());
        EXPECT_FALSE(answer["dto"]["message"].get<std::string>().empty());
    }
}

TEST_F(DevServerHostileTest, SessionsAreBoundedOldestFirst)
{
    m_server.setMaximumSessions(3);
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    std::string first = m_cookie;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    EXPECT_EQ(m_server.sessionCount(), 3u);
    EXPECT_TRUE(action("getSystemMenus")["dto"]["success"].get<bool>()) << "the newest session is kept";
    m_cookie = first;
    EXPECT_EQ(action("getSystemMenus")["dto"]["message"], devserver::DevServer::sessionExpiredMessage);
}

TEST_F(DevServerHostileTest, HostileAnswersAreServedOnRequest)
{
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    // A gzip answer of a few hundred kilobytes that inflates to its full size.
    m_server.setFault(devserver::FaultKind::GzipBomb, { "getServerTime", 1 });
    httplib::Client raw(m_server.baseUrl());
    raw.set_decompress(false);
    // The server makes its bomb on first use, 256 MB through zlib, which on a loaded machine takes
    // longer than a client's default wait of 5 s.
    raw.set_read_timeout(std::chrono::seconds(60));
    auto bomb = raw.Post((std::string(actionPath) + "?action=getServerTime").c_str(), cookieHeaders(), "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(bomb);
    EXPECT_EQ(bomb->get_header_value("Content-Encoding"), "gzip");
    EXPECT_LT(bomb->body.size(), devserver::DevServer::gzipBombBytes / 100);

    // The action runs and keeps its change; only the answer is lost.
    auto total = [&] { return action("getListFormData", { { "formTplId", "tpl-controls" } })["dto"]["total"].get<int>(); };
    int before = total();
    m_server.setFault(devserver::FaultKind::DropAfterStoring, { "saveFormData", 1 });
    auto lost = post(actionPath, "saveFormData", { { "formTplId", "tpl-controls" }, { "JsonFormData", "{}" } });
    EXPECT_FALSE(lost);
    EXPECT_EQ(total(), before + 1);

    // Every action answers "请登录" while log-ons still succeed.
    m_server.setFault(devserver::FaultKind::SessionRefused, { "", -1 });
    EXPECT_TRUE(logOn()["dto"]["success"].get<bool>());
    EXPECT_EQ(action("getSystemMenus")["dto"]["message"], devserver::DevServer::sessionExpiredMessage);
}

TEST_F(DevServerHostileTest, DeeplyNestedValuesAreRefusedAndTheServerKeepsAnswering)
{
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    auto nested = [](size_t depth) { return "{\"Remark\":" + std::string(depth, '[') + std::string(depth, ']') + "}"; };
    auto save = [&](const std::string& data) { return action("saveFormData", { { "formTplId", "tpl-controls" }, { "JsonFormData", data } }); };
    auto total = [&] { return action("getListFormData", { { "formTplId", "tpl-controls" } })["dto"]["total"].get<int>(); };
    int before = total();

    Json refused = save(nested(100000));
    EXPECT_FALSE(refused["dto"]["success"].get<bool>());
    EXPECT_EQ(total(), before) << "nothing was stored";
    // A query or a workflow parameter as deep is refused the same way.
    EXPECT_FALSE(action("getListFormData", { { "formTplId", "tpl-controls" }, { "queryKey", std::string(100000, '[') + std::string(100000, ']') } })["dto"]["success"].get<bool>());

    // A value within the bound that is no field's value (a list in a plain field) is refused as such,
    // and the server keeps answering: a save right after is stored and read back.
    Json deep = save(nested(200));
    EXPECT_FALSE(deep["dto"]["success"].get<bool>());
    EXPECT_EQ(deep["dto"].value("message", ""), "字段值格式不正确：Remark");
    EXPECT_EQ(total(), before);
    Json saved = save("{\"Remark\":\"" + std::string(200, '[') + "\"}");
    ASSERT_TRUE(saved["dto"]["success"].get<bool>()) << saved.dump().substr(0, 200);
    EXPECT_EQ(total(), before + 1);
    std::string id = saved["dto"]["data"].get<std::string>();
    Json read = action("getFormData", { { "formTplId", "tpl-controls" }, { "formInstanceId", id } });
    EXPECT_TRUE(read["dto"]["success"].get<bool>()) << read.dump().substr(0, 200);
}

TEST_F(DevServerHostileTest, RequestLogIsBoundedInBytesAndCutsHugeValues)
{
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    // A value larger than the log keeps is cut there; the action saw it whole.
    std::string huge(devserver::DevServer::maximumLoggedPartBytes + 1000, 'x');
    action("getServerTime", { { "big", huge } });
    auto logged = m_server.requestsForAction("getServerTime");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].cut);
    EXPECT_EQ(logged[0].field("big").size(), devserver::DevServer::maximumLoggedPartBytes);

    // The oldest requests go once the bytes pass the bound, the newest always stays.
    m_server.clearRequests();
    m_server.setRequestLogByteLimit(1 << 20);
    for (int i = 0; i < 10; ++i)
        action("getServerTime", { { "n", std::to_string(i) }, { "body", std::string(300 * 1024, 'y') } });
    logged = m_server.requestsForAction("getServerTime");
    ASSERT_GE(logged.size(), 1u);
    EXPECT_LE(logged.size(), 3u);
    EXPECT_EQ(logged.back().field("n"), "9");
    EXPECT_FALSE(logged.back().cut);
    EXPECT_EQ(m_server.requestsLogged(), 10u);
}

// With the table full, a new log-on drops the session idle longest, never one in use, and a log-on
// always gets a session that works.
TEST_F(DevServerHostileTest, TheLogOnAfterAFullTableWorksAndDropsTheOldestIdleSession)
{
    m_client->set_keep_alive(true);
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    std::string inUse = m_cookie;
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    std::string idle = m_cookie;
    // The rest of the table from four clients at once, each on its own kept-alive connection.
    std::atomic<size_t> next { 2 };
    std::atomic<int> refused { 0 };
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c) {
        clients.emplace_back([&] {
            httplib::Client client(m_server.baseUrl());
            client.set_keep_alive(true);
            // A log-on that is slow on a loaded machine is not a refusal.
            client.set_read_timeout(std::chrono::seconds(120));
            std::string body = formBody({ { "tenantName", devserver::DevServer::demoTenant }, { "userName", devserver::DevServer::demoUser },
                { "password", devserver::DevServer::demoPassword } });
            while (next++ < devserver::DevServer::defaultMaximumSessions) {
                auto result = client.Post("/BPMService/BPMServiceHandler.ashx?action=logOn", body, "application/x-www-form-urlencoded; charset=utf-8");
                Json answer = parsed(result);
                if (!answer.is_object() || !answer["dto"].is_object() || !answer["dto"].value("success", false))
                    ++refused;
            }
        });
    }
    for (auto& client : clients)
        client.join();
    ASSERT_EQ(refused, 0);
    EXPECT_EQ(m_server.sessionCount(), devserver::DevServer::defaultMaximumSessions);
    m_cookie = inUse;
    ASSERT_TRUE(action("getSystemMenus")["dto"]["success"].get<bool>());

    // The 4,097th log-on.
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    EXPECT_NE(m_cookie, inUse);
    EXPECT_TRUE(action("getSystemMenus")["dto"]["success"].get<bool>()) << "the new session works";
    EXPECT_EQ(m_server.sessionCount(), devserver::DevServer::defaultMaximumSessions);
    m_cookie = inUse;
    EXPECT_TRUE(action("getSystemMenus")["dto"]["success"].get<bool>()) << "the session in use is kept";
    m_cookie = idle;
    EXPECT_EQ(action("getSystemMenus")["dto"]["message"], devserver::DevServer::sessionExpiredMessage) << "the oldest idle one went";
}

// Every delete takes ids named twice and tens of thousands of ids: each thing named is deleted once,
// nothing else goes, and the server keeps answering. (A workflow instance named twice was deleted and
// then looked for again, and the server crashed on the instance it no longer had; the other deletes
// looked the whole list through once for each id.)
TEST_F(DevServerHostileTest, DeletesTakeIdsNamedTwiceAndTensOfThousandsOfIds)
{
    using namespace nlohmann::literals;
    auto many = [](const std::vector<std::string>& real) {
        std::string ids;
        for (int i = 0; i < 30000; ++i)
            ids += "no-such-" + std::to_string(i) + "|";
        for (auto& id : real)
            ids += id + "|" + id + "|";
        return ids;
    };
    ASSERT_TRUE(logOn(devserver::DevServer::demoPassword, "liuyang")["dto"]["success"].get<bool>());
    const char* expenseTpl = "83968ca8-1c62-56a9-bbc3-855097c98400";
    auto instances = [&] { return action("getListWorkflowData", { { "wfTplId", expenseTpl }, { "queryKey", "" } })["dto"]["total"].get<int>(); };
    int instancesBefore = instances();
    Json deletedTwice = action("deleteWFInstance", { { "ids", "wfi-expense-1|wfi-expense-1" } });
    EXPECT_TRUE(deletedTwice.value("/dto/success"_json_pointer, false)) << deletedTwice.dump();
    EXPECT_EQ(instances(), instancesBefore - 1);

    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    auto records = [&] { return action("getListFormData", { { "formTplId", "tpl-controls" } })["dto"]["total"].get<int>(); };
    std::vector<std::string> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(action("saveFormData", { { "formTplId", "tpl-controls" }, { "JsonFormData", R"({"Title":"删除"})" } })["dto"]["data"]);
    int recordsBefore = records();
    Json formsDeleted = action("deleteFormDatas", { { "formTplId", "tpl-controls" }, { "ids", many({ made[0], made[1] }) } });
    EXPECT_TRUE(formsDeleted.value("/dto/success"_json_pointer, false)) << formsDeleted.dump().substr(0, 300);
    EXPECT_EQ(records(), recordsBefore - 2);

    const std::string customerForm = "89f0df2d-6801-5366-ab14-6163cfdb9a17";
    const std::string attachment = "10001069-5a21-5c0a-81e5-4112832de813";
    Json files = action("deleteFileAttatchments", { { "formTplId", customerForm }, { "ids", many({ attachment }) } });
    ASSERT_TRUE(files.value("/dto/success"_json_pointer, false)) << files.dump().substr(0, 200);
    EXPECT_EQ(files["dto"]["data"], Json::array({ attachment }));
    Json listed = action("getFileAttachments", { { "formTplId", customerForm }, { "instanceId", "9b6ae238-5b67-5b6b-bdab-7e7bdfbd2607" }, { "fieldName", "" } });
    for (auto& file : listed["dto"]["data"])
        EXPECT_NE(file.value("Id", ""), attachment);

    const std::string stock = "259022b6-2ae7-5cbf-8479-68e041a2e107";
    std::vector<std::string> items;
    for (int i = 0; i < 3; ++i)
        items.push_back(action("addReportTempFolderItem", { { "reportTplId", stock }, { "data", R"({"品名":"椅子"})" } })["dto"]["data"]);
    Json folder = action("deleteReportTempFolderItems", { { "reportTplId", stock }, { "ids", many({ items[0], items[2] }) } });
    EXPECT_EQ(folder["dto"]["total"], 1);
    Json left = action("getReportTempFolderItems", { { "reportTplId", stock } })["dto"]["data"];
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["Id"], items[1]);

    std::vector<std::string> queries;
    for (const char* name : { "甲", "乙" })
        queries.push_back(action("saveReportInstance", { { "reportTplId", stock }, { "name", name }, { "data", "[]" } })["dto"]["data"]);
    Json queriesDeleted = action("deleteReportInstance", { { "ids", many({ queries[0] }) } });
    EXPECT_TRUE(queriesDeleted.value("/dto/success"_json_pointer, false)) << queriesDeleted.dump().substr(0, 300);
    Json saved = action("getListReportData", { { "reportTplId", stock } })["dto"]["data"];
    std::vector<std::string> names;
    for (auto& query : saved)
        names.push_back(query["Name"]);
    EXPECT_EQ(names, std::vector<std::string> { "乙" });
    EXPECT_EQ(action("getServerTime").value("success", false), true);
}
