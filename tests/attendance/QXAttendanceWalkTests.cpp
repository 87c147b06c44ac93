// The walks of the attendance screen, one on each map service: the program logs on to a development
// server whose tenant uses that service and checks in inside the fence, corrects the place, checks
// out later and finds the button off outside the fence, as walks/attendance.txt says. The snapshots
// stay in walks/<service>/ to be looked at; the server's requests show one record stored and then
// closed.

#include "tests/app/CommandRunner.h"

#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Value.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string fieldOf(const devserver::LoggedRequest& request, const std::string& name)
{
    for (auto& [key, value] : request.fields) {
        if (key == name)
            return value;
    }
    return {};
}

void walk(const std::string& provider)
{
    std::filesystem::path walks = std::filesystem::path(std::getenv("QX_SOURCE_DIR")) / "tests" / "attendance" / "walks";
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    server.setGISProvider(provider);

    std::filesystem::path folder = std::filesystem::current_path() / "walks" / provider;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto logon = qx::FileSystem::read((walks / "logon.txt").string());
    auto steps = qx::FileSystem::read((walks / "attendance.txt").string());
    ASSERT_TRUE(logon && steps);
    ASSERT_TRUE(qx::FileSystem::writeAtomically((folder / "walk.txt").string(), *logon + *steps));

    auto run = runCommand("cd '" + folder.string() + "' && ASAN_OPTIONS=detect_leaks=0 '" + QXBPM_PROGRAM + "' --documents Documents --server "
        + server.baseUrl() + " --real-clock --script walk.txt");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* picture : { "attendance-inside.png", "attendance-amend.png", "attendance-amended.png", "attendance-check-out.png", "attendance-outside.png" })
        EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;

    // The check-in made the record; the check-out changed the same record.
    auto saves = server.requestsForAction("saveFormData");
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(fieldOf(saves[0], "formTplId"), "tpl-attendance");
    EXPECT_TRUE(fieldOf(saves[0], "formInstanceId").empty());
    qx::Value checkIn = qx::Value::fromJSON(fieldOf(saves[0], "JsonFormData"));
    EXPECT_EQ(checkIn.get("CheckOutStatus").stringValue(), "未签退");
    // The corrected place: its name, and its address as the service writes it.
    EXPECT_EQ(checkIn.get("CheckInPlace").stringValue().rfind("漕溪北路地铁站(", 0), 0u) << checkIn.get("CheckInPlace").stringValue();
    EXPECT_FALSE(checkIn.get("CheckInTime").stringValue().empty());
    EXPECT_FALSE(fieldOf(saves[1], "formInstanceId").empty());
    qx::Value checkOut = qx::Value::fromJSON(fieldOf(saves[1], "JsonFormData"));
    EXPECT_EQ(checkOut.get("CheckOutStatus").stringValue(), "已签退");
    EXPECT_FALSE(checkOut.get("CheckOutTime").stringValue().empty());
    EXPECT_FALSE(checkOut.contains("EmployeeName")) << "a check-out leaves the employee fields as they are";
    server.stop();
}

// Track playback on one map service, as walks/track.txt and walks/track-<service>.txt say: the
// summary, the panel, a query for one person on one day and, on Baidu, that person's history; then
// the same person on the days before.
void trackWalk(const std::string& provider)
{
    std::filesystem::path walks = std::filesystem::path(std::getenv("QX_SOURCE_DIR")) / "tests" / "attendance" / "walks";
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    server.setGISProvider(provider);

    std::filesystem::path folder = std::filesystem::current_path() / "walks" / ("track-" + provider);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string steps;
    for (const char* part : { "logon.txt", "track.txt", provider == "baidu" ? "track-baidu.txt" : "track-amap.txt" }) {
        auto text = qx::FileSystem::read((walks / part).string());
        ASSERT_TRUE(text) << part;
        steps += *text;
    }
    ASSERT_TRUE(qx::FileSystem::writeAtomically((folder / "walk.txt").string(), steps));

    // The device's clock reads the evening of the demonstration data's last day, so the day
    // condition's picker opens on that day.
    auto run = runCommand("cd '" + folder.string() + "' && ASAN_OPTIONS=detect_leaks=0 '" + QXBPM_PROGRAM + "' --documents Documents --server "
        + server.baseUrl() + " --real-clock --clock-start '2026-03-10 18:00:00' --script walk.txt");
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<const char*> pictures { "track-summary.png", "track-panel.png", "track-day-picker.png", "track-conditions.png", "track-filtered.png",
        "track-day-before.png" };
    if (provider == "baidu")
        pictures.insert(pictures.end(), { "track-callout.png", "track-history.png" });
    for (const char* picture : pictures)
        EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;

    // The panel's queries asked for the one person on the day, then before it; on Baidu the history
    // between them asked for that person too.
    auto queries = server.requestsForAction("doReportQuery");
    ASSERT_GE(queries.size(), 3u);
    auto conditions = [&](size_t index) { return qx::Value::fromJSON(fieldOf(queries[index], "queryString")); };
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
        EXPECT_NE(fieldOf(queries[2], "queryString").find("张伟"), std::string::npos) << fieldOf(queries[2], "queryString");
        EXPECT_EQ(fieldOf(queries[2], "reportTplId"), "f28b4d93-6c1e-5a72-8d03-1b5e9c4a7f26");
    }
    server.stop();
}

// The address field's map on one map service, as walks/address.txt says: a new instance of the
// demonstration form opens the map from its address field, and "我已到达[地址]" writes the place
// where the device stands into the field.
void addressWalk(const std::string& provider)
{
    std::filesystem::path walks = std::filesystem::path(std::getenv("QX_SOURCE_DIR")) / "tests" / "attendance" / "walks";
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    server.setGISProvider(provider);

    std::filesystem::path folder = std::filesystem::current_path() / "walks" / ("address-" + provider);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto logon = qx::FileSystem::read((walks / "logon.txt").string());
    auto steps = qx::FileSystem::read((walks / "address.txt").string());
    ASSERT_TRUE(logon && steps);
    ASSERT_TRUE(qx::FileSystem::writeAtomically((folder / "walk.txt").string(), *logon + *steps));

    auto run = runCommand("cd '" + folder.string() + "' && ASAN_OPTIONS=detect_leaks=0 '" + QXBPM_PROGRAM + "' --documents Documents --server "
        + server.baseUrl() + " --real-clock --script walk.txt");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* picture : { "address-empty.png", "address-map.png", "address-arrived.png" })
        EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;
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

} // namespace
