#pragma once

// The development server program run as a process of its own, for the benchmarks that measure its
// memory from outside: started on a free loopback port, waited for, logged on to as the demonstration
// user, and stopped with the object.

#include "devserver/DevServer.h"
#include "devserver/LoopbackPort.h"

#include <httplib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace benchserver {

inline constexpr const char* logOnPath = "/BPMService/BPMServiceHandler.ashx";
inline constexpr const char* actionPath = "/BPMService/BPMAsyncServiceHandler.ashx";

// A line of /proc/PID/status ("VmRSS", "VmHWM") in megabytes, or -1.
inline double statusMegabytes(pid_t pid, const std::string& name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name + ":", 0) == 0)
            return std::atof(line.c_str() + name.size() + 1) / 1024;
    }
    return -1;
}

// The server program beside this one (or the one QX_DEVSERVER_PROGRAM names, another build's to
// compare), started with `arguments` after its port, its input and output closed.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> arguments = {})
    {
        const char* other = std::getenv("QX_DEVSERVER_PROGRAM");
        auto program = other && *other ? std::filesystem::path(other) : std::filesystem::read_symlink("/proc/self/exe").parent_path() / "qxbpm-devserver";
        m_port = devserver::freeLoopbackPort();
        arguments.insert(arguments.begin(), { program.string(), "--port", std::to_string(m_port) });
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            int nothing = ::open("/dev/null", O_RDWR);
            ::dup2(nothing, 0);
            ::dup2(nothing, 1);
            ::execv(argv.front(), argv.data());
            std::_Exit(127);
        }
    }
    ~ServerProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    pid_t pid() const { return m_pid; }

    // Waits until the server answers, or ends, or a minute has passed.
    bool answers() const
    {
        httplib::Client probe(baseUrl());
        probe.set_connection_timeout(1);
        for (int tries = 0; m_pid > 0 && tries < 600; ++tries) {
            if (probe.Get("/pages/none"))
                return true;
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The session cookie ("name=value") of the demonstration user logged on, or empty.
    std::string logOnCookie() const
    {
        httplib::Client client(baseUrl());
        httplib::Params fields { { "tenantName", devserver::DevServer::demoTenant }, { "userName", devserver::DevServer::demoUser },
            { "password", devserver::DevServer::demoPassword } };
        auto logged = client.Post((std::string(logOnPath) + "?action=logOn").c_str(), fields);
        std::string cookie = logged ? logged->get_header_value("Set-Cookie") : std::string();
        return cookie.substr(0, cookie.find(';'));
    }

private:
    pid_t m_pid { -1 };
    int m_port { 0 };
};

} // namespace benchserver
