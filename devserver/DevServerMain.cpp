// qxbpm-devserver: serves the demonstration tenant on 127.0.0.1 for trying the app by hand.
//
//   qxbpm-devserver [--port N] [--data DIR] [fault options]
//
// While it runs, commands typed on standard input switch faults on and off (type "help").

#include "devserver/DevServer.h"
#include "devserver/UploadActions.h"
#include "platform/base/WholeNumber.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <malloc.h>
#include <optional>
#include <sstream>
#include <thread>

using devserver::DevServer;
using devserver::FaultKind;
using devserver::FaultRule;

#ifdef QX_DEVSERVER_JEMALLOC
// jemalloc's settings, read when the program starts. A worker takes its memory from one of 8 pools
// and keeps a cache of small blocks of its own, so that many clients' requests do not wait on one
// another; what a request frees is given back to the system by a thread of the allocator within
// about a second (`dirty_decay_ms`), so that the memory of a large save that one worker served is
// not kept for it; and large blocks come from the same pools as the rest (`oversize_threshold:0`),
// whose memory a large block freed a moment ago serves, where a pool of their own gave each back at
// once and the next save's pages had to be faulted in again (a save of 10 MB took several times as
// long). bench/README.md has the figures.
extern "C" {
const char* malloc_conf = "narenas:8,background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0,oversize_threshold:0";
}
#endif

namespace {

// The usage, on standard output when it was asked for and on standard error with status 2 for a
// line that does not read.
int usage(bool asked = false)
{
    std::ostream& out = asked ? std::cout : std::cerr;
    out << "usage: qxbpm-devserver [--port N] [--data DIR]\n"
           "                       [--server-error [ACTION]] [--drop-connection [ACTION]]\n"
           "                       [--delay MS [ACTION]] [--session-lifetime SECONDS]\n"
           "                       [--refuse-password] [--change-password USER NEW] [--require-captcha]\n"
           "                       [--captcha-text TEXT] [--rate-limit BYTES_PER_SECOND] [--ignore-ranges]\n"
           "                       [--length-lie BYTES] [--hostile KIND [ACTION]] [--object-storage-uploads]\n"
           "                       [--upload-error token|storage N] [--request-log-limit N]\n"
           "                       [--gis-provider baidu|amap]\n"
           "An ACTION of \"all\" or none applies the fault to every request.\n"
           "Hostile KINDs: endless (an answer that never ends), bomb (gzip that inflates to 256 MB),\n"
           "drip (a byte every 5 s), lost (the action runs, its answer is lost), session (every action\n"
           "answers the expired session although log-ons succeed).\n";
    return asked ? 0 : 2;
}

// The longest delay and session lifetime taken: a day. Nothing longer is of use for trying the app,
// and a larger number is a typing error.
constexpr int64_t longestDelayMilliseconds = 24 * 3600 * 1000;
constexpr int64_t longestSessionSeconds = 24 * 3600;

std::optional<std::chrono::milliseconds> delayOf(const std::string& text)
{
    auto milliseconds = qx::wholeNumber<int64_t>(text, 0, longestDelayMilliseconds);
    return milliseconds ? std::optional(std::chrono::milliseconds(*milliseconds)) : std::nullopt;
}

// The hostile answers by the names the command line and the commands use.
std::optional<FaultKind> hostileKind(const std::string& name)
{
    if (name == "endless")
        return FaultKind::EndlessAnswer;
    if (name == "bomb")
        return FaultKind::GzipBomb;
    if (name == "drip")
        return FaultKind::SlowDrip;
    if (name == "lost")
        return FaultKind::DropAfterStoring;
    if (name == "session")
        return FaultKind::SessionRefused;
    return std::nullopt;
}

void printCommands()
{
    std::cout << "commands: expire | error [ACTION] | drop [ACTION] | delay MS [ACTION] | hostile KIND [ACTION] | clear\n"
                 "          refuse on|off | password USER NEW | captcha on|off | log | quit\n"
                 "          upload-error token|storage N | storage-uploads on|off\n";
}

std::string targetOf(const std::string& word)
{
    return word == "all" ? std::string() : word;
}

// The rule that makes one upload road answer 500 for its next N posts.
std::optional<FaultRule> uploadErrorRule(const std::string& road, const std::string& count)
{
    auto n = qx::wholeNumber<int>(count, 1, std::numeric_limits<int>::max());
    if (!n || (road != "token" && road != "storage"))
        return std::nullopt;
    return FaultRule { road == "token" ? "UploadFormAttachment" : devserver::objectStoragePath, *n };
}

// A field's value as the printed request log shows it: passwords (the log-on's "password", the
// password change's "currentPassword", "newPassword" and "pass2") are masked, so that a terminal
// or a captured log never shows them.
std::string printedValue(const std::string& name, const std::string& value)
{
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("pass") != std::string::npos)
        return value.empty() ? value : "***";
    return value;
}

// Whether a console line was done, and so answered "ok"; one that failed has printed why instead.
bool runCommand(DevServer& server, const std::string& line)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string first;
    std::string second;
    words >> first >> second;
    // "on" or none switches on, "off" off; another word is a failure, not a switch on.
    auto onOrOff = [&](const std::string& usage) -> std::optional<bool> {
        if (first.empty() || first == "on" || first == "off")
            return first != "off";
        std::cout << usage << "\n";
        return std::nullopt;
    };
    if (command.empty()) {
        return false;
    } else if (command == "expire") {
        server.expireSessions();
    } else if (command == "error") {
        server.setFault(FaultKind::ServerError, { targetOf(first) });
    } else if (command == "drop") {
        server.setFault(FaultKind::DropConnection, { targetOf(first) });
    } else if (command == "delay" && delayOf(first)) {
        server.setFault(FaultKind::Delay, { targetOf(second), -1, *delayOf(first) });
    } else if (command == "hostile" && hostileKind(first)) {
        server.setFault(*hostileKind(first), { targetOf(second) });
    } else if (command == "clear") {
        server.clearFaults();
        server.setRefusePassword(false);
        server.setRequireCaptcha(false);
    } else if (command == "refuse") {
        auto on = onOrOff("refuse on|off");
        if (!on)
            return false;
        server.setRefusePassword(*on);
    } else if (command == "captcha") {
        auto on = onOrOff("captcha on|off");
        if (!on)
            return false;
        server.setRequireCaptcha(*on);
    } else if (command == "password" && !second.empty()) {
        if (!server.changePassword(first, second)) {
            std::cout << "no such user: " << first << "\n";
            return false;
        }
    } else if (command == "upload-error") {
        auto rule = uploadErrorRule(first, second);
        if (!rule) {
            std::cout << "upload-error token|storage N\n";
            return false;
        }
        server.setFault(FaultKind::ServerError, *rule);
    } else if (command == "storage-uploads") {
        auto on = onOrOff("storage-uploads on|off");
        if (!on)
            return false;
        server.setObjectStorageUploads(*on);
    } else if (command == "log") {
        for (auto& request : server.requests()) {
            std::cout << request.method << " " << request.path << (request.action.empty() ? "" : " " + request.action);
            for (auto& [key, value] : request.fields)
                std::cout << " " << key << "=" << printedValue(key, value);
            for (auto& file : request.files)
                std::cout << " " << file.fieldName << "=@" << file.fileName << "(" << file.content.size() << " bytes)";
            std::cout << "\n";
        }
    } else if (command == "quit") {
        kill(getpid(), SIGTERM);
        return false;
    } else {
        printCommands();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
#ifndef QX_DEVSERVER_JEMALLOC
    // Without jemalloc, the C library's allocator gives each thread that allocates at once a pool of
    // its own and keeps what a request freed in the pool of the worker that served it: a save of 10
    // MB left some 30 to 50 MB in each of the 64 workers' pools. Two pools shared by every thread
    // bound that, but served about four fifths as many requests a second under many clients.
    ::mallopt(M_ARENA_MAX, 2);
#endif
    uint16_t port = 8080;
    std::string data = DevServer::defaultDataDirectory();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    auto optionalTarget = [&](size_t& i) {
        if (i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0)
            return targetOf(arguments[++i]);
        return std::string();
    };

    struct Switches {
        std::vector<std::pair<FaultKind, FaultRule>> faults;
        std::optional<std::chrono::seconds> lifetime;
        bool refuse { false };
        bool captcha { false };
        std::optional<std::string> captchaText;
        std::vector<std::pair<std::string, std::string>> passwords;
        std::optional<uint64_t> rateLimit;
        bool ignoreRanges { false };
        int64_t lengthLie { 0 };
        bool objectStorage { false };
        std::string gisProvider;
        size_t requestLogLimit { DevServer::defaultRequestLogLimit };
    } switches;

    // The number after an option, whole and in its range; none when it is missing or reads otherwise.
    auto numberAfter = [&]<std::integral Integer>(size_t& i, Integer least, Integer most) -> std::optional<Integer> {
        if (i + 1 >= arguments.size())
            return std::nullopt;
        return qx::wholeNumber<Integer>(arguments[++i], least, most);
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        bool hasValue = i + 1 < arguments.size();
        if (argument == "--help") {
            return usage(true);
        } else if (argument == "--port") {
            // Port 0 asks for any free port, which the server then prints.
            auto number = numberAfter(i, uint16_t(0), std::numeric_limits<uint16_t>::max());
            if (!number)
                return usage();
            port = *number;
        } else if (argument == "--data" && hasValue) {
            data = arguments[++i];
        } else if (argument == "--server-error") {
            switches.faults.push_back({ FaultKind::ServerError, { optionalTarget(i) } });
        } else if (argument == "--drop-connection") {
            switches.faults.push_back({ FaultKind::DropConnection, { optionalTarget(i) } });
        } else if (argument == "--delay" && hasValue && delayOf(arguments[i + 1])) {
            auto delay = *delayOf(arguments[++i]);
            switches.faults.push_back({ FaultKind::Delay, { optionalTarget(i), -1, delay } });
        } else if (argument == "--hostile" && hasValue && hostileKind(arguments[i + 1])) {
            FaultKind kind = *hostileKind(arguments[++i]);
            switches.faults.push_back({ kind, { optionalTarget(i) } });
        } else if (argument == "--session-lifetime") {
            auto seconds = numberAfter(i, int64_t(0), longestSessionSeconds);
            if (!seconds)
                return usage();
            switches.lifetime = std::chrono::seconds(*seconds);
        } else if (argument == "--refuse-password") {
            switches.refuse = true;
        } else if (argument == "--require-captcha") {
            switches.captcha = true;
        } else if (argument == "--captcha-text" && hasValue) {
            switches.captchaText = arguments[++i];
        } else if (argument == "--rate-limit") {
            auto bytes = numberAfter(i, uint64_t(1), std::numeric_limits<uint64_t>::max());
            if (!bytes)
                return usage();
            switches.rateLimit = *bytes;
        } else if (argument == "--ignore-ranges") {
            switches.ignoreRanges = true;
        } else if (argument == "--length-lie") {
            auto bytes = numberAfter(i, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
            if (!bytes)
                return usage();
            switches.lengthLie = *bytes;
        } else if (argument == "--upload-error" && i + 2 < arguments.size()) {
            auto rule = uploadErrorRule(arguments[i + 1], arguments[i + 2]);
            if (!rule)
                return usage();
            switches.faults.push_back({ FaultKind::ServerError, *rule });
            i += 2;
        } else if (argument == "--gis-provider" && hasValue && (arguments[i + 1] == "baidu" || arguments[i + 1] == "amap")) {
            switches.gisProvider = arguments[++i];
        } else if (argument == "--object-storage-uploads") {
            switches.objectStorage = true;
        } else if (argument == "--request-log-limit") {
            auto limit = numberAfter(i, size_t(1), std::numeric_limits<size_t>::max());
            if (!limit)
                return usage();
            switches.requestLogLimit = *limit;
        } else if (argument == "--change-password" && i + 2 < arguments.size()) {
            switches.passwords.emplace_back(arguments[i + 1], arguments[i + 2]);
            i += 2;
        } else {
            return usage();
        }
    }

    // The signals are taken by sigwait below; blocking them first keeps every server thread from
    // receiving them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    DevServer server(data);
    for (auto& [user, password] : switches.passwords) {
        if (!server.changePassword(user, password)) {
            std::cerr << "qxbpm-devserver: no such user: " << user << "\n";
            return 2;
        }
    }
    std::string error;
    if (!server.start(port, &error)) {
        std::cerr << "qxbpm-devserver: " << error << "\n";
        return 1;
    }
    for (auto& [kind, rule] : switches.faults)
        server.setFault(kind, rule);
    server.setSessionLifetime(switches.lifetime);
    server.setRefusePassword(switches.refuse);
    server.setRequireCaptcha(switches.captcha);
    server.setCaptchaText(switches.captchaText);
    server.setDownloadRateLimit(switches.rateLimit);
    server.setIgnoreRanges(switches.ignoreRanges);
    server.setContentLengthLie(switches.lengthLie);
    if (!switches.gisProvider.empty())
        server.setGISProvider(switches.gisProvider);
    server.setObjectStorageUploads(switches.objectStorage);
    server.setRequestLogLimit(switches.requestLogLimit);

    std::cout << "qxbpm-devserver listening on " << server.baseUrl() << "\n"
              << "demonstration log-on: tenant " << DevServer::demoTenant << ", user " << DevServer::demoUser
              << ", password " << DevServer::demoPassword << "\n";
    printCommands();
    std::cout.flush();

    std::thread([&server] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (runCommand(server, line))
                std::cout << "ok\n";
            std::cout.flush();
        }
    }).detach();

    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    // The command reader may still be blocked on standard input; leave without unwinding under it.
    std::cout.flush();
    std::_Exit(0);
}
