// Servers of one process start from their data folder as it is on disk: what one server changes stays
// in it, and a folder changed between two starts is read again.

#include "DevServerTestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using devserver::DevServer;

class DevServerDataFolderTest : public DevServerTest {
protected:
    // Points the client at another server, with no session yet.
    void talkTo(const DevServer& server)
    {
        m_client = std::make_unique<httplib::Client>(server.baseUrl());
        m_client->set_read_timeout(120);
        m_cookie.clear();
    }

    size_t attachmentCount()
    {
        Json focus = action("getPositionFocus", { { "start", "0" }, { "limit", "10" } })["dto"]["data"];
        Json files = action("getFileAttachments", { { "formTplId", focus[0]["tplId"] }, { "instanceId", focus[0]["instanceId"] }, { "conditionField", "附件" } });
        return files["dto"]["data"].size();
    }

    std::string firstAttachmentId()
    {
        Json focus = action("getPositionFocus", { { "start", "0" }, { "limit", "10" } })["dto"]["data"];
        Json files = action("getFileAttachments", { { "formTplId", focus[0]["tplId"] }, { "instanceId", focus[0]["instanceId"] }, { "conditionField", "附件" } });
        return files["dto"]["data"][0]["Id"];
    }

    void deleteFirstAttachment()
    {
        Json focus = action("getPositionFocus", { { "start", "0" }, { "limit", "10" } })["dto"]["data"];
        Json deleted = action("deleteFileAttatchments", { { "formTplId", focus[0]["tplId"] }, { "ids", firstAttachmentId() } });
        ASSERT_TRUE(deleted["dto"]["success"].get<bool>()) << deleted.dump();
    }
};

// Changes of the plain data (attachments, passwords) and of the stores (comment threads and the
// report rows behind them) made on one server are nowhere in a server started after it, nor the
// other way round.
TEST_F(DevServerDataFolderTest, WhatOneServerChangesStaysInIt)
{
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    size_t files = attachmentCount();
    ASSERT_GE(files, 2u);
    size_t messages = m_server.commentMessageCount(DevServer::commentThreadInstanceId);

    deleteFirstAttachment();
    m_server.addCommentMessages(DevServer::commentThreadTplId, DevServer::commentThreadInstanceId, 3, DevServer::demoUser);
    ASSERT_TRUE(m_server.changePassword(DevServer::demoUser, "changed-elsewhere"));
    ASSERT_EQ(m_server.commentMessageCount(DevServer::commentThreadInstanceId), messages + 3);

    DevServer second;
    ASSERT_TRUE(second.start());
    talkTo(second);
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>()) << "the demonstration password still works on the second server";
    EXPECT_EQ(attachmentCount(), files);
    EXPECT_EQ(second.commentMessageCount(DevServer::commentThreadInstanceId), messages);

    deleteFirstAttachment();
    second.addCommentMessages(DevServer::commentThreadTplId, DevServer::commentThreadInstanceId, 5, DevServer::demoUser);
    EXPECT_EQ(m_server.commentMessageCount(DevServer::commentThreadInstanceId), messages + 3) << "the first server kept its own thread";
    talkTo(m_server);
    ASSERT_TRUE(logOn("changed-elsewhere")["dto"]["success"].get<bool>());
    EXPECT_EQ(attachmentCount(), files - 1);
}

// A server stopped and started again goes on with its tenant: its changes, its sessions and what
// was set before its first start stay, as the command-line server's passwords and the tests that
// pin the time before they start rely on; a fresh tenant is a new server.
TEST_F(DevServerDataFolderTest, AServerStartedAgainGoesOnWithItsTenant)
{
    DevServer server;
    ASSERT_TRUE(server.changePassword(DevServer::demoUser, "set-before-start"));
    server.setServerTime("2027/02/03 04:05:06");
    ASSERT_TRUE(server.start());
    talkTo(server);
    ASSERT_TRUE(logOn("set-before-start")["dto"]["success"].get<bool>());
    size_t files = attachmentCount();
    deleteFirstAttachment();
    std::string session = m_cookie;

    server.stop();
    ASSERT_TRUE(server.start());
    talkTo(server);
    m_cookie = session;
    EXPECT_EQ(attachmentCount(), files - 1) << "the change went with the stop, or the session did";
    EXPECT_EQ(action("getServerTime")["data"], "2027/02/03 04:05:06");
    m_cookie.clear();
    EXPECT_TRUE(logOn("set-before-start")["dto"]["success"].get<bool>());
    m_client.reset();
    server.stop();
}

// A server started after a file of its data folder changed serves the file's new content.
TEST_F(DevServerDataFolderTest, AFolderChangedBetweenTwoStartsIsReadAgain)
{
    auto folder = std::filesystem::temp_directory_path() / ("qx-devserver-data-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::copy(DevServer::defaultDataDirectory(), folder, std::filesystem::copy_options::recursive);

    DevServer first(folder.string());
    ASSERT_TRUE(first.start());
    talkTo(first);
    EXPECT_EQ(logOn()["dto"]["data"]["tenant"]["DisplayName"], "青禾建材有限公司");

    auto tenantFile = folder / "tenant.json";
    std::stringstream bytes;
    bytes << std::ifstream(tenantFile, std::ios::binary).rdbuf();
    Json tenant = Json::parse(bytes.str());
    tenant["DisplayName"] = "青禾建材集团";
    std::ofstream(tenantFile, std::ios::binary | std::ios::trunc) << tenant.dump();

    DevServer second(folder.string());
    ASSERT_TRUE(second.start());
    talkTo(second);
    EXPECT_EQ(logOn()["dto"]["data"]["tenant"]["DisplayName"], "青禾建材集团");
    talkTo(first);
    EXPECT_EQ(logOn()["dto"]["data"]["tenant"]["DisplayName"], "青禾建材有限公司") << "a running server keeps what it loaded";

    m_client.reset();
    first.stop();
    second.stop();
    std::filesystem::remove_all(folder);
}

// A form instance whose creator names no user (a log-on name in place of the user id) would make
// the list ask for the portrait of a user that does not exist: the data set is refused when it loads,
// whichever template the instance belongs to, with the instance named.
TEST_F(DevServerDataFolderTest, ACreatorThatNamesNoUserIsRefusedWhenTheDataLoads)
{
    auto folder = std::filesystem::temp_directory_path() / ("qx-devserver-creators-" + std::to_string(::getpid()));
    struct Case {
        const char* file;
        const char* instanceId;
    } cases[] = { { "forms.json", "expense-2" }, { "rules.json", "inst-rules-1" } };
    for (auto& c : cases) {
        SCOPED_TRACE(c.instanceId);
        std::filesystem::remove_all(folder);
        std::filesystem::copy(DevServer::defaultDataDirectory(), folder, std::filesystem::copy_options::recursive);
        auto file = folder / "forms" / c.file;
        std::stringstream bytes;
        bytes << std::ifstream(file, std::ios::binary).rdbuf();
        Json forms = Json::parse(bytes.str());
        for (auto& instance : forms["instances"]) {
            if (instance["Id"] == c.instanceId)
                instance["Creator"] = "zhangwei";
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << forms.dump();

        DevServer server(folder.string());
        std::string error;
        EXPECT_FALSE(server.start(0, &error));
        EXPECT_NE(error.find(c.instanceId), std::string::npos) << error;
        EXPECT_NE(error.find("\"zhangwei\""), std::string::npos) << error;
    }
    std::filesystem::remove_all(folder);
}

} // namespace
