// Parsing a large answer envelope into Value, against parsing the same bytes into nlohmann::json.
// Value is built straight from the parser's events, so it should cost about what the library's
// own document does; the "ratio" counter of the Value benchmark is its time over the library's.

#include "platform/base/Value.h"

#include <benchmark/benchmark.h>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// {"dto":{"success":true,"data":[rows],"total":N}} of about a megabyte, with rows of Chinese text
// and numbers as a report list answers them.
const std::string& envelope()
{
    static const std::string text = [] {
        nlohmann::json rows = nlohmann::json::array();
        std::string body;
        size_t index = 0;
        while (rows.dump().size() < 1024 * 1024) {
            for (int batch = 0; batch < 100; ++batch, ++index) {
                rows.push_back({
                    { "InstanceId", "5F1C2A7E-" + std::to_string(100000 + index) },
                    { "Title", "差旅费报销单审批流程第" + std::to_string(index) + "号（华东区销售部）" },
                    { "Creator", "销售部-张三丰" },
                    { "Amount", 1234.56 + static_cast<double>(index) },
                    { "Quantity", static_cast<int64_t>(index * 7) },
                    { "Status", index % 3 },
                    { "IsNew", index % 2 == 0 },
                    { "CreateTime", "2026-01-01 10:00:00" },
                    { "Remark", nullptr },
                });
            }
        }
        nlohmann::json root = { { "dto", { { "success", true }, { "data", rows }, { "total", rows.size() } } } };
        return root.dump();
    }();
    return text;
}

double s_nlohmannSecondsPerParse = 0;

// CPU time of this thread: the ratio should not depend on what else the machine is doing.
double threadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void nlohmannParse(benchmark::State& state)
{
    const std::string& text = envelope();
    double start = threadSeconds();
    for (auto _ : state) {
        nlohmann::json document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document);
    }
    s_nlohmannSecondsPerParse = (threadSeconds() - start) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void valueFromJSON(benchmark::State& state)
{
    const std::string& text = envelope();
    double start = threadSeconds();
    for (auto _ : state) {
        qx::Value value = qx::Value::fromJSON(text);
        benchmark::DoNotOptimize(value);
    }
    double secondsPerParse = (threadSeconds() - start) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
    if (s_nlohmannSecondsPerParse > 0)
        state.counters["ratio"] = secondsPerParse / s_nlohmannSecondsPerParse;
}

} // namespace

// The library runs first so that the Value benchmark can report its ratio to it.
BENCHMARK(nlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(valueFromJSON)->Unit(benchmark::kMillisecond);
