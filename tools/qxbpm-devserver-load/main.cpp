// Loads a development server on this machine with many clients at once and reports whether every
// request was answered and how the server's memory went:
//   qxbpm-devserver-load [--server PROGRAM] [--clients N] [--seconds S] [--port PORT] [--start-seconds S]
// It starts the server program (by default the qxbpm-devserver beside this program, wherever it is
// started from) on a free loopback port or the one given, lets each client log on and then read the
// menu, the to-do list and form lists and save forms in turn, and reads the server's resident memory
// before, at the end of the load and after a short rest. Loopback only; the load ends on its own.
// The server is waited for until it answers, ends or lets the start limit pass (300 s, or
// --start-seconds), and only a server that the program it started listens with is loaded: another
// program that answers on the port (one given with --port that was taken) ends the run with status 1.

#include "devserver/LoopbackPort.h"
#include "platform/base/WholeNumber.h"

#include <curl/curl.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* logonPath = "/BPMService/BPMServiceHandler.ashx";
constexpr const char* actionPath = "/BPMService/BPMAsyncServiceHandler.ashx";

long residentKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

// The inodes of the sockets that listen on the port, from the kernel's tables of this network
// namespace's TCP sockets.
std::vector<std::string> listeningSockets(int port)
{
    std::vector<std::string> inodes;
    char portText[8];
    std::snprintf(portText, sizeof portText, ":%04X", port);
    for (const char* table : { "/proc/net/tcp", "/proc/net/tcp6" }) {
        std::ifstream lines(table);
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            // State 0A is LISTEN.
            if (state == "0A" && local.size() > 5 && local.compare(local.size() - 5, 5, portText) == 0)
                inodes.push_back(inode);
        }
    }
    return inodes;
}

// Whether the process holds one of the sockets.
bool holdsSocket(pid_t pid, const std::vector<std::string>& inodes)
{
    std::error_code error;
    for (auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        auto target = std::filesystem::read_symlink(entry.path(), error).string();
        for (auto& inode : inodes) {
            if (target == "socket:[" + inode + "]")
                return true;
        }
    }
    return false;
}

struct Totals {
    std::atomic<long> requests { 0 };
    std::atomic<long> saves { 0 };
    std::atomic<long> errors { 0 };
    std::mutex mutex;
    std::vector<std::string> firstErrors;

    void error(std::string what)
    {
        ++errors;
        std::lock_guard lock(mutex);
        if (firstErrors.size() < 10)
            firstErrors.push_back(std::move(what));
    }
};

std::string encoded(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string body;
    for (auto& [key, value] : fields) {
        if (!body.empty())
            body += '&';
        body += httplib::detail::encode_query_param(key) + "=" + httplib::detail::encode_query_param(value);
    }
    return body;
}

size_t appendBody(char* data, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// One client as the app is one: libcurl with a kept-alive connection and its own cookies.
void runClient(const std::string& base, int index, std::chrono::steady_clock::time_point end, Totals& totals)
{
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendBody);
    auto post = [&](const char* path, const std::string& action, const std::vector<std::pair<std::string, std::string>>& fields) -> nlohmann::json {
        std::string body;
        std::string url = base + path + "?action=" + action;
        std::string form = encoded(fields);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        CURLcode code = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        ++totals.requests;
        if (code != CURLE_OK || status != 200) {
            totals.error(action + ": " + (code != CURLE_OK ? curl_easy_strerror(code) : "status " + std::to_string(status)));
            return {};
        }
        auto answer = nlohmann::json::parse(body, nullptr, false);
        if (!answer.is_object() || !answer["dto"].is_object() || !answer["dto"].value("success", false))
            totals.error(action + ": " + body.substr(0, 120));
        return answer;
    };

    post(logonPath, "logOn", { { "tenantName", "qxdemo" }, { "userName", "zhangwei" }, { "password", "qx2026" } });
    std::string note(2000, 'x');
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        switch (round % 5) {
        case 0:
            post(actionPath, "getSystemMenus", {});
            break;
        case 1:
            post(actionPath, "getDetailToDoList", { { "start", "0" }, { "limit", "15" } });
            break;
        case 2:
            post(actionPath, "getListFormData", { { "formTplId", "tpl-controls" }, { "start", "0" }, { "limit", "15" } });
            break;
        case 3: {
            // A save of a form with a long text, as a user's edit is.
            nlohmann::json data = { { "Remark", "负载 " + std::to_string(index) + "-" + std::to_string(round) + " " + note } };
            auto saved = post(actionPath, "saveFormData", { { "formTplId", "tpl-controls" }, { "JsonFormData", data.dump() } });
            ++totals.saves;
            // The user deletes what the load saved, so the data set ends as it began.
            if (saved.is_object() && saved["dto"].is_object() && saved["dto"]["data"].is_string())
                post(actionPath, "deleteFormDatas", { { "formTplId", "tpl-controls" }, { "ids", saved["dto"]["data"].get<std::string>() } });
            break;
        }
        case 4:
            post(actionPath, "getMyMessageCount", { { "channel", "3" }, { "status", "0" } });
            break;
        }
    }
    curl_easy_cleanup(curl);
}

} // namespace

constexpr const char* usage = "usage: qxbpm-devserver-load [--server PROGRAM] [--clients N] [--seconds S] [--port PORT]\n"
                              "                            [--start-seconds S]\n";

// The most clients and seconds a load takes: more is no load this machine can give, and a typing error.
constexpr int mostClients = 1000;
constexpr int longestSeconds = 24 * 3600;
// How long the server is given to answer by default: far more than a loaded machine takes to start
// it (a few seconds), so that only a server that hangs is given up.
constexpr int defaultStartSeconds = 300;

// The development server built beside this program, found from the program's own file rather than
// the folder it was started from.
std::string serverBesideThisProgram()
{
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("qxbpm-devserver") : (self.parent_path() / "qxbpm-devserver").string();
}

int main(int argc, char** argv)
{
    std::string program = serverBesideThisProgram();
    int clients = 20;
    int seconds = 30;
    int fixedPort = 0;
    int startSeconds = defaultStartSeconds;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help") {
            std::cout << usage;
            return 0;
        }
        // Every option takes a value: one without it, or an option nobody takes, would start a load
        // that was not asked for.
        bool known = option == "--server" || option == "--clients" || option == "--seconds" || option == "--port" || option == "--start-seconds";
        if (!known || i + 1 >= argc) {
            std::cerr << usage;
            return 2;
        }
        std::string value = argv[++i];
        if (option == "--server") {
            program = value;
            continue;
        }
        int* target = &fixedPort;
        int most = 65535;
        if (option == "--clients") {
            target = &clients;
            most = mostClients;
        } else if (option == "--seconds") {
            target = &seconds;
            most = longestSeconds;
        } else if (option == "--start-seconds") {
            target = &startSeconds;
            most = longestSeconds;
        }
        auto number = qx::wholeNumber(value, 1, most);
        if (!number) {
            std::cerr << usage;
            return 2;
        }
        *target = *number;
    }
    int port = fixedPort ? fixedPort : devserver::freeLoopbackPort();
    pid_t server = fork();
    if (server < 0) {
        std::perror("qxbpm-devserver-load: cannot start the server");
        return 1;
    }
    if (server == 0) {
        execl(program.c_str(), program.c_str(), "--port", std::to_string(port).c_str(), static_cast<char*>(nullptr));
        std::perror("qxbpm-devserver-load: cannot start the server");
        std::_Exit(127);
    }
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    httplib::Client probe(base);
    probe.set_connection_timeout(1);
    probe.set_read_timeout(5);
    auto stopServer = [server] {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    };
    bool up = false;
    // The server is waited for until it answers or ends (a program that could not be started, a port
    // in use), however long a busy machine takes to start it, up to the start limit.
    bool ended = false;
    auto givenUp = std::chrono::steady_clock::now() + std::chrono::seconds(startSeconds);
    while (!up && !ended && std::chrono::steady_clock::now() < givenUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        up = static_cast<bool>(probe.Get("/pages/none"));
        ended = !up && waitpid(server, nullptr, WNOHANG) == server;
    }
    if (ended) {
        std::cerr << "qxbpm-devserver-load: the server " << program << " ended before it answered\n";
        return 1;
    }
    if (!up) {
        std::cerr << "qxbpm-devserver-load: the server " << program << " did not answer on port " << port << " within " << startSeconds
                  << " s; it was stopped\n";
        stopServer();
        return 1;
    }
    // What answered must be the server this program started: another program that listens on the
    // port (a port given that was taken) is not loaded.
    if (!holdsSocket(server, listeningSockets(port))) {
        std::cerr << "qxbpm-devserver-load: port " << port << " is taken by another program, which answered in place of the server "
                  << program << "; nothing was loaded\n";
        stopServer();
        return 1;
    }
    long before = residentKilobytes(server);

    curl_global_init(CURL_GLOBAL_DEFAULT);
    Totals totals;
    auto started = std::chrono::steady_clock::now();
    auto end = started + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] { runClient(base, i, end, totals); });
    for (auto& thread : threads)
        thread.join();
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    long atEnd = residentKilobytes(server);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    long rested = residentKilobytes(server);

    kill(server, SIGTERM);
    int status = 0;
    waitpid(server, &status, 0);

    std::printf("clients %d, %.1f s: %ld requests (%.0f a second), %ld saves, %ld errors\n", clients, elapsed, totals.requests.load(),
        totals.requests.load() / elapsed, totals.saves.load(), totals.errors.load());
    std::printf("server memory: %ld KB before, %ld KB at the end of the load, %ld KB after 5 s of rest\n", before, atEnd, rested);
    for (auto& error : totals.firstErrors)
        std::printf("error: %s\n", error.c_str());
    return totals.errors ? 1 : 0;
}
