// The program walked through its log-on screens by the scripts of this folder, against the
// development server: each walk is a separate start of qxbpm on the real clock, and a walk that
// shares the Documents folder of an earlier one starts as that one left it. The snapshots stay in
// the build folder (walks/<test>/) for a person to look at.

#include "tests/app/ScriptedWalk.h"

#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "tests/JoinedText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace qx;
using testtext::joinedText;

namespace {

std::string quoted(const std::filesystem::path& path)
{
    return joinedText("'", path.string(), "'");
}

class QXBPMLogonWalkTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = walktest::freshFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder / "Documents");
        ASSERT_TRUE(server.start());
    }

    void TearDown() override { server.stop(); }

    // Runs one walk of this folder in the sandbox with the Documents folder named, "{port}" in it
    // standing for the server's port.
    RunResult walk(const std::string& name, const std::string& documents = "Documents")
    {
        auto written = walktest::writeScript(m_folder, { "app/walks/" + name }, name, { { "{port}", std::to_string(server.port()) } });
        EXPECT_TRUE(written);
        if (!written)
            return {};
        // The log-on walks check the program's teardown too: its leaks are reported.
        return walktest::runProgram(m_folder, server.baseUrl(), { .arguments = "--real-clock", .script = name, .documents = documents, .reportLeaks = true });
    }

    // The remembered-users file as the development tool decodes it.
    Value rememberedUsers()
    {
        auto result = runCommand(std::string(QXBPM_TOOL) + " remembered-users decode " + quoted(m_folder / "Documents" / "rememberedUsers"));
        EXPECT_EQ(result.status, 0) << result.output;
        // The sanitizers may add their report after the JSON text.
        return Value::fromJSON(result.output.substr(0, result.output.rfind('}') + 1));
    }

    void seedRememberedUsers(const std::string& json)
    {
        auto source = m_folder / "seed.json";
        FileSystem::writeAtomically(source.string(), json);
        auto result = runCommand(std::string(QXBPM_TOOL) + " remembered-users encode " + quoted(source) + " "
            + quoted(m_folder / "Documents" / "rememberedUsers"));
        ASSERT_EQ(result.status, 0) << result.output;
    }

    void expectSnapshots(std::initializer_list<const char*> names)
    {
        for (auto* name : names) {
            auto image = Image::fromFile(m_folder / name);
            ASSERT_FALSE(image.isNull()) << name;
            EXPECT_EQ(image.size().width * image.scale(), 640) << name;
        }
    }

    std::vector<devserver::LoggedRequest> logOns() const { return server.requestsForAction("logOn"); }

    // A restart in the Documents folder of the demonstration user, remembered with automatic log-on,
    // logs on by itself, without the guide and without a field being touched.
    void expectRestartLogsOnByItself()
    {
        server.clearRequests();
        auto restart = walk("restart.txt");
        ASSERT_EQ(restart.status, 0) << restart.output;
        expectSnapshots({ "auto-launch.png", "auto-tabs.png" });
        ASSERT_EQ(logOns().size(), 1u);
        EXPECT_EQ(logOns()[0].field("userName"), "zhangwei");
        EXPECT_EQ(logOns()[0].field("password"), "qx2026");
    }

    devserver::DevServer server;
    std::filesystem::path m_folder;
};

// A user entry as the remembered-users record keeps it: exactly these five members.
void expectUserEntry(const Value& entry, const std::string& tenant, const std::string& user, const std::string& password, bool autoLogon)
{
    EXPECT_EQ(entry.keys(), (std::vector<std::string> { "tenantName", "userName", "isRememberMe", "passWord", "isAutoLogon" }));
    EXPECT_EQ(entry["tenantName"], Value(tenant));
    EXPECT_EQ(entry["userName"], Value(user));
    EXPECT_EQ(entry["isRememberMe"], Value(true));
    EXPECT_EQ(entry["passWord"], Value(password));
    EXPECT_EQ(entry["isAutoLogon"], Value(autoLogon));
}

TEST_F(QXBPMLogonWalkTest, FirstStartGuideLogOnThenAutomaticLogOnAfterARestartAndLogOut)
{
    auto first = walk("first-start.txt");
    ASSERT_EQ(first.status, 0) << first.output;
    expectSnapshots({ "launch.png", "guide-1.png", "guide-2.png", "guide-3.png", "logon.png", "tabs.png" });
    ASSERT_EQ(logOns().size(), 1u);
    EXPECT_EQ(logOns()[0].field("password"), "qx2026");

    Value record = rememberedUsers();
    ASSERT_EQ(record["usersList"].count(), 1u);
    expectUserEntry(record["usersList"].at(0), "qxdemo", "zhangwei", "qx2026", true);
    EXPECT_EQ(record["usersMap"].toJSON(), R"({"qxdemo":{"zhangwei":"qx2026"}})");
    Value server0 = Value::dictionary({ { "url", server.baseUrl() }, { "name", "默认服务器" } });
    EXPECT_EQ(record["urlMap"]["currentUrlDic"], server0);
    EXPECT_EQ(record["urlMap"]["urlDicList"], Value::array({ server0 }));

    ASSERT_NO_FATAL_FAILURE(expectRestartLogsOnByItself());

    // Logged on once more, the user's password is changed elsewhere while the server holds back one
    // of the requests that follow the log-on; its answer logs the user out. The answer is held until
    // the tab bar has been shown (its snapshot written) and the password changed, however long the
    // steps take on a busy machine.
    server.clearRequests();
    server.setFault(devserver::FaultKind::Delay, { "getIntegrateReportTplList", 1, std::chrono::minutes(10) });
    std::atomic<bool> walking { true };
    std::atomic<bool> changed { false };
    std::thread changer([&] {
        while (walking && (server.requestsForAction("getIntegrateReportTplList").empty() || !std::filesystem::exists(m_folder / "before-log-out.png")))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!walking)
            return;
        changed = server.changePassword("zhangwei", "changed-elsewhere");
        server.releaseHeldAnswers();
    });
    auto logOut = walk("log-out.txt");
    walking = false;
    server.releaseHeldAnswers();
    changer.join();
    EXPECT_TRUE(changed);
    ASSERT_EQ(logOut.status, 0) << logOut.output;
    expectSnapshots({ "before-log-out.png", "logged-out.png", "logon-again.png" });
}

// A Documents folder that is not in use yet starts afresh beside another, and leaves the other as it
// was: each has its own Library, and so its own user defaults. (They shared the Library beside them:
// the new folder found automatic log-on on without a remembered user and turned it off, and the
// first no longer logged on by itself.)
TEST_F(QXBPMLogonWalkTest, ANewDocumentsFolderBesideAnotherStartsAfreshAndLeavesTheOtherAsItWas)
{
    auto first = walk("first-start.txt");
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(logOns().size(), 1u);

    auto beside = walk("fresh-beside.txt", "Beside");
    ASSERT_EQ(beside.status, 0) << beside.output;
    expectSnapshots({ "fresh-launch.png", "fresh-guide-1.png", "fresh-logon.png" });
    EXPECT_EQ(logOns().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(m_folder / "Beside.Library"));
    EXPECT_TRUE(std::filesystem::is_directory(m_folder / "Beside.Album"));

    // The first folder's user still logs on by himself.
    ASSERT_NO_FATAL_FAILURE(expectRestartLogsOnByItself());
}

TEST_F(QXBPMLogonWalkTest, ThreeWrongPasswordsBringUpTheCaptchaThatTheNextLogOnCarries)
{
    server.setCaptchaText("4728");
    auto result = walk("captcha.txt");
    ASSERT_EQ(result.status, 0) << result.output;
    expectSnapshots({ "wrong-password.png", "captcha.png", "captcha-passed.png" });

    auto sent = logOns();
    ASSERT_EQ(sent.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(sent[i].hasField("checkCode")) << i;
    EXPECT_EQ(sent[3].field("password"), "qx2026");
    EXPECT_EQ(sent[3].field("checkCode"), "4728");
    // The captcha page fetched its picture from the server, in the session the log-on then used.
    bool fetched = false;
    for (auto& request : server.requests())
        fetched = fetched || request.path == "/checkCode.ashx";
    EXPECT_TRUE(fetched);
}

TEST_F(QXBPMLogonWalkTest, PickersForgetTenantsUsersAndServersAndAddServers)
{
    std::string base = server.baseUrl();
    seedRememberedUsers(R"({"usersMap":{"qxdemo":{"zhangwei":"","lisi":""},"oldco":{"wang":""}},)"
                        R"("usersList":[{"tenantName":"oldco","userName":"wang","isRememberMe":true,"passWord":"","isAutoLogon":false},)"
                        R"({"tenantName":"qxdemo","userName":"lisi","isRememberMe":true,"passWord":"","isAutoLogon":false},)"
                        R"({"tenantName":"qxdemo","userName":"zhangwei","isRememberMe":true,"passWord":"","isAutoLogon":false}],)"
                        R"("urlMap":{"currentUrlDic":{"name":"默认服务器","url":")"
        + base + R"("},"urlDicList":[{"name":"默认服务器","url":")" + base
        + R"("},{"name":"旧服务器","url":"http://127.0.0.1:1"}]}})");
    std::filesystem::create_directories(m_folder / "Documents" / "oldco" / "wang");
    std::ofstream(m_folder / "Documents" / "oldco" / "wang" / "Configuration") << "kept only while remembered";

    auto result = walk("pickers.txt");
    ASSERT_EQ(result.status, 0) << result.output;
    expectSnapshots({ "servers.png", "add-server.png", "duplicate-server.png", "server-added.png", "tenants.png", "users.png", "pickers-tabs.png" });

    // The log-on went to the server added by its bare host and port.
    ASSERT_EQ(logOns().size(), 1u);
    EXPECT_EQ(logOns()[0].header("Host"), "localhost:" + std::to_string(server.port()));
    EXPECT_TRUE(std::filesystem::is_empty(m_folder / "Documents" / "oldco" / "wang"));

    Value record = rememberedUsers();
    EXPECT_EQ(record.keys().size(), 3u);
    ASSERT_EQ(record["usersList"].count(), 1u);
    expectUserEntry(record["usersList"].at(0), "qxdemo", "zhangwei", "", false);
    EXPECT_EQ(record["usersMap"].toJSON(), R"({"qxdemo":{"zhangwei":""}})");
    Value local = Value::dictionary({ { "name", "本机" }, { "url", "http://localhost:" + std::to_string(server.port()) } });
    EXPECT_EQ(record["urlMap"]["urlDicList"],
        Value::array({ Value::dictionary({ { "name", "默认服务器" }, { "url", base } }),
            Value::dictionary({ { "name", "安全服务器" }, { "url", "https://bpm.example.com" } }), local }));
    EXPECT_EQ(record["urlMap"]["currentUrlDic"], local);
}

TEST_F(QXBPMLogonWalkTest, TryOutAccountLogsOnWithoutAPasswordAndRecordsItsEvent)
{
    auto result = walk("try-out.txt");
    ASSERT_EQ(result.status, 0) << result.output;
    expectSnapshots({ "try-out-products.png", "try-out-positions.png", "try-out-tabs.png" });
    EXPECT_NE(result.output.find(R"(event FreeDemoTriedTimes {"TenantName":"费用报销与审批","Position":"费用报销与审批 - 会计"})"),
        std::string::npos)
        << result.output;

    ASSERT_EQ(logOns().size(), 1u);
    EXPECT_EQ(logOns()[0].field("userName"), "tiyan_caiwu");
    EXPECT_FALSE(logOns()[0].hasField("password"));
    // A try-out log-on remembers nobody.
    EXPECT_EQ(rememberedUsers()["usersList"].count(), 0u);
}

// A user remembered with automatic log-on changes the password: the remembered-users file takes the
// new one, and the remembered user picked on the log-on screen logs on with it. (The log-on screen
// offered the old password, and the log-on failed with "用户名或密码错误".)
TEST_F(QXBPMLogonWalkTest, ARememberedUserLogsOnAgainAfterChangingThePassword)
{
    ASSERT_TRUE(walktest::writeScript(m_folder, { walktest::logOnSteps, "app/walks/password-change.txt" }, "password-change.txt"));
    auto result = walktest::runProgram(m_folder, server.baseUrl(), { .arguments = "--real-clock", .script = "password-change.txt" });
    ASSERT_EQ(result.status, 0) << result.output;
    expectSnapshots({ "remembered-user.png", "logged-on-again.png" });

    ASSERT_EQ(server.requestsForAction("changePassword").size(), 1u);
    ASSERT_EQ(logOns().size(), 2u);
    EXPECT_EQ(logOns()[0].field("password"), "qx2026");
    EXPECT_EQ(logOns()[1].field("userName"), "zhangwei");
    EXPECT_EQ(logOns()[1].field("password"), "qx2027");
    Value record = rememberedUsers();
    ASSERT_EQ(record["usersList"].count(), 1u);
    expectUserEntry(record["usersList"].at(0), "qxdemo", "zhangwei", "qx2027", true);
    EXPECT_EQ(record["usersMap"].toJSON(), R"({"qxdemo":{"zhangwei":"qx2027"}})");
}

TEST_F(QXBPMLogonWalkTest, OnlyTheFirstLogOnAfterAServerPickEmptiesTheUserFolder)
{
    std::string base = server.baseUrl();
    std::string second = "http://localhost:" + std::to_string(server.port());
    seedRememberedUsers(R"({"usersMap":{"qxdemo":{"zhangwei":""}},)"
                        R"("usersList":[{"tenantName":"qxdemo","userName":"zhangwei","isRememberMe":true,"passWord":"","isAutoLogon":false}],)"
                        R"("urlMap":{"currentUrlDic":{"name":"默认服务器","url":")"
        + base + R"("},"urlDicList":[{"name":"默认服务器","url":")" + base + R"("},{"name":"第二服务器","url":")" + second + R"("}]}})");
    auto userFolder = m_folder / "Documents" / "qxdemo" / "zhangwei";
    std::filesystem::create_directories(userFolder);
    std::ofstream(userFolder / "SystemMenuData") << "menus of the earlier server";

    // Once the first log-on is through, a file is downloaded and the password changes elsewhere.
    std::atomic<bool> walking { true };
    std::thread changer([&] {
        while (walking && !std::filesystem::exists(m_folder / "first-logon.png"))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!walking)
            return;
        std::filesystem::create_directories(userFolder / "Downloads");
        std::ofstream(userFolder / "Downloads" / "report.pdf") << "a downloaded file";
        server.changePassword("zhangwei", "qx2027");
    });
    auto result = walk("downloads.txt");
    walking = false;
    changer.join();
    ASSERT_EQ(result.status, 0) << result.output;
    expectSnapshots({ "first-logon.png", "second-logon.png" });
    ASSERT_EQ(logOns().size(), 2u);
    EXPECT_EQ(logOns()[0].header("Host"), "localhost:" + std::to_string(server.port()));
    EXPECT_FALSE(std::filesystem::exists(userFolder / "SystemMenuData"));
    EXPECT_TRUE(std::filesystem::exists(userFolder / "Downloads" / "report.pdf"));
}

} // namespace
