// The development server's memory under repeated large saves: the server program beside this one
// runs as a process of its own, and logged-on clients post the same save of 50,001 lines (some 10 MB
// of form data, one line past what a list field holds, so each is refused and changes nothing)
// over and over, each on a connection of its own, reading the server's resident memory after each
// save. Each save stays in the request log, whose cap bounds the memory the log holds. The server's
// own memory is what a server whose log keeps one request reaches under the same saves (the
// request's own buffers, what the allocator keeps for the workers); a server with the default log
// reaches at most that and the log's cap. The counters: the highest memory of each
// (`own_peak_mb`, `peak_mb`, medians of three runs each), the log's cap (`log_cap_mb`) and the
// difference (`log_held_mb`, the highest less the server's own), which stays under the cap, and
// the same difference once the saves are over (`log_at_rest_mb`).
// QX_DEVSERVER_PROGRAM names another server program to measure (another build's, to compare).

#include "ServerProcess.h"

#include "devserver/DevServer.h"
#include "devserver/FormStore.h"

#include "../BenchMedian.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::json;
using benchserver::actionPath;

// The most workers the server runs.
constexpr int serverWorkers = 64;

double residentMegabytes(pid_t pid) { return benchserver::statusMegabytes(pid, "VmRSS"); }

// The server started with the log limit (0 leaves the server's own). Its time is answered a second
// late, so that asking for it from many clients at once starts every worker.
benchserver::ServerProcess startServer(size_t logLimit)
{
    std::vector<std::string> arguments { "--delay", "1000", "getServerTime" };
    if (logLimit)
        arguments.insert(arguments.end(), { "--request-log-limit", std::to_string(logLimit) });
    return benchserver::ServerProcess(std::move(arguments));
}

std::string formBody(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string body;
    for (auto& [key, value] : fields) {
        if (!body.empty())
            body += '&';
        body += httplib::detail::encode_query_param(key) + "=" + httplib::detail::encode_query_param(value);
    }
    return body;
}

// The form data of a save of one line more than a list field holds, as a client posts it.
std::string saveOfTooManyLines()
{
    Json records = Json::array();
    for (size_t i = 0; i <= devserver::FormStore::maximumListLines; ++i) {
        records.push_back({ { "Id", "line-" + std::to_string(i) }, { "OrderIndex", i }, { "Action", "create" }, { "ItemName", "办公椅" },
            { "Quantity", std::to_string(i % 10) }, { "Price", "120.00" } });
    }
    return formBody({ { "formTplId", "tpl-controls" }, { "isSubmit", "false" }, { "formInstanceId", "" }, { "JsonFormData", Json { { "Items", records } }.dump() } });
}

// A server's highest resident memory under the saves, and its memory once they are over and it has
// settled (the allocator has given back what the saves freed).
struct Memory {
    double peak { 0 };
    double rest { 0 };
};

// Starts a server with the log limit (0: the default), posts the save `saves` times from `clients`
// clients side by side, and answers the server's memory, or none when a save was not refused for
// its lines or the server did not start.
std::optional<Memory> memoryUnderSaves(size_t logLimit, const std::string& body, int64_t saves, int64_t clients)
{
    auto server = startServer(logLimit);
    if (!server.answers())
        return std::nullopt;
    std::string cookie = server.logOnCookie();
    if (cookie.empty())
        return std::nullopt;
    // Every worker of the server is started first, as a server that has served many clients at once
    // has them: the saves then come to whichever worker is free, each with memory of its own.
    std::vector<std::thread> warming;
    for (int i = 0; i < serverWorkers; ++i) {
        warming.emplace_back([&] {
            httplib::Client asker(server.baseUrl());
            asker.Post((std::string(actionPath) + "?action=getServerTime").c_str(), { { "Cookie", cookie } }, "", "application/x-www-form-urlencoded");
        });
    }
    for (auto& thread : warming)
        thread.join();
    std::atomic<double> peak = residentMegabytes(server.pid());
    std::atomic<bool> refusedOtherwise = false;
    auto saveOver = [&](int64_t count) {
        for (int64_t i = 0; i < count && !refusedOtherwise; ++i) {
            // Each save on a connection of its own, as many clients would send theirs.
            httplib::Client saver(server.baseUrl());
            saver.set_read_timeout(600);
            saver.set_write_timeout(600);
            auto saved = saver.Post((std::string(actionPath) + "?action=saveFormData").c_str(), { { "Cookie", cookie } }, body,
                "application/x-www-form-urlencoded; charset=utf-8");
            if (!saved || saved->status != 200 || saved->body.find("明细行过多") == std::string::npos) {
                refusedOtherwise = true;
                return;
            }
            double now = residentMegabytes(server.pid());
            for (double seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) { }
        }
    };
    std::vector<std::thread> threads;
    for (int64_t i = 0; i < clients; ++i)
        threads.emplace_back(saveOver, saves / clients);
    for (auto& thread : threads)
        thread.join();
    if (refusedOtherwise)
        return std::nullopt;
    // Settled: two readings a second apart within a megabyte of each other, or after 20 s.
    double rest = residentMegabytes(server.pid());
    for (int seconds = 0; seconds < 20; ++seconds) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        double now = residentMegabytes(server.pid());
        bool settled = now > rest - 1 && now < rest + 1;
        rest = now;
        if (settled)
            break;
    }
    return Memory { peak.load(), rest };
}

// state.range(0) saves from state.range(1) clients, against a server whose log keeps one request and
// one whose log has its default cap.
void RepeatedLargeSaves(benchmark::State& state)
{
    std::string body = saveOfTooManyLines();
    std::vector<double> owns;
    std::vector<double> peaks;
    std::vector<double> ownRests;
    std::vector<double> rests;
    for (auto _ : state) {
        auto own = memoryUnderSaves(1, body, state.range(0), state.range(1));
        auto peak = memoryUnderSaves(0, body, state.range(0), state.range(1));
        if (!own || !peak) {
            state.SkipWithError("a server did not start, or a save was not refused for its lines");
            return;
        }
        owns.push_back(own->peak);
        peaks.push_back(peak->peak);
        ownRests.push_back(own->rest);
        rests.push_back(peak->rest);
    }
    // Clients side by side reach their highest memory together in some runs and not in others: the
    // medians of the runs compare.
    double own = benchMedian(owns);
    double peak = benchMedian(peaks);
    state.counters["saves"] = static_cast<double>(state.range(0));
    state.counters["clients"] = static_cast<double>(state.range(1));
    state.counters["body_mb"] = static_cast<double>(body.size()) / (1 << 20);
    state.counters["own_peak_mb"] = own;
    state.counters["peak_mb"] = peak;
    state.counters["log_held_mb"] = peak - own;
    // Once the saves are over, the server with the default log less the one that keeps one request:
    // what the log holds, without the saves under way, whose memory at the highest point differs
    // from run to run by more than the log's cap allows for.
    state.counters["log_at_rest_mb"] = benchMedian(rests) - benchMedian(ownRests);
    state.counters["log_cap_mb"] = static_cast<double>(devserver::DevServer::defaultRequestLogByteLimit) / (1 << 20);
}
BENCHMARK(RepeatedLargeSaves)->Args({ 64, 1 })->Args({ 64, 4 })->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

} // namespace
