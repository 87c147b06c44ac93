// The development server's memory for one post of a form of many fields: the server program beside
// this one runs as a process of its own, freshly started for each run, and a logged-on client posts
// one form (or two clients one each, at once); the server's highest resident memory (the kernel's
// high-water mark) less its memory before the post is what the post cost. The forms: 63 MB of "a=&"
// (21 million empty fields, past the most a form may hold), and 63 MB in the most fields a form may
// hold (`DevServer::maximumFormFields`, each some 6 KB). `QX_DEVSERVER_PROGRAM` names another build of
// the server program to measure. The counters: `body_mb`, `status` (the answer's), `rest_mb`, the
// server's memory before the post, and `growth_mb`, what the post added at its highest (medians of
// the runs).

#include "ServerProcess.h"

#include "devserver/DevServer.h"

#include "../BenchMedian.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using benchserver::actionPath;
using benchserver::ServerProcess;
using benchserver::statusMegabytes;

constexpr size_t bodyBytes = 63u << 20;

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
    std::string cookie = server.logOnCookie();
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
