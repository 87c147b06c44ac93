// The command-line tools say what became of a request that failed: a server that answers with
// something other than the protocol is not reported as one that cannot be reached.

#include "tests/app/CommandRunner.h"

#include "devserver/DevServer.h"
#include "tools/ToolSandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* unreadable = "the server's answer could not be read";
constexpr const char* unreachable = "the server could not be reached";

TEST(ToolFailureText, EachToolSaysWhetherTheServerAnsweredSomethingElseOrCouldNotBeReached)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    auto documents = std::filesystem::temp_directory_path() / ("qx-tool-failures-" + std::to_string(::getpid()));
    std::filesystem::remove_all(documents);
    std::filesystem::create_directories(documents);

    devserver::DevServer stopped;
    ASSERT_TRUE(stopped.start(0, &error)) << error;
    std::string nowhere = stopped.baseUrl();
    stopped.stop();

    std::string logOn = std::string(" --tenant ") + devserver::DevServer::demoTenant + " --user " + devserver::DevServer::demoUser
        + " --password " + devserver::DevServer::demoPassword;
    std::string download = " --form tpl-controls --instance fi-1 --field Files --documents " + documents.string();
    struct Case {
        const char* name;
        std::string program;
        std::string arguments;
        // The action answered by an HTML page, and the page's status; none when the server is gone.
        const char* pageFor;
        int status;
        std::string expected;
    } cases[] = {
        { "comment log-on", QXBPM_COMMENT_PROGRAM, " --instance wfi-expense-2 list", "logOn", 200, unreadable },
        { "workflow log-on", QXBPM_WORKFLOW_PROGRAM, " list 83968ca8-1c62-56a9-bbc3-855097c98400", "logOn", 200, unreadable },
        { "report log-on", QXBPM_REPORT_PROGRAM, " --tpl c4eb10b9-6fa3-5682-b908-e72ffa171f82", "logOn", 200, unreadable },
        { "form log-on", QXBPM_FORM_PROGRAM, " --tpl tpl-controls", "logOn", 200, unreadable },
        { "download log-on", QXBPM_DOWNLOAD_PROGRAM, download, "logOn", 200, unreadable },
        { "download list", QXBPM_DOWNLOAD_PROGRAM, download, "getFileAttachments", 200,
            std::string("the attachments could not be listed: ") + unreadable },
        { "report load", QXBPM_REPORT_PROGRAM, " --tpl c4eb10b9-6fa3-5682-b908-e72ffa171f82", "getReportTemplate", 502,
            std::string("the report could not be loaded: ") + unreadable + " (HTTP status 502)" },
        { "workflow action", QXBPM_WORKFLOW_PROGRAM, " act wfi-expense-2 3 --memo m", "saveAndUpdateWFStatus", 200,
            std::string("answer: ") + unreadable },
        // An instance printed without its history is no success.
        { "workflow history", QXBPM_WORKFLOW_PROGRAM, " open wfi-expense-2", "getWFRunResult", 200, std::string("history failed: ") + unreadable },
        { "form load", QXBPM_FORM_PROGRAM, " --tpl tpl-controls", "getFormTemplate", 502,
            std::string("the form could not be loaded: ") + unreadable + " (HTTP status 502)" },
        { "form list", QXBPM_FORM_PROGRAM, " --tpl tpl-controls --list", "getListFormData", 200,
            std::string("the form's instances could not be listed: ") + unreadable },
        { "form log-on, no server", QXBPM_FORM_PROGRAM, " --tpl tpl-controls", nullptr, 0, unreachable },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearCannedAnswers();
        if (c.pageFor) {
            devserver::CannedAnswer page;
            page.target = c.pageFor;
            page.status = c.status;
            page.contentType = "text/html";
            page.body = "<html><body>Gateway</body></html>";
            server.setCannedAnswer(page);
        }
        std::string user = std::string(c.program) == QXBPM_WORKFLOW_PROGRAM && c.pageFor && std::string(c.pageFor) != "logOn"
            ? std::string(" --tenant qxdemo --user chenjing --password qx2026")
            : logOn;
        auto run = runCommand("ASAN_OPTIONS=detect_leaks=0 '" + c.program + "' --server " + (c.pageFor ? server.baseUrl() : nowhere) + user
            + c.arguments);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.expected + "\n"), std::string::npos) << run.output;
        if (c.pageFor) {
            EXPECT_EQ(run.output.find(unreachable), std::string::npos) << run.output;
        }
    }
    server.stop();
    std::filesystem::remove_all(documents);
}

// Looking for an instance, the comment and workflow tools read the to-do list, the user's templates
// and their instances: a list that could not be read is told as itself, with status 1, never as an
// instance that is not there.
TEST(ToolFailureText, AListThatCouldNotBeReadIsToldAsItselfNotAsAMissingInstance)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    std::string logOn = std::string(" --server ") + server.baseUrl() + " --tenant " + devserver::DevServer::demoTenant + " --user "
        + devserver::DevServer::demoUser + " --password " + devserver::DevServer::demoPassword;
    const std::string dropped = "the server closed the connection without answering\n";
    struct Case {
        const char* name;
        std::string program;
        std::string arguments;
        const char* action;
        // A refusal with this message; none drops the connection instead.
        const char* refusal;
        std::string expected;
    } cases[] = {
        { "comment, to-do list refused", QXBPM_COMMENT_PROGRAM, " --instance wfi-expense-2 list", "getDetailToDoList", "待办查询暂停",
            "the to-do list could not be read: 待办查询暂停\n" },
        { "workflow, to-do list dropped", QXBPM_WORKFLOW_PROGRAM, " open wfi-expense-2", "getDetailToDoList", nullptr,
            "the to-do list could not be read: " + dropped },
        { "workflow, templates refused", QXBPM_WORKFLOW_PROGRAM, " open no-such-instance", "getStartOrActorWFTemplate", "模板查询暂停",
            "the user's workflow templates could not be read: 模板查询暂停\n" },
        { "comment, templates dropped", QXBPM_COMMENT_PROGRAM, " --instance no-such-instance list", "getStartOrActorWFTemplate", nullptr,
            "the user's workflow templates could not be read: " + dropped },
        { "workflow, a template's instances refused", QXBPM_WORKFLOW_PROGRAM, " open no-such-instance --tpl 83968ca8-1c62-56a9-bbc3-855097c98400",
            "getListWorkflowData", "实例查询暂停", "the instances of template 83968ca8-1c62-56a9-bbc3-855097c98400 could not be listed: 实例查询暂停\n" },
        { "comment, a template's instances dropped", QXBPM_COMMENT_PROGRAM, " --instance no-such-instance list", "getListWorkflowData", nullptr,
            " could not be listed: " + dropped },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearCannedAnswers();
        server.clearFaults();
        if (c.refusal) {
            devserver::CannedAnswer refused;
            refused.target = c.action;
            refused.body = std::string(R"({"dto":{"success":false,"message":")") + c.refusal + "\"}}";
            server.setCannedAnswer(refused);
        } else
            server.setFault(devserver::FaultKind::DropConnection, { c.action });
        auto run = runCommand("ASAN_OPTIONS=detect_leaks=0 '" + c.program + "'" + logOn + c.arguments);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("no instance"), std::string::npos) << run.output;
    }
    server.stop();
}

// The form tool's last line names what ended it: a form, its product definitions or its instance
// list that could not be read says so with the status, the transport's cause, an answer that could
// not be read or the server's refusal. A form ended in "the form could not be loaded " with nothing
// after it, and a list that could not be read ended with no line of its own.
TEST(ToolFailureText, TheFormToolEndsWithTheCauseOfWhatItCouldNotRead)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    std::string tool = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(QXBPM_FORM_PROGRAM) + "' --server " + server.baseUrl() + " --tenant "
        + devserver::DevServer::demoTenant + " --user " + devserver::DevServer::demoUser + " --password " + devserver::DevServer::demoPassword
        + " --tpl tpl-controls";
    const std::string loaded = "the form could not be loaded: ";
    const std::string listed = "the form's instances could not be listed: ";
    enum class Fault { Drop, ServerError, Page, Refusal };
    struct Case {
        const char* name;
        std::string arguments;
        const char* action;
        Fault fault;
        std::string lastLine;
    } cases[] = {
        { "template dropped", "", "getFormTemplate", Fault::Drop, loaded + "the server closed the connection without answering" },
        { "template failed", "", "getFormTemplate", Fault::ServerError, loaded + unreadable + " (HTTP status 500)" },
        { "template refused", "", "getFormTemplate", Fault::Refusal, loaded + "模板暂停" },
        { "instance values no JSON", " --instance fi-1", "getFormData", Fault::Page, loaded + unreadable },
        { "instance values dropped", " --instance fi-1", "getFormData", Fault::Drop, loaded + "the server closed the connection without answering" },
        { "products failed", "", "getProductFields", Fault::ServerError, "the product definitions could not be read: " + std::string(unreadable) + " (HTTP status 500)" },
        { "list no JSON", " --list", "getListFormData", Fault::Page, listed + unreadable },
        { "list dropped", " --list", "getListFormData", Fault::Drop, listed + "the server closed the connection without answering" },
        { "list refused", " --list", "getListFormData", Fault::Refusal, listed + "模板暂停" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearCannedAnswers();
        server.clearFaults();
        devserver::CannedAnswer canned;
        canned.target = c.action;
        switch (c.fault) {
        case Fault::Drop:
            server.setFault(devserver::FaultKind::DropConnection, { c.action });
            break;
        case Fault::ServerError:
            server.setFault(devserver::FaultKind::ServerError, { c.action });
            break;
        case Fault::Page:
            canned.contentType = "text/html";
            canned.body = "<html><body>Gateway</body></html>";
            server.setCannedAnswer(canned);
            break;
        case Fault::Refusal:
            canned.body = R"({"dto":{"success":false,"message":"模板暂停"}})";
            server.setCannedAnswer(canned);
            break;
        }
        auto run = runCommand(tool + c.arguments);
        EXPECT_EQ(run.status, 1) << run.output;
        std::string output = run.output;
        while (!output.empty() && output.back() == '\n')
            output.pop_back();
        EXPECT_EQ(output.substr(output.rfind('\n') + 1), c.lastLine) << run.output;
    }
    server.stop();
}

// A log-on that fails ends each tool with its cause, on the way or at the server alike: the
// notice the user is shown of a request that failed on the way ("网络访问好像出了点问题！") comes
// before it. (It came after the cause, so that a server that was down or closed the connection
// ended the tool with the notice, which names no cause, where a server's error ended it with its
// own.)
TEST(ToolFailureText, ALogOnThatFailsEndsWithItsCause)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    devserver::DevServer stopped;
    ASSERT_TRUE(stopped.start(0, &error)) << error;
    std::string nowhere = stopped.baseUrl();
    stopped.stop();
    auto documents = std::filesystem::temp_directory_path() / ("qx-tool-logon-failures-" + std::to_string(::getpid()));
    std::filesystem::remove_all(documents);
    std::filesystem::create_directories(documents);

    std::string logOn = std::string(" --tenant ") + devserver::DevServer::demoTenant + " --user " + devserver::DevServer::demoUser
        + " --password " + devserver::DevServer::demoPassword;
    struct Tool {
        const char* name;
        std::string program;
        std::string arguments;
    } tools[] = {
        { "comment", QXBPM_COMMENT_PROGRAM, " --instance wfi-expense-2 list" },
        { "workflow", QXBPM_WORKFLOW_PROGRAM, " list 83968ca8-1c62-56a9-bbc3-855097c98400" },
        { "report", QXBPM_REPORT_PROGRAM, " --tpl c4eb10b9-6fa3-5682-b908-e72ffa171f82" },
        { "form", QXBPM_FORM_PROGRAM, " --tpl tpl-controls" },
        { "download", QXBPM_DOWNLOAD_PROGRAM, " --form tpl-controls --instance fi-1 --field Files --documents " + documents.string() },
    };
    enum class Fault { ServerDown, Dropped, ServerError };
    struct Case {
        const char* name;
        Fault fault;
        std::string lastLine;
    } cases[] = {
        { "the server down", Fault::ServerDown, unreachable },
        { "the connection dropped", Fault::Dropped, "the server closed the connection without answering" },
        { "an error page", Fault::ServerError, std::string(unreadable) + " (HTTP status 500)" },
    };
    for (auto& tool : tools) {
        for (auto& c : cases) {
            SCOPED_TRACE(std::string(tool.name) + ", " + c.name);
            server.clearFaults();
            if (c.fault == Fault::Dropped)
                server.setFault(devserver::FaultKind::DropConnection, { "logOn" });
            else if (c.fault == Fault::ServerError)
                server.setFault(devserver::FaultKind::ServerError, { "logOn" });
            std::string base = c.fault == Fault::ServerDown ? nowhere : server.baseUrl();
            auto run = runCommand("ASAN_OPTIONS=detect_leaks=0 '" + tool.program + "' --server " + base + logOn + tool.arguments);
            EXPECT_EQ(run.status, 1) << run.output;
            std::string output = run.output;
            while (!output.empty() && output.back() == '\n')
                output.pop_back();
            EXPECT_EQ(output.substr(output.rfind('\n') + 1), c.lastLine) << run.output;
        }
    }
    server.stop();
    std::filesystem::remove_all(documents);
}

// Each way a request can end without an answer reads differently: a server that trickles its
// answer, closes the connection or breaks off is not one that cannot be reached.
TEST(ToolFailureText, EachWayWithoutAnAnswerSaysWhatHappened)
{
    using Transport = QXOutcome::Transport;
    std::set<std::string> texts;
    for (auto how : { Transport::NotReached, Transport::ClosedWithoutAnswer, Transport::NoAnswerInTime, Transport::AnswerTooSlow,
             Transport::AnswerCutShort, Transport::Cancelled, Transport::SessionEnded }) {
        std::string text = qxtools::failureText(QXOutcome::transportFailed(how));
        EXPECT_EQ(text == unreachable, how == Transport::NotReached) << text;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 7u);
}

// A session that the server ends and will not take up again after a new log-on (it takes the log-on
// and answers every action "请登录") ends each tool with that cause on its last line, after the
// sender's own notice: it said the server could not be reached.
TEST(ToolFailureText, ASessionThatCannotBeRenewedIsToldAsThat)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    server.setFault(devserver::FaultKind::SessionRefused);
    auto documents = std::filesystem::temp_directory_path() / ("qx-tool-session-ended-" + std::to_string(::getpid()));
    std::filesystem::remove_all(documents);
    std::string logOn = std::string(" --server ") + server.baseUrl() + " --tenant " + devserver::DevServer::demoTenant + " --user "
        + devserver::DevServer::demoUser + " --password " + devserver::DevServer::demoPassword;
    const std::string ended = "the session had ended and could not be renewed";
    struct Case {
        const char* name;
        std::string program;
        std::string arguments;
        std::string lastLine;
    } cases[] = {
        { "workflow list", QXBPM_WORKFLOW_PROGRAM, " list 83968ca8-1c62-56a9-bbc3-855097c98400", "list failed: " + ended },
        { "report", QXBPM_REPORT_PROGRAM, " --tpl c4eb10b9-6fa3-5682-b908-e72ffa171f82", "the report could not be loaded: " + ended },
        { "form list", QXBPM_FORM_PROGRAM, " --tpl tpl-controls --list", "the form's instances could not be listed: " + ended },
        { "form open", QXBPM_FORM_PROGRAM, " --tpl tpl-controls", "the product definitions could not be read: " + ended },
        { "workflow open", QXBPM_WORKFLOW_PROGRAM, " open wfi-expense-2", "the to-do list could not be read: " + ended },
        { "comment list", QXBPM_COMMENT_PROGRAM, std::string(" --instance ") + devserver::DevServer::emptyThreadInstanceId + " list",
            "the to-do list could not be read: " + ended },
        { "download", QXBPM_DOWNLOAD_PROGRAM, " --form tpl-controls --instance fi-1 --documents " + documents.string(),
            "the attachments could not be listed: " + ended },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = runCommand("ASAN_OPTIONS=detect_leaks=0 '" + c.program + "'" + logOn + c.arguments);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("alert: 请登录\n"), std::string::npos) << run.output;
        EXPECT_TRUE(run.output.ends_with(c.lastLine + "\n")) << run.output;
        EXPECT_EQ(run.output.find(unreachable), std::string::npos) << run.output;
    }
    server.stop();
    std::filesystem::remove_all(documents);
}

} // namespace
