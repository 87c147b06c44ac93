// Parsing answers of 1 and 20 MB into Value, against parsing the same bytes into nlohmann::json,
// and writing them back, against the library's writer. The "ratio" counter of each Value benchmark
// is its time over the library's for the same answer. Every benchmark checks that it did its work
// (the value read holds every row, the text written reads back to the same value) and stops with
// an error when it did not.

#include "platform/base/JSONReader.h"
#include "platform/base/Value.h"

#include <benchmark/benchmark.h>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// CPU time of this thread: the ratio should not depend on what else the machine is doing.
double threadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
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

// An answer of 20 MB holds about a million values, past the bound every answer is read with; the
// benchmarks read it with a bound that fits it, as a reader of one kind of answer may set.
constexpr size_t benchmarkElementBound = 10000000;

size_t rowsOf(const qx::Value& answer)
{
    return answer.get("dto").get("data").count();
}

std::map<int64_t, double> s_nlohmannSecondsPerParse;

// The library's parser making its own document of the answer.
void nlohmannParse(benchmark::State& state)
{
    const std::string& text = answerOfMegabytes(state.range(0));
    double start = threadSeconds();
    for (auto _ : state) {
        nlohmann::json document = nlohmann::json::parse(text);
        if (document["dto"]["data"].empty())
            state.SkipWithError("the library read no rows");
        benchmark::DoNotOptimize(document);
    }
    s_nlohmannSecondsPerParse[state.range(0)] = (threadSeconds() - start) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Value's reader on the same answer; "ratio" is its time over the library's.
void valueFromJSON(benchmark::State& state)
{
    const std::string& text = answerOfMegabytes(state.range(0));
    size_t expectedRows = nlohmann::json::parse(text)["dto"]["data"].size();
    double start = threadSeconds();
    for (auto _ : state) {
        std::string error;
        qx::Value value = qx::JSONReader::read(text, &error, benchmarkElementBound);
        if (rowsOf(value) != expectedRows) {
            state.SkipWithError(("the answer was not read whole: " + error).c_str());
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    double secondsPerParse = (threadSeconds() - start) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["rows"] = static_cast<double>(expectedRows);
    if (s_nlohmannSecondsPerParse[state.range(0)] > 0)
        state.counters["ratio"] = secondsPerParse / s_nlohmannSecondsPerParse[state.range(0)];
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
    std::string error;
    qx::Value value = qx::JSONReader::read(original, &error, benchmarkElementBound);
    if (rowsOf(value) == 0) {
        state.SkipWithError(("the answer to write was not read: " + error).c_str());
        return;
    }
    std::string written;
    double start = threadSeconds();
    for (auto _ : state) {
        written = value.toJSON();
        benchmark::DoNotOptimize(written);
    }
    double secondsPerDump = (threadSeconds() - start) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * original.size()));
    state.counters["bytes"] = static_cast<double>(original.size());
    if (s_nlohmannSecondsPerDump[state.range(0)] > 0)
        state.counters["ratio"] = secondsPerDump / s_nlohmannSecondsPerDump[state.range(0)];
    if (qx::JSONReader::read(written, nullptr, benchmarkElementBound) != value)
        state.SkipWithError("the written text does not read back to the value");
}

} // namespace

// The library runs first so that the Value benchmark can report its ratio to it.
BENCHMARK(nlohmannParse)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(valueFromJSON)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(nlohmannDump)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(valueToJSON)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
