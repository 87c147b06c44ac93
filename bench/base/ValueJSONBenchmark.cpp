// Parsing a large answer envelope into Value, against parsing the same bytes into nlohmann::json.
// Value is built straight from the parser's events, so it should cost about what the library's
// own document does; the "ratio" counter of the Value benchmark is its time over the library's.

#include "platform/base/Value.h"

#include <benchmark/benchmark.h>
#include <ctime>
#include <map>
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

// An answer of about the given number of megabytes with what writing has to take care of: Chinese
// text, quotes, backslashes and line breaks to escape, doubles, nested lists and null.
const std::string& answerOfMegabytes(int64_t megabytes)
{
    static std::map<int64_t, std::string> answers;
    auto& text = answers[megabytes];
    if (!text.empty())
        return text;
    nlohmann::json rows = nlohmann::json::array();
    size_t size = 0;
    for (size_t index = 0; size < static_cast<size_t>(megabytes) * 1024 * 1024; ++index) {
        nlohmann::json row = {
            { "InstanceId", "5F1C2A7E-" + std::to_string(100000 + index) },
            { "Title", "差旅费报销单\"审批\"流程第" + std::to_string(index) + "号\n（华东区\\销售部）" },
            { "Amount", 1234.56 + static_cast<double>(index) / 7 },
            { "Ratio", 1e-7 * static_cast<double>(index) },
            { "Quantity", static_cast<int64_t>(index * 7) },
            { "IsNew", index % 2 == 0 },
            { "Remark", nullptr },
            { "Lines", { { { "Name", "办公用品\t文具" }, { "Price", 12.5 } }, { { "Name", "Paper A4" }, { "Price", 30 } } } },
        };
        size += row.dump().size() + 1;
        rows.push_back(std::move(row));
    }
    nlohmann::json root = { { "dto", { { "success", true }, { "data", rows }, { "total", rows.size() } } } };
    text = root.dump();
    return text;
}

std::map<int64_t, double> s_nlohmannSecondsPerDump;

// The library's writer on its own document of the same answer.
void nlohmannDump(benchmark::State& state)
{
    nlohmann::json document = nlohmann::json::parse(answerOfMegabytes(state.range(0)));
    double start = threadSeconds();
    for (auto _ : state) {
        std::string text = document.dump();
        benchmark::DoNotOptimize(text);
    }
    s_nlohmannSecondsPerDump[state.range(0)] = (threadSeconds() - start) / static_cast<double>(state.iterations());
}

// Value's writer; "ratio" is its time over the library's for the same answer.
void valueToJSON(benchmark::State& state)
{
    const std::string& original = answerOfMegabytes(state.range(0));
    qx::Value value = qx::Value::fromJSON(original);
    double start = threadSeconds();
    for (auto _ : state) {
        std::string text = value.toJSON();
        benchmark::DoNotOptimize(text);
    }
    double secondsPerDump = (threadSeconds() - start) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * original.size()));
    state.counters["bytes"] = static_cast<double>(original.size());
    if (s_nlohmannSecondsPerDump[state.range(0)] > 0)
        state.counters["ratio"] = secondsPerDump / s_nlohmannSecondsPerDump[state.range(0)];
}

} // namespace

// The library runs first so that the Value benchmark can report its ratio to it.
BENCHMARK(nlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(valueFromJSON)->Unit(benchmark::kMillisecond);
BENCHMARK(nlohmannDump)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(valueToJSON)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
