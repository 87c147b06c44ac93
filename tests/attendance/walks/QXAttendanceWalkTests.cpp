// The walks of the attendance and track playback screens: the program logs on to a development
// server whose tenant uses one map service and walks the screens as walks/*.txt say. On each service
// it checks in inside the fence, corrects the place, checks out later and finds the button off
// outside the fence (attendance.txt); on Baidu it also records an errand with the record form's
// extra fields from its own menu item (errand.txt). Track playback filters by a person and a day
// (track*.txt), and the address field's map writes the arrival (address.txt). The snapshots stay
// in walks/<folder>/ to be looked at; the server's requests show what was stored. A check-in or
// check-out whose answer goes astray is told as the server holds it (lost-*.txt, time-limit.txt),
// and a device without a position is told so (no-position.txt); the record form's 30 seconds and
// the screen's wait for a position pass on the program's virtual clock.

#include "tests/app/ScriptedWalk.h"

#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Value.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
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
        m_user = answer.get("dto").get("data").get("user");
        return answer.get("dto").get("success").boolValue();
    }

    // The logged-on user as the log-on answered it ("Id", "Name").
    const qx::Value& user() const { return m_user; }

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
    qx::Value m_user;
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

// MARK: Answers that go astray, and no position

// The register button of the attendance screen as a dump shows it (the one button 130 points wide
// in the action window): its title, whether it takes a press, and whether a wheel turns in it.
struct DumpedRegisterButton {
    std::string title;
    bool enabled { false };
    bool waiting { false };
};

std::vector<DumpedRegisterButton> registerButtonsDumped(const std::string& output)
{
    constexpr std::string_view registerButton = "Button frame={{95, 50}, {130, 130}}";
    constexpr std::string_view wheel = "ActivityIndicatorView frame=";
    std::vector<DumpedRegisterButton> buttons;
    std::istringstream lines(output);
    size_t buttonDepth = std::string::npos;
    for (std::string line; std::getline(lines, line);) {
        size_t depth = line.find_first_not_of(' ');
        if (depth == std::string::npos)
            continue;
        // The button's own views follow it, further in.
        if (buttonDepth != std::string::npos && depth > buttonDepth) {
            if (line.compare(depth, wheel.size(), wheel) == 0 && line.find(" hidden") == std::string::npos)
                buttons.back().waiting = true;
            continue;
        }
        buttonDepth = std::string::npos;
        if (line.compare(depth, registerButton.size(), registerButton) != 0)
            continue;
        size_t open = line.find("title=\"");
        size_t close = open == std::string::npos ? open : line.find('"', open + 7);
        if (close == std::string::npos)
            continue;
        buttons.push_back({ line.substr(open + 7, close - open - 7), line.find(" disabled", close) == std::string::npos });
        buttonDepth = depth;
    }
    return buttons;
}

// The user's attendance records on the server, as a client reads them.
qx::Value attendanceRecordsOf(ProtocolClient& client)
{
    qx::Value query = qx::Value::array({ qx::Value::dictionary({ { "id", "f-att-user-id" }, { "value1", client.user().get("Id") }, { "value2", "" } }) });
    qx::Value answer = client.action("getListFormData", { { "formTplId", "tpl-attendance" }, { "queryKey", query.toJSON() } });
    EXPECT_TRUE(answer.get("success").boolValue()) << answer.toJSON();
    return answer.get("data");
}

// A check-in or check-out whose answer goes astray, from the fenced head-office function: the walk
// presses the button (lost-press.txt), is told what became of the action (the case's own steps),
// and opens the screen again to find what the server holds (lost-reopen.txt). The server holds the
// save when it comes, runs the case's change while it holds it, and lets it go on, at once or once
// the walk has taken the case's picture.
TEST(QXAttendanceWalkTest, AnActionWhoseAnswerGoesAstrayIsToldAsTheServerHoldsIt)
{
    struct Case {
        const char* name;
        const char* steps;
        // A check-in made before the walk, so that the press is its check-out.
        bool openRecordFirst;
        const char* before;
        const char* told;
        const char* after;
        // What the server does with the save besides holding it.
        std::function<void(devserver::DevServer&)> faults;
        // Done while the server holds the save.
        std::function<void(devserver::DevServer&)> whileHeld;
        // The save goes on once the walk has taken this picture; at once when none is named.
        const char* releaseAfterPicture;
        // What the server holds at the end: one record of the user, open or closed.
        const char* checkOutStatus;
        // After the press the screen waits for the save's answer (a wheel turns in the button).
        bool waitsAfterPress;
        // The walk runs on the program's virtual clock, whose 30 seconds take no time.
        bool virtualClock;
    } cases[] = {
        { "lost-check-in", "lost-stored.txt", false, "签到", "签到成功", "签退",
            [](auto& server) { server.setFault(devserver::FaultKind::DropAfterStoring, { "saveFormData", 1 }); }, nullptr, nullptr, "未签退", false, false },
        { "lost-check-out", "lost-stored.txt", true, "签退", "签退成功", "签到",
            [](auto& server) { server.setFault(devserver::FaultKind::DropAfterStoring, { "saveFormData", 1 }); }, nullptr, nullptr, "已签退", false, false },
        { "lost-read-fails", "lost-unreadable.txt", false, "签到", "", "签退",
            [](auto& server) { server.setFault(devserver::FaultKind::DropAfterStoring, { "saveFormData", 1 }); },
            [](auto& server) { server.setFault(devserver::FaultKind::ServerError, { "getListFormData", 1 }); }, nullptr, "未签退", false, false },
        { "time-limit", "time-limit.txt", false, "签到", "签到成功", "签退", [](auto&) {}, nullptr, "time-limit-waiting.png", "未签退", true, true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        devserver::DevServer server;
        std::string error;
        ASSERT_TRUE(server.start(0, &error)) << error;
        server.setGISProvider("baidu");
        ProtocolClient client(server.baseUrl());
        ASSERT_TRUE(client.logOn());
        if (c.openRecordFirst) {
            qx::Value record = qx::Value::dictionary({ { "EmployeeId", client.user().get("Id") }, { "EmployeeName", client.user().get("Name") },
                { "CheckInTime", "2026-03-04 08:00:00" }, { "CheckInPlace", "上海市徐汇区漕溪北路88号" }, { "CheckInLatitude", 31.19 },
                { "CheckInLongitude", 121.44 }, { "CheckOutStatus", "未签退" } });
            qx::Value stored = client.action("saveFormData",
                { { "formTplId", "tpl-attendance" }, { "isSubmit", "true" }, { "forceFill", "forceempty" }, { "formInstanceId", "" }, { "JsonFormData", record.toJSON() } });
            ASSERT_TRUE(stored.get("success").boolValue()) << stored.toJSON();
        }
        // From here on the log holds what the program sends.
        server.clearRequests();
        c.faults(server);
        server.setFault(devserver::FaultKind::Delay, { "saveFormData", 1, std::chrono::minutes(10) });

        std::filesystem::path folder = walktest::freshFolder(c.name);
        std::vector<std::string> steps { walktest::logOnSteps, "attendance/walks/lost-press.txt", std::string("attendance/walks/") + c.steps,
            "attendance/walks/lost-reopen.txt" };
        ASSERT_TRUE(walktest::writeScript(folder, steps, "walk.txt",
            { { "{name}", c.name }, { "{before}", c.before }, { "{told}", c.told }, { "{after}", c.after } }));
        std::atomic<bool> walking { true };
        std::thread releaser([&] {
            auto held = [&] {
                return !server.requestsForAction("saveFormData").empty()
                    && (!c.releaseAfterPicture || std::filesystem::exists(folder / c.releaseAfterPicture));
            };
            while (walking && !held())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!walking)
                return;
            if (c.whileHeld)
                c.whileHeld(server);
            server.releaseHeldAnswers();
        });
        auto run = walktest::runProgram(folder, server.baseUrl(), { .arguments = c.virtualClock ? "" : "--real-clock" });
        walking = false;
        releaser.join();
        EXPECT_EQ(run.status, 0) << run.output;

        // The button before the press, after it (off: the screen closes, or it cannot tell), and when
        // opened again.
        auto buttons = registerButtonsDumped(run.output);
        EXPECT_EQ(buttons.size(), 3u) << run.output;
        if (buttons.size() == 3) {
            EXPECT_EQ(buttons[0].title, c.before);
            EXPECT_TRUE(buttons[0].enabled);
            EXPECT_FALSE(buttons[1].enabled);
            EXPECT_EQ(buttons[1].waiting, c.waitsAfterPress);
            EXPECT_EQ(buttons[2].title, c.after);
            EXPECT_TRUE(buttons[2].enabled);
            EXPECT_FALSE(buttons[2].waiting);
        }
        EXPECT_EQ(server.requestsForAction("saveFormData").size(), 1u) << "the press sent one save";

        qx::Value records = attendanceRecordsOf(client);
        EXPECT_EQ(records.count(), 1u) << records.toJSON();
        if (records.count() == 1) {
            EXPECT_EQ(records.at(0).get("CheckOutStatus").stringValue(), c.checkOutStatus) << records.toJSON();
        }
        server.stop();
    }
}

// 考勤打卡 on a device that gives no position: the screen waits with a turning wheel, then says that
// no position can be had, with the button off; nothing is measured against the fence.
TEST(QXAttendanceWalkTest, WithoutAPositionTheScreenWaitsThenSaysNoneCanBeHad)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    server.setGISProvider("baidu");
    std::filesystem::path folder = walktest::freshFolder("no-position");
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "attendance/walks/no-position.txt" }));
    auto run = walktest::runProgram(folder, server.baseUrl());
    EXPECT_EQ(run.status, 0) << run.output;
    auto buttons = registerButtonsDumped(run.output);
    ASSERT_EQ(buttons.size(), 2u) << run.output;
    EXPECT_FALSE(buttons[0].enabled);
    EXPECT_TRUE(buttons[0].waiting) << "a wheel turns while the screen waits";
    EXPECT_EQ(buttons[1].title, "签到");
    EXPECT_FALSE(buttons[1].enabled);
    EXPECT_FALSE(buttons[1].waiting) << "the screen says why the button is off instead";
    EXPECT_TRUE(server.requestsForAction("saveFormData").empty());
    server.stop();
}

} // namespace
