// The walks of the attendance and track playback screens: the program logs on to a development
// server whose tenant uses one map service and walks the screens as walks/*.txt say. On each service
// it checks in inside the fence, corrects the place, checks out later and finds the button off
// outside the fence (attendance.txt); on Baidu it also records an errand with the record form's
// extra fields from its own menu item (errand.txt). Track playback filters by a person and a day
// (track*.txt), and the address field's map writes the arrival (address.txt). The snapshots stay
// in walks/<folder>/ to be looked at; the server's requests show what was stored.

#include "tests/app/ScriptedWalk.h"

#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Value.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A client of the server's protocol beside the program: it logs on as the demonstration user and
// asks actions as the program does, to read back what the program stored.
class ProtocolClient {
public:
    explicit ProtocolClient(const std::string& baseUrl)
        : m_client(baseUrl)
    {
        m_client.set_read_timeout(120);
    }

    bool logOn()
    {
        qx::Value answer = post("/BPMService/BPMServiceHandler.ashx", "logOn",
            { { "tenantName", devserver::DevServer::demoTenant }, { "userName", devserver::DevServer::demoUser },
                { "password", devserver::DevServer::demoPassword } });
        return answer.get("dto").get("success").boolValue();
    }

    // The envelope "dto" of the action's answer.
    qx::Value action(const std::string& name, const httplib::Params& fields)
    {
        return post("/BPMService/BPMAsyncServiceHandler.ashx", name, fields).get("dto");
    }

private:
    qx::Value post(const std::string& path, const std::string& action, const httplib::Params& fields)
    {
        httplib::Headers headers;
        if (!m_cookie.empty())
            headers.emplace("Cookie", std::string(devserver::DevServer::sessionCookieName) + "=" + m_cookie);
        auto result = m_client.Post(path + "?action=" + action, headers, fields);
        if (!result)
            return qx::Value();
        std::string prefix = std::string(devserver::DevServer::sessionCookieName) + "=";
        std::string setCookie = result->get_header_value("Set-Cookie");
        if (setCookie.rfind(prefix, 0) == 0)
            m_cookie = setCookie.substr(prefix.size(), setCookie.find(';') - prefix.size());
        return qx::Value::fromJSON(result->body);
    }

    httplib::Client m_client;
    std::string m_cookie;
};

// The stored values of an instance as "getFormData" hands its cells, by field name.
qx::Value valuesByFieldName(const qx::Value& cells)
{
    qx::Value values = qx::Value::dictionary();
    if (cells.isArray()) {
        for (auto& cell : cells.items())
            values.set(cell.get("fieldName").stringValue(), cell.get("value"));
    }
    return values;
}

// Runs the log-on and then the named walk files of this folder, in order, against the server, whose tenant uses
// the map service; the snapshots stay in walks/<folder>/ and each named picture must be there.
void runWalk(devserver::DevServer& server, const std::string& provider, const std::string& folderName, const std::vector<const char*>& parts,
    const std::vector<const char*>& pictures, const std::string& programArguments = {})
{
    server.setGISProvider(provider);
    std::filesystem::path folder = walktest::freshFolder(folderName);
    std::vector<std::string> scripts { walktest::logOnSteps };
    for (const char* part : parts)
        scripts.push_back(std::string("attendance/walks/") + part);
    ASSERT_TRUE(walktest::writeScript(folder, scripts));

    auto run = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--real-clock " + programArguments });
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* picture : pictures)
        EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;
}

void walk(const std::string& provider)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    runWalk(server, provider, provider, { "attendance.txt" },
        { "attendance-inside.png", "attendance-amend.png", "attendance-amended.png", "attendance-check-out.png", "attendance-outside.png" });

    // The check-in made the record; the check-out changed the same record.
    auto saves = server.requestsForAction("saveFormData");
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0].field("formTplId"), "tpl-attendance");
    EXPECT_TRUE(saves[0].field("formInstanceId").empty());
    qx::Value checkIn = qx::Value::fromJSON(saves[0].field("JsonFormData"));
    EXPECT_EQ(checkIn.get("CheckOutStatus").stringValue(), "未签退");
    // The corrected place: its name, and its address as the service writes it.
    EXPECT_EQ(checkIn.get("CheckInPlace").stringValue().rfind("漕溪北路地铁站(", 0), 0u) << checkIn.get("CheckInPlace").stringValue();
    EXPECT_FALSE(checkIn.get("CheckInTime").stringValue().empty());
    EXPECT_FALSE(saves[1].field("formInstanceId").empty());
    qx::Value checkOut = qx::Value::fromJSON(saves[1].field("JsonFormData"));
    EXPECT_EQ(checkOut.get("CheckOutStatus").stringValue(), "已签退");
    EXPECT_FALSE(checkOut.get("CheckOutTime").stringValue().empty());
    EXPECT_FALSE(checkOut.contains("EmployeeName")) << "a check-out leaves the employee fields as they are";

    // Read back as a client would. The open-record look-up that chose the check-out now finds no
    // open record; the user's records of the day are one, holding both ends.
    std::vector<devserver::LoggedRequest> lookups;
    for (auto& request : server.requestsForAction("getListFormData")) {
        if (request.field("formTplId") == "tpl-attendance")
            lookups.push_back(request);
    }
    ASSERT_FALSE(lookups.empty());
    ProtocolClient client(server.baseUrl());
    ASSERT_TRUE(client.logOn());
    qx::Value open = client.action("getListFormData", { { "formTplId", "tpl-attendance" }, { "queryKey", lookups.front().field("queryKey") } });
    ASSERT_TRUE(open.get("success").boolValue()) << open.toJSON();
    EXPECT_TRUE(open.get("data").isArray() && open.get("data").empty()) << open.toJSON();

    std::string day = checkIn.get("CheckInTime").stringValue().substr(0, 10);
    auto condition = [](const char* id, const std::string& from, const std::string& to) {
        return qx::Value::dictionary({ { "id", id }, { "value1", from }, { "value2", to } });
    };
    qx::Value query = qx::Value::array({ condition("f-att-user-id", checkIn.get("EmployeeId").stringValue(), ""),
        condition("f-att-user-name", checkIn.get("EmployeeName").stringValue(), ""), condition("f-att-in-time", day, day) });
    ASSERT_FALSE(checkIn.get("EmployeeId").stringValue().empty());
    qx::Value ofTheDay = client.action("getListFormData", { { "formTplId", "tpl-attendance" }, { "queryKey", query.toJSON() } });
    ASSERT_TRUE(ofTheDay.get("success").boolValue()) << ofTheDay.toJSON();
    ASSERT_EQ(ofTheDay.get("data").count(), 1u) << ofTheDay.toJSON();
    qx::Value row = ofTheDay.get("data").at(0);
    EXPECT_EQ(row.get("Id").stringValue(), saves[1].field("formInstanceId"));

    qx::Value instance = client.action("getFormData", { { "formTplId", "tpl-attendance" }, { "formInstanceId", row.get("Id").stringValue() } });
    ASSERT_TRUE(instance.get("success").boolValue()) << instance.toJSON();
    qx::Value stored = valuesByFieldName(instance.get("data"));
    for (const char* name : { "EmployeeId", "EmployeeName", "CheckInTime", "CheckInPlace" }) {
        EXPECT_EQ(stored.get(name).stringValue(), checkIn.get(name).stringValue()) << name;
        EXPECT_EQ(row.get(name).stringValue(), checkIn.get(name).stringValue()) << name;
    }
    for (const char* name : { "CheckOutStatus", "CheckOutTime", "CheckOutPlace" }) {
        EXPECT_EQ(stored.get(name).stringValue(), checkOut.get(name).stringValue()) << name;
        EXPECT_EQ(row.get(name).stringValue(), checkOut.get(name).stringValue()) << name;
    }
    for (const char* name : { "CheckInLatitude", "CheckInLongitude", "CheckOutLatitude", "CheckOutLongitude" })
        EXPECT_NE(stored.get(name).doubleValue(), 0) << name;
    EXPECT_FALSE(stored.get("CheckOutPlace").stringValue().empty());
    server.stop();
}

// Track playback on one map service, as walks/track.txt and walks/track-<service>.txt say: the
// summary, the panel, a query for one person on one day and, on Baidu, that person's history; then
// the same person on the days before.
void trackWalk(const std::string& provider)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    std::vector<const char*> pictures { "track-summary.png", "track-panel.png", "track-day-picker.png", "track-conditions.png", "track-filtered.png",
        "track-day-before.png" };
    std::vector<const char*> parts { "track.txt", "track-amap.txt" };
    if (provider == "baidu") {
        pictures.insert(pictures.end(), { "track-callout-edge.png", "track-callout.png", "track-history.png" });
        parts = { "track-baidu-edge.txt", "track.txt", "track-baidu.txt" };
    }
    // The device's clock reads the evening of the demonstration data's last day, so the day
    // condition's picker opens on that day.
    runWalk(server, provider, "track-" + provider, parts, pictures, "--clock-start '2026-03-10 18:00:00'");

    // The panel's queries asked for the one person on the day, then before it; on Baidu the history
    // between them asked for that person too.
    auto queries = server.requestsForAction("doReportQuery");
    // On Baidu the edge callout's visit came first, with a summary query of its own.
    if (provider == "baidu") {
        ASSERT_FALSE(queries.empty());
        queries.erase(queries.begin());
    }
    ASSERT_GE(queries.size(), 3u);
    auto conditions = [&](size_t index) { return qx::Value::fromJSON(queries[index].field("queryString")); };
    auto condition = [](const qx::Value& all, const char* id) {
        for (size_t i = 0; i < all.count(); ++i) {
            if (all.at(i).get("Id").stringValue() == id)
                return all.at(i);
        }
        return qx::Value();
    };
    qx::Value onTheDay = conditions(1);
    EXPECT_EQ(condition(onTheDay, "q-track-person").get("DestValue").stringValue(), "张伟") << onTheDay.toJSON();
    EXPECT_EQ(condition(onTheDay, "q-track-time").get("Operator").stringValue(), "=") << onTheDay.toJSON();
    // A date condition carries its day in "StartValue", whatever the operator.
    EXPECT_EQ(condition(onTheDay, "q-track-time").get("StartValue").stringValue().substr(0, 10), "2026-03-10") << onTheDay.toJSON();
    qx::Value before = conditions(queries.size() - 1);
    EXPECT_EQ(condition(before, "q-track-person").get("DestValue").stringValue(), "张伟") << before.toJSON();
    EXPECT_EQ(condition(before, "q-track-time").get("Operator").stringValue(), "<") << before.toJSON();
    EXPECT_EQ(condition(before, "q-track-time").get("StartValue").stringValue().substr(0, 10), "2026-03-10") << before.toJSON();
    if (provider == "baidu") {
        ASSERT_GE(queries.size(), 4u);
        EXPECT_NE(queries[2].field("queryString").find("张伟"), std::string::npos) << queries[2].field("queryString");
        EXPECT_EQ(queries[2].field("reportTplId"), "f28b4d93-6c1e-5a72-8d03-1b5e9c4a7f26");
    }
    server.stop();
}

// The address field's map on one map service, as walks/address.txt says: a new instance of the
// demonstration form opens the map from its address field, and "我已到达[地址]" writes the place
// where the device stands into the field.
void addressWalk(const std::string& provider)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    runWalk(server, provider, "address-" + provider, { "address.txt" }, { "address-empty.png", "address-map.png", "address-arrived.png" });
    server.stop();
}

TEST(QXAttendanceWalkTest, BaiduAddressMapWritesTheArrival)
{
    addressWalk("baidu");
}

TEST(QXAttendanceWalkTest, AMapAddressMapWritesTheArrival)
{
    addressWalk("amap");
}

TEST(QXAttendanceWalkTest, BaiduTrackPlaybackFiltersAndShowsAHistory)
{
    trackWalk("baidu");
}

TEST(QXAttendanceWalkTest, AMapTrackPlaybackFiltersByPersonAndDay)
{
    trackWalk("amap");
}

TEST(QXAttendanceWalkTest, BaiduChecksInCorrectsThePlaceAndChecksOut)
{
    walk("baidu");
}

TEST(QXAttendanceWalkTest, AMapChecksInCorrectsThePlaceAndChecksOut)
{
    walk("amap");
}

// The data set's menus with an item of object type 99 for the errand function, whose check-in has
// extra fields.
void answerMenusWithErrand(devserver::DevServer& server)
{
    auto menus = qx::Value::fromJSON(*qx::FileSystem::read((std::filesystem::path(std::getenv("QX_SOURCE_DIR")) / "devserver/data/menus.json").string()));
    menus.append(qx::Value::dictionary({ { "Id", "b1f6d2a4-8c3e-5a71-9d20-4e6f7a8b9c01" }, { "text", "外出登记" }, { "leaf", true }, { "objType", 99 },
        { "url", R"({"ConfigName": "签到功能配置v2", "ConfigFormInstanceId": "20e6b830-bc68-55d4-839a-4d697417c1fc"})" }, { "hasNewMsg", false },
        { "children", qx::Value::null() } }));
    devserver::CannedAnswer answer;
    answer.target = "getSystemMenus";
    answer.body = qx::Value::dictionary({ { "dto", qx::Value::dictionary({ { "success", true }, { "data", menus } }) } }).toJSON();
    server.setCannedAnswer(answer);
}

TEST(QXAttendanceWalkTest, BaiduErrandFromTheMenuStoresItsExtraFields)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    answerMenusWithErrand(server);
    runWalk(server, "baidu", "errand", { "errand.txt" },
        { "errand-menu.png", "errand-screen.png", "errand-form.png", "errand-filled.png", "errand-done.png", "errand-no-address.png" });

    // One new record, with the user, the place and what was picked and typed on the form.
    auto saves = server.requestsForAction("saveFormData");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_TRUE(saves[0].field("formInstanceId").empty());
    qx::Value record = qx::Value::fromJSON(saves[0].field("JsonFormData"));
    EXPECT_EQ(record.get("Reason").stringValue(), "拜访客户");
    EXPECT_EQ(record.get("Note").stringValue(), "见华东区客户王总");
    EXPECT_EQ(record.get("EmployeeName").stringValue(), "张伟");
    EXPECT_EQ(record.get("CheckOutStatus").stringValue(), "未签退");
    EXPECT_NE(record.get("CheckInPlace").stringValue().find("漕溪北路88号"), std::string::npos) << record.get("CheckInPlace").stringValue();
    server.stop();
}

} // namespace
