// The comment tool against a server that refuses, drops, fails or loses the answer of one of its
// requests: each failure is told as what it was, with the server's refusal or the transport's cause,
// never as a server without the comment configuration, and a message whose answer was lost is told
// as sent where the thread read back shows it, else as one that may have been stored.

#include "tests/app/CommandRunner.h"

#include "comment/QXCommentThread.h"
#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"
#include "platform/gfx/Image.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

enum class Fault {
    // The action answers a refusal with this text.
    Refusal,
    // The connection closes without an answer.
    Drop,
    // The action answers 500 with an HTML page.
    ServerError,
    // The action answers 200 with this text, which is no JSON.
    Page,
    // The action runs, then the connection closes without its answer.
    LostAnswer,
    // The action answers this envelope.
    Answer,
};

class CommentToolFailureTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(server.start(0, &error)) << error;
    }
    void TearDown() override { server.stop(); }

    void arrange(const std::string& action, Fault fault, const std::string& text)
    {
        server.clearCannedAnswers();
        server.clearFaults();
        devserver::CannedAnswer canned;
        canned.target = action;
        switch (fault) {
        case Fault::Refusal:
            canned.body = R"({"dto":{"success":false,"message":")" + text + "\"}}";
            server.setCannedAnswer(canned);
            break;
        case Fault::Answer:
            canned.body = text;
            server.setCannedAnswer(canned);
            break;
        case Fault::Page:
            canned.contentType = "text/html";
            canned.body = text;
            server.setCannedAnswer(canned);
            break;
        case Fault::Drop:
            server.setFault(devserver::FaultKind::DropConnection, { action });
            break;
        case Fault::ServerError:
            server.setFault(devserver::FaultKind::ServerError, { action });
            break;
        case Fault::LostAnswer:
            server.setFault(devserver::FaultKind::DropAfterStoring, { action, 1 });
            break;
        }
    }

    RunResult comment(const std::string& arguments) const
    {
        return runCommand(std::string("ASAN_OPTIONS=detect_leaks=0 '") + QXBPM_COMMENT_PROGRAM + "' --server " + server.baseUrl()
            + " --tenant qxdemo --user zhangwei --password qx2026 --instance " + devserver::DevServer::emptyThreadInstanceId + arguments);
    }

    devserver::DevServer server;
};

TEST_F(CommentToolFailureTest, EachFailedRequestIsToldAsItselfWithItsCause)
{
    const std::string tpl = std::string(" --tpl ") + devserver::DevServer::emptyThreadTplId;
    const std::string config = "the comment configuration could not be read: ";
    const std::string thread = "the thread could not be read: ";
    const std::string dropped = "the server closed the connection without answering";
    const std::string unreadable = "the server's answer could not be read";
    struct Case {
        const char* name;
        std::string arguments;
        const char* action;
        Fault fault;
        std::string text;
        std::string says;
    } cases[] = {
        { "configuration refused", tpl + " list", "getFullClientConfigByNameInCaptionValue", Fault::Refusal, "配置查询暂停", config + "配置查询暂停\n" },
        { "configuration dropped", tpl + " list", "getFullClientConfigByNameInCaptionValue", Fault::Drop, "", config + dropped + "\n" },
        { "configuration failed", tpl + " send hello", "getFullClientConfigByNameInCaptionValue", Fault::ServerError, "",
            config + unreadable + " (HTTP status 500)\n" },
        { "configuration no JSON", tpl + " list", "getFullClientConfigByNameInCaptionValue", Fault::Page, "<html><body>Gateway</body></html>",
            config + unreadable + "\n" },
        { "report template refused", tpl + " list", "getReportTemplate", Fault::Refusal, "报表暂停", thread + "报表暂停\n" },
        { "report template dropped", tpl + " list", "getReportTemplate", Fault::Drop, "", thread + dropped + "\n" },
        { "report query refused", tpl + " send hello", "doReportQuery", Fault::Refusal, "查询暂停", thread + "查询暂停\n" },
        { "report query no JSON", tpl + " list", "doReportQuery", Fault::Page, "<html><body>Gateway</body></html>", thread + unreadable + "\n" },
        { "the sent message's answer lost before it was stored", tpl + " send 丢失的回答", "saveFormData", Fault::Drop, "",
            "the message may have been stored: its answer was lost after it was sent; list the thread to see whether it is there before "
            "sending it again\n" },
        { "a to-do row without its template", " list", "getDetailToDoList", Fault::Answer,
            std::string(R"({"dto":{"success":true,"data":[{"Id":")") + devserver::DevServer::emptyThreadInstanceId + R"(","title":"请假"}]}})",
            std::string("the to-do row of instance ") + devserver::DevServer::emptyThreadInstanceId
                + " names no workflow template (WFTplId): name it with --tpl\n" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        arrange(c.action, c.fault, c.text);
        auto run = comment(c.arguments);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(QXCommentThread::notConfiguredMessage), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("the message was not sent"), std::string::npos) << run.output;
    }

    // Stored before its answer was lost: the thread, read back, shows it, and the message is told as
    // sent; it is in the thread once.
    arrange("saveFormData", Fault::LostAnswer, "");
    auto sent = comment(tpl + " send 丢失回答后读回");
    EXPECT_EQ(sent.status, 0) << sent.output;
    EXPECT_NE(sent.output.find("sent text message"), std::string::npos) << sent.output;
    EXPECT_EQ(sent.output.find("may have been stored"), std::string::npos) << sent.output;
    server.clearCannedAnswers();
    server.clearFaults();
    auto list = comment(tpl + " list");
    EXPECT_EQ(list.status, 0) << list.output;
    EXPECT_NE(list.output.find("| text | 丢失回答后读回\n"), std::string::npos) << list.output;
    EXPECT_EQ(list.output.find("丢失的回答"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("\n1 messages\n"), std::string::npos) << list.output;
}

// A message that was not sent says which step failed and the cause its request ended with: the
// transport's, an answer that could not be read, or the server's refusal. A failed save, upload ticket
// or upload said "the message was not sent" alone, or with a step that named no cause.
TEST_F(CommentToolFailureTest, AMessageNotSentSaysWhichStepFailedAndWhy)
{
    const std::string tpl = std::string(" --tpl ") + devserver::DevServer::emptyThreadTplId;
    auto folder = std::filesystem::temp_directory_path() / ("qx-comment-send-failures-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto picture = (folder / "picture.jpg").string();
    auto jpeg = qx::Image::solidColor(qx::Color(0, 0.5, 1, 1), { 40, 30 }).jpegData(0.9);
    ASSERT_TRUE(qx::FileSystem::writeAtomically(picture, std::string(jpeg.begin(), jpeg.end())));
    const std::string notSent = "the message was not sent: ";
    struct Case {
        const char* name;
        std::string arguments;
        const char* action;
        Fault fault;
        std::string text;
        std::string lastLine;
    } cases[] = {
        { "save failed", tpl + " send hello", "saveFormData", Fault::ServerError, "", notSent + "the server's answer could not be read (HTTP status 500)" },
        { "save no JSON", tpl + " send hello", "saveFormData", Fault::Page, "<html><body>Gateway</body></html>",
            notSent + "the server's answer could not be read" },
        { "save refused", tpl + " send hello", "saveFormData", Fault::Refusal, "存储暂停", notSent + "存储暂停" },
        { "upload ticket dropped", tpl + " send-image '" + picture + "'", "getFileUploadRequest", Fault::Drop, "",
            notSent + "the upload ticket could not be had: the server closed the connection without answering" },
        { "upload ticket failed", tpl + " send-image '" + picture + "'", "getFileUploadRequest", Fault::ServerError, "",
            notSent + "the upload ticket could not be had: the server's answer could not be read (HTTP status 500)" },
        { "upload dropped", tpl + " send-image '" + picture + "'", "UploadFormAttachment", Fault::Drop, "",
            notSent + "the upload failed: the answer was lost after the request was sent: the change may have been stored" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        arrange(c.action, c.fault, c.text);
        auto run = comment(c.arguments);
        EXPECT_EQ(run.status, 1) << run.output;
        std::string output = run.output;
        while (!output.empty() && output.back() == '\n')
            output.pop_back();
        EXPECT_EQ(output.substr(output.rfind('\n') + 1), c.lastLine) << run.output;
    }
    std::filesystem::remove_all(folder);
}

// An instance found among the instances of one of the user's templates, in rows that leave the
// template's id out, belongs to the template whose instances were searched: the message sent to its
// thread names that template.
TEST_F(CommentToolFailureTest, AnInstanceFoundInATemplatesRowsWithoutItsIdTakesTheTemplateSearched)
{
    const std::string tplId = devserver::DevServer::emptyThreadTplId;
    const std::string instanceId = devserver::DevServer::emptyThreadInstanceId;
    const std::pair<const char*, std::string> answers[] = {
        { "getDetailToDoList", R"({"dto":{"success":true,"data":[]}})" },
        { "getStartOrActorWFTemplate", R"({"dto":{"success":true,"data":[{"Id":")" + tplId + R"("}]}})" },
        { "getListWorkflowData", R"({"dto":{"success":true,"message":"","data":[{"Id":")" + instanceId + R"(","title":"年假申请"}],"total":1}})" },
    };
    for (auto& [action, body] : answers) {
        devserver::CannedAnswer canned;
        canned.target = action;
        canned.body = body;
        server.setCannedAnswer(canned);
    }
    auto run = comment(" send 找到的模板");
    EXPECT_EQ(run.status, 0) << run.output;
    auto saves = server.requestsForAction("saveFormData");
    ASSERT_EQ(saves.size(), 1u) << run.output;
    EXPECT_NE(saves[0].field("JsonFormData").find("\"" + tplId + "\""), std::string::npos) << saves[0].field("JsonFormData");
}

// A comment configuration that names no report of the thread's messages is told as that at once,
// not as a report that did not answer after a minute of waiting for a poll that never starts.
TEST(CommentToolConfiguration, AConfigurationWithoutItsReportIsToldAsThat)
{
    namespace fs = std::filesystem;
    auto data = fs::temp_directory_path() / ("qx-comment-configuration-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::copy(devserver::DevServer::defaultDataDirectory(), data, fs::copy_options::recursive);
    auto configs = nlohmann::json::parse(std::ifstream(data / "clientConfigs.json"));
    for (auto& item : configs["评论功能配置"]["ConfigData"]) {
        for (auto& record : item["FormDatas"])
            record.erase("评论消息报表");
    }
    std::ofstream(data / "clientConfigs.json") << configs.dump(2);

    devserver::DevServer server(data.string());
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    auto run = runCommand(std::string("ASAN_OPTIONS=detect_leaks=0 '") + QXBPM_COMMENT_PROGRAM + "' --server " + server.baseUrl()
        + " --tenant qxdemo --user zhangwei --password qx2026 --instance " + devserver::DevServer::emptyThreadInstanceId + " --tpl "
        + devserver::DevServer::emptyThreadTplId + " list");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("the comment configuration names no report of the thread's messages (评论消息报表)\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("did not answer"), std::string::npos) << run.output;
    server.stop();
    fs::remove_all(data);
}

} // namespace
