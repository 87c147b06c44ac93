// The development server's memory for one post of a form of many fields: the server program beside
// this one runs as a process of its own, freshly started for each run, and a logged-on client posts
// one form (or two clients one each, at once); the server's highest resident memory (the kernel's
// high-water mark) less its memory before the post is what the post cost. The forms: 63 MB of "a=&"
// (21 million empty fields, past the most a form may hold), and 63 MB in the most fields a form may
// hold (`DevServer::maximumFormFields`, each some 6 KB). `QX_DEVSERVER_PROGRAM` names another build of
// the server program to measure. The counters: `body_mb`, `status` (the answer's), `rest_mb`, the
// server's memory before the post, and `growth_mb`, what the post added at its highest (medians of
// the runs).

#include "devserver/DevServer.h"

#include "../BenchMedian.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* logOnPath = "/BPMService/BPMServiceHandler.ashx";
constexpr const char* actionPath = "/BPMService/BPMAsyncServiceHandler.ashx";
constexpr size_t bodyBytes = 63u << 20;

// A line of /proc/PID/status ("VmRSS", "VmHWM") in megabytes, or -1.
double statusMegabytes(pid_t pid, const std::string& name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name + ":", 0) == 0)
            return std::atof(line.c_str() + name.size() + 1) / 1024;
    }
    return -1;
}

// A port nobody listens on: bound for a moment to learn its number, then closed again.
int freePort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// The server program (the one beside this program, or QX_DEVSERVER_PROGRAM), started on a free
// loopback port with its output and input closed, and stopped with the object.
class ServerProcess {
public:
    ServerProcess()
    {
        const char* other = std::getenv("QX_DEVSERVER_PROGRAM");
        auto program = other && *other ? std::filesystem::path(other) : std::filesystem::read_symlink("/proc/self/exe").parent_path() / "qxbpm-devserver";
        m_port = freePort();
        m_pid = ::fork();
        if (m_pid == 0) {
            int nothing = ::open("/dev/null", O_RDWR);
            ::dup2(nothing, 0);
            ::dup2(nothing, 1);
            std::string port = std::to_string(m_port);
            ::execl(program.c_str(), program.c_str(), "--port", port.c_str(), static_cast<char*>(nullptr));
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

private:
    pid_t m_pid { -1 };
    int m_port { 0 };
};

// 63 MB of empty fields.
std::string emptyFields()
{
    std::string body;
    body.reserve(bodyBytes);
    while (body.size() + 3 <= bodyBytes)
        body += "a=&";
    return body;
}

// 63 MB in the most fields a form may hold.
std::string mostFields()
{
    size_t fields = devserver::DevServer::maximumFormFields;
    std::string value(bodyBytes / fields - 3, 'x');
    std::string body;
    body.reserve(bodyBytes);
    for (size_t i = 0; i < fields; ++i)
        body += (i ? "&a=" : "a=") + value;
    return body;
}

struct Cost {
    double rest;
    double growth;
    int status;
};

// Starts a server, posts the body from `clients` clients at once, and answers what it cost, or none
// when the server did not start or a post got no answer.
std::optional<Cost> costOfPosts(const std::string& body, int64_t clients)
{
    ServerProcess server;
    if (!server.answers())
        return std::nullopt;
    httplib::Client client(server.baseUrl());
    auto logged = client.Post((std::string(logOnPath) + "?action=logOn").c_str(),
        std::string("tenantName=") + devserver::DevServer::demoTenant + "&userName=" + devserver::DevServer::demoUser + "&password=" + devserver::DevServer::demoPassword,
        "application/x-www-form-urlencoded");
    std::string cookie = logged ? logged->get_header_value("Set-Cookie") : std::string();
    cookie = cookie.substr(0, cookie.find(';'));
    if (cookie.empty())
        return std::nullopt;
    Cost cost { statusMegabytes(server.pid(), "VmRSS"), 0, 0 };
    std::vector<int> statuses(static_cast<size_t>(clients), 0);
    std::vector<std::thread> posts;
    for (int64_t i = 0; i < clients; ++i) {
        posts.emplace_back([&, i] {
            httplib::Client poster(server.baseUrl());
            poster.set_read_timeout(600);
            poster.set_write_timeout(600);
            auto answered = poster.Post((std::string(actionPath) + "?action=getServerTime").c_str(), { { "Cookie", cookie } }, body, "application/x-www-form-urlencoded");
            statuses[static_cast<size_t>(i)] = answered ? answered->status : 0;
        });
    }
    for (auto& post : posts)
        post.join();
    cost.growth = statusMegabytes(server.pid(), "VmHWM") - cost.rest;
    cost.status = statuses.front();
    for (int status : statuses) {
        if (status == 0)
            return std::nullopt;
    }
    return cost;
}

void measure(benchmark::State& state, const std::string& body)
{
    std::vector<double> rests;
    std::vector<double> growths;
    int status = 0;
    for (auto _ : state) {
        auto cost = costOfPosts(body, state.range(0));
        if (!cost) {
            state.SkipWithError("the server did not start, or a post got no answer");
            return;
        }
        rests.push_back(cost->rest);
        growths.push_back(cost->growth);
        status = cost->status;
    }
    state.counters["clients"] = static_cast<double>(state.range(0));
    state.counters["body_mb"] = static_cast<double>(body.size()) / (1 << 20);
    state.counters["status"] = status;
    state.counters["rest_mb"] = benchMedian(rests);
    state.counters["growth_mb"] = benchMedian(growths);
}

void EmptyFields(benchmark::State& state) { measure(state, emptyFields()); }
void MostFields(benchmark::State& state) { measure(state, mostFields()); }

BENCHMARK(EmptyFields)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK(MostFields)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

} // namespace
