// The server program as a person runs it: fault switches from the command line, then from lines
// typed on its standard input.

#include "devserver/DevServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

class DevServerProgramTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m_input >= 0)
            ::close(m_input);
        if (m_output >= 0)
            ::close(m_output);
        if (m_child > 0) {
            ::kill(m_child, SIGTERM);
            ::waitpid(m_child, nullptr, 0);
        }
    }

    // Starts the program with the arguments after the port and data folder, and reads its address.
    void start(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), { QX_DEVSERVER_PROGRAM, "--port", "0", "--data", devserver::DevServer::defaultDataDirectory() });
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        int toChild[2];
        int fromChild[2];
        ASSERT_EQ(::pipe(toChild), 0);
        ASSERT_EQ(::pipe(fromChild), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        int spawned = posix_spawn(&m_child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_input = toChild[1];
        m_output = fromChild[0];
        ASSERT_EQ(spawned, 0);

        // The program loads the whole data set before it listens: a sanitized build on a machine
        // whose every core is busy can take minutes, so the deadline only bounds a program that hangs.
        const std::string prefix = "qxbpm-devserver listening on ";
        constexpr int startMilliseconds = 300000;
        for (std::string line = readLine(startMilliseconds); !line.empty(); line = readLine(startMilliseconds)) {
            if (line.rfind(prefix, 0) == 0) {
                m_client = std::make_unique<httplib::Client>(line.substr(prefix.size()));
                m_client->set_read_timeout(120);
                return;
            }
        }
        FAIL() << "the program did not say where it listens";
    }

    // The next line the program writes, without its line end; empty once nothing comes for the given
    // time (the start of a sanitized build on a busy machine can take longer than an answer).
    std::string readLine(int waitMilliseconds = 10000)
    {
        for (;;) {
            if (auto end = m_pending.find('\n'); end != std::string::npos) {
                std::string line = m_pending.substr(0, end);
                m_pending.erase(0, end + 1);
                return line;
            }
            pollfd ready { m_output, POLLIN, 0 };
            char buffer[512];
            int polled = ::poll(&ready, 1, waitMilliseconds);
            if (polled < 0 && errno == EINTR)
                continue;
            ssize_t count = polled > 0 ? ::read(m_output, buffer, sizeof buffer) : 0;
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return {};
            m_pending.append(buffer, static_cast<size_t>(count));
        }
    }

    void send(const std::string& command)
    {
        std::string line = command + "\n";
        ASSERT_EQ(::write(m_input, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }

    // Types a command and waits for the program to take it.
    void type(const std::string& command)
    {
        send(command);
        for (std::string answer = readLine(); answer != "ok"; answer = readLine())
            ASSERT_FALSE(answer.empty()) << "no answer to " << command;
    }

    httplib::Result post(const std::string& path, const std::string& action, const std::string& body = {})
    {
        httplib::Headers headers;
        if (!m_cookie.empty())
            headers.emplace("Cookie", m_cookie);
        auto result = m_client->Post((path + "?action=" + action).c_str(), headers, body, "application/x-www-form-urlencoded; charset=utf-8");
        if (result && result->has_header("Set-Cookie"))
            m_cookie = result->get_header_value("Set-Cookie").substr(0, result->get_header_value("Set-Cookie").find(';'));
        return result;
    }

    httplib::Result logOn()
    {
        return post("/BPMService/BPMServiceHandler.ashx", "logOn",
            std::string("tenantName=") + devserver::DevServer::demoTenant + "&userName=" + devserver::DevServer::demoUser
                + "&password=" + devserver::DevServer::demoPassword);
    }

    httplib::Result serverTime() { return post("/BPMService/BPMAsyncServiceHandler.ashx", "getServerTime"); }

    pid_t m_child { -1 };
    int m_input { -1 };
    int m_output { -1 };
    std::string m_pending;
    std::unique_ptr<httplib::Client> m_client;
    std::string m_cookie;
};

bool refused(const httplib::Result& result)
{
    return result && result->status == 200 && result->body.find(devserver::DevServer::passwordErrorMessage) != std::string::npos;
}

TEST_F(DevServerProgramTest, SwitchesFromTheCommandLineAndFromTypedLines)
{
    start({ "--server-error", "getServerTime", "--refuse-password" });
    ASSERT_TRUE(m_client);
    EXPECT_TRUE(refused(logOn()));
    auto failing = serverTime();
    ASSERT_TRUE(failing);
    EXPECT_EQ(failing->status, 500);

    type("clear");
    auto logon = logOn();
    ASSERT_TRUE(logon);
    EXPECT_FALSE(refused(logon));
    auto time = serverTime();
    ASSERT_TRUE(time);
    EXPECT_EQ(time->status, 200);

    type("drop getServerTime");
    EXPECT_FALSE(serverTime());
    type("clear");
    type("delay 200 getServerTime");
    auto delayed = serverTime();
    ASSERT_TRUE(delayed);
    EXPECT_EQ(delayed->status, 200);
    type("clear");

    type("expire");
    auto expired = serverTime();
    ASSERT_TRUE(expired);
    EXPECT_NE(expired->body.find(devserver::DevServer::sessionExpiredMessage), std::string::npos);

    type(std::string("password ") + devserver::DevServer::demoUser + " changed-elsewhere");
    EXPECT_TRUE(refused(logOn()));

    // "quit" ends the program without a word.
    send("quit");
    int status = 0;
    ASSERT_EQ(::waitpid(m_child, &status, 0), m_child);
    m_child = -1;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The printed request log shows what each request carried, but never a password: neither the
// log-on's nor those of a password change.
TEST_F(DevServerProgramTest, ThePrintedRequestLogMasksPasswords)
{
    start({});
    ASSERT_TRUE(m_client);
    ASSERT_TRUE(logOn());
    ASSERT_TRUE(post("/BPMService/BPMAsyncServiceHandler.ashx", "changePassword", "currentPassword=old-secret&newPassword=new-secret&pass2=new-secret"));

    send("log");
    std::vector<std::string> lines;
    for (std::string line = readLine(); line != "ok"; line = readLine()) {
        ASSERT_FALSE(line.empty()) << "the log ended without its ok";
        // The request lines; the start banner, which names the demonstration log-on, comes before.
        if (line.rfind("POST ", 0) == 0 || line.rfind("GET ", 0) == 0)
            lines.push_back(line);
    }
    auto lineOf = [&](const char* action) {
        auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(action) != std::string::npos; });
        return found == lines.end() ? std::string() : *found;
    };
    std::string logOnLine = lineOf(" logOn ");
    std::string changeLine = lineOf(" changePassword ");
    EXPECT_NE(logOnLine.find(std::string(" userName=") + devserver::DevServer::demoUser), std::string::npos) << logOnLine;
    EXPECT_NE(logOnLine.find(" password=***"), std::string::npos) << logOnLine;
    EXPECT_NE(changeLine.find(" currentPassword=*** newPassword=*** pass2=***"), std::string::npos) << changeLine;
    for (auto& line : lines) {
        for (const char* secret : { devserver::DevServer::demoPassword, "old-secret", "new-secret" })
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

} // namespace
