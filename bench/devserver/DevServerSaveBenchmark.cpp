// A save of many lines into one record of the development server, through its action endpoint as a
// client posts it, and beside it another logged-on user who asks for the server's time over and over
// on a connection of its own: the save's time, and the longest and the median wait of the other
// user's requests while the save was under way. The other user's wait at rest (no save beside it)
// is measured alike, so the two compare on a loaded machine.

#include "devserver/DevServer.h"

#include "../BenchMedian.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* logOnPath = "/BPMService/BPMServiceHandler.ashx";
constexpr const char* actionPath = "/BPMService/BPMAsyncServiceHandler.ashx";

// A client with its own connection and session cookie.
class Client {
public:
    explicit Client(const std::string& baseUrl)
        : m_client(baseUrl)
    {
        m_client.set_read_timeout(600);
        m_client.set_write_timeout(600);
        m_client.set_keep_alive(true);
    }

    bool logOn(const std::string& user)
    {
        auto result = post(logOnPath, "logOn", "tenantName=qxdemo&userName=" + user + "&password=qx2026");
        if (!result || result->status != 200)
            return false;
        std::string setCookie = result->get_header_value("Set-Cookie");
        m_cookie = setCookie.substr(0, setCookie.find(';'));
        return !m_cookie.empty();
    }

    httplib::Result post(const char* path, const std::string& action, const std::string& body)
    {
        httplib::Headers headers;
        if (!m_cookie.empty())
            headers.emplace("Cookie", m_cookie);
        return m_client.Post((std::string(path) + "?action=" + action).c_str(), headers, body, "application/x-www-form-urlencoded; charset=utf-8");
    }

    Json action(const std::string& action, const std::vector<std::pair<std::string, std::string>>& fields)
    {
        std::string body;
        for (auto& [key, value] : fields) {
            if (!body.empty())
                body += '&';
            body += httplib::detail::encode_query_param(key);
            body += '=';
            body += httplib::detail::encode_query_param(value);
        }
        auto result = post(actionPath, action, body);
        return result ? Json::parse(result->body, nullptr, false) : Json();
    }

private:
    httplib::Client m_client;
    std::string m_cookie;
};

// The other user's requests while `busy` holds: each one's wait in milliseconds.
std::vector<double> waitsWhile(Client& other, const std::atomic<bool>& busy)
{
    std::vector<double> waits;
    while (busy) {
        auto started = Clock::now();
        Json answer = other.action("getServerTime", {});
        waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        if (!answer.is_object())
            break;
    }
    return waits;
}

void reportWaits(benchmark::State& state, std::vector<double> waits)
{
    double longest = 0;
    for (double wait : waits)
        longest = std::max(longest, wait);
    state.counters["other_longest_ms"] = longest;
    state.counters["other_median_ms"] = benchMedian(std::move(waits));
}

// Saves state.range(0) new lines into a new record of the every-control form, once an iteration.
void SaveOfManyLines(benchmark::State& state)
{
    devserver::DevServer server;
    if (!server.start()) {
        state.SkipWithError("the server did not start");
        return;
    }
    Client saver(server.baseUrl());
    Client other(server.baseUrl());
    if (!saver.logOn("zhangwei") || !other.logOn("lina")) {
        state.SkipWithError("the log-on failed");
        return;
    }
    auto lines = static_cast<size_t>(state.range(0));
    std::vector<double> waits;
    for (auto _ : state) {
        state.PauseTiming();
        Json created = saver.action("saveFormData", { { "formTplId", "tpl-controls" }, { "isSubmit", "false" }, { "formInstanceId", "" }, { "JsonFormData", R"({"Title":"明细"})" } });
        std::string id = created["dto"].value("data", "");
        Json records = Json::array();
        for (size_t i = 0; i < lines; ++i) {
            records.push_back({ { "Id", "line-" + std::to_string(i) }, { "OrderIndex", i }, { "Action", "create" }, { "ItemName", "办公椅" },
                { "Quantity", std::to_string(i % 10) }, { "Price", "120.00" } });
        }
        std::string data = Json { { "Items", records } }.dump();
        std::atomic<bool> busy { true };
        std::vector<double> iterationWaits;
        std::thread beside([&] { iterationWaits = waitsWhile(other, busy); });
        state.ResumeTiming();

        Json saved = saver.action("saveFormData", { { "formTplId", "tpl-controls" }, { "isSubmit", "false" }, { "formInstanceId", id }, { "JsonFormData", data } });

        state.PauseTiming();
        busy = false;
        beside.join();
        if (!saved.is_object() || !saved["dto"].value("success", false))
            state.SkipWithError("the save was refused");
        waits.insert(waits.end(), iterationWaits.begin(), iterationWaits.end());
        state.counters["body_mb"] = static_cast<double>(data.size()) / (1 << 20);
        state.ResumeTiming();
    }
    reportWaits(state, std::move(waits));
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(SaveOfManyLines)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The other user's wait with no save beside it, for as long as a save of 40,000 lines takes here.
void OtherUserAtRest(benchmark::State& state)
{
    devserver::DevServer server;
    if (!server.start()) {
        state.SkipWithError("the server did not start");
        return;
    }
    Client other(server.baseUrl());
    if (!other.logOn("lina")) {
        state.SkipWithError("the log-on failed");
        return;
    }
    std::vector<double> waits;
    for (auto _ : state) {
        auto started = Clock::now();
        other.action("getServerTime", {});
        waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    reportWaits(state, std::move(waits));
}
BENCHMARK(OtherUserAtRest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

} // namespace
