// Parsing answers of 1 and 20 MB into Value, against parsing the same bytes into nlohmann::json,
// and writing them back, against the library's writer.
//
// The two parsers (and the two writers) are timed in alternating pairs in one benchmark, the order
// turning each pair, after one pair that warms both and is not counted: each pair meets the same
// load, and the counters give each side's median and the median of the pairs' ratios (Value over the
// library) with their least and most. Times are the processor time of the benchmark's thread, which
// other work on the machine changes less than the wall-clock time.
//
// The first large answer of a process is measured apart (BM_FirstReadOfAProcess): each read runs in
// a fresh process of this program that reads the answer from a file and parses it once, the two
// parsers' processes alternating, so the figure holds what a process's first answer costs (the
// parser's buffers and the allocator's heap growing) and nothing of the runs before it.
//
// Every benchmark checks its work and stops with an error when it was not done: the value read is
// compared, value by value at every depth, with the library's reading of the same answer, and the
// text written must read back to the same value.

#include "bench/BenchMedian.h"
#include "bench/BenchRun.h"
#include "platform/base/JSONReader.h"
#include "platform/base/Value.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// CPU time of this thread: the ratio should not depend on what else the machine is doing.
double threadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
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

// The library's document as a Value, written out here so that the check does not lean on the reader
// it checks. Keys keep the text's order (ordered_json), as Value's dictionaries do.
qx::Value valueOfDocument(const nlohmann::ordered_json& document)
{
    switch (document.type()) {
    case nlohmann::ordered_json::value_t::null:
        return qx::Value::null();
    case nlohmann::ordered_json::value_t::boolean:
        return qx::Value(document.get<bool>());
    case nlohmann::ordered_json::value_t::number_integer:
        return qx::Value(static_cast<long long>(document.get<int64_t>()));
    case nlohmann::ordered_json::value_t::number_unsigned:
        return qx::Value(static_cast<unsigned long long>(document.get<uint64_t>()));
    case nlohmann::ordered_json::value_t::number_float:
        return qx::Value(document.get<double>());
    case nlohmann::ordered_json::value_t::string:
        return qx::Value(document.get<std::string>());
    case nlohmann::ordered_json::value_t::array: {
        std::vector<qx::Value> items;
        items.reserve(document.size());
        for (const auto& item : document)
            items.push_back(valueOfDocument(item));
        return qx::Value::array(std::move(items));
    }
    case nlohmann::ordered_json::value_t::object: {
        qx::Value dictionary = qx::Value::dictionary();
        for (const auto& [key, item] : document.items())
            dictionary.set(key, valueOfDocument(item));
        return dictionary;
    }
    default:
        return {};
    }
}

// The answer as the library reads it, made once for each answer.
const qx::Value& expectedValue(int64_t megabytes)
{
    static std::map<int64_t, qx::Value> values;
    auto found = values.find(megabytes);
    if (found == values.end())
        found = values.emplace(megabytes, valueOfDocument(nlohmann::ordered_json::parse(answerOfMegabytes(megabytes)))).first;
    return found->second;
}

// Whether the value holds the whole answer: every row, and in each row every field and line, equal
// to the library's reading.
bool readWhole(const qx::Value& value, int64_t megabytes)
{
    const qx::Value& expected = expectedValue(megabytes);
    return value.get("dto").get("data").count() == expected.get("dto").get("data").count() && value == expected;
}

// Runs the two sides of a comparison in alternating pairs (Value first in even pairs, the library
// first in odd ones) after one pair that is not counted, and reports each side's median processor
// time and the pairs' ratios. The benchmark's own time is Value's.
void timeInPairs(benchmark::State& state, const std::function<void()>& valueSide, const std::function<void()>& librarySide)
{
    valueSide();
    librarySide();
    std::vector<double> valueSeconds;
    std::vector<double> librarySeconds;
    std::vector<double> ratios;
    auto timed = [](const std::function<void()>& side) {
        double start = threadSeconds();
        side();
        return threadSeconds() - start;
    };
    for (auto _ : state) {
        bool valueFirst = valueSeconds.size() % 2 == 0;
        double library = valueFirst ? 0 : timed(librarySide);
        double value = timed(valueSide);
        if (valueFirst)
            library = timed(librarySide);
        valueSeconds.push_back(value);
        librarySeconds.push_back(library);
        ratios.push_back(value / library);
        state.SetIterationTime(value);
    }
    state.counters["value_ms"] = benchMedian(valueSeconds) * 1000;
    state.counters["library_ms"] = benchMedian(librarySeconds) * 1000;
    state.counters["ratio"] = benchMedian(ratios);
    state.counters["ratio_min"] = ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
}

// Value's reader against the library's parser making its own document, on the same answer.
void BM_ParseAnswer(benchmark::State& state)
{
    const std::string& text = answerOfMegabytes(state.range(0));
    qx::Value value;
    std::string error;
    timeInPairs(
        state,
        [&] {
            value = qx::JSONReader::read(text, &error, benchmarkElementBound);
            benchmark::DoNotOptimize(value);
        },
        [&] {
            nlohmann::json document = nlohmann::json::parse(text);
            benchmark::DoNotOptimize(document);
        });
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["rows"] = static_cast<double>(value.get("dto").get("data").count());
    if (!readWhole(value, state.range(0)))
        state.SkipWithError(("the answer was not read whole: " + error).c_str());
}

// Value's writer against the library's writer on its own document of the same answer.
void BM_WriteAnswer(benchmark::State& state)
{
    const std::string& original = answerOfMegabytes(state.range(0));
    nlohmann::json document = nlohmann::json::parse(original);
    std::string error;
    qx::Value value = qx::JSONReader::read(original, &error, benchmarkElementBound);
    if (!readWhole(value, state.range(0))) {
        state.SkipWithError(("the answer to write was not read: " + error).c_str());
        return;
    }
    std::string written;
    timeInPairs(
        state,
        [&] {
            written = value.toJSON();
            benchmark::DoNotOptimize(written);
        },
        [&] {
            std::string text = document.dump();
            benchmark::DoNotOptimize(text);
        });
    state.counters["bytes"] = static_cast<double>(original.size());
    if (!readWhole(qx::JSONReader::read(written, nullptr, benchmarkElementBound), state.range(0)))
        state.SkipWithError("the written text does not read back to the value");
}

// The first read of a process, in a child of this program started for it (see main): the child
// reads the answer's file, parses it once and prints its wall and processor seconds, the page faults
// the parse took and the rows it read.
struct FirstRead {
    double wall { 0 };
    double processor { 0 };
    double faults { 0 };
    long rows { -1 };
};

constexpr const char* firstReadOption = "--first-read";

FirstRead firstReadInChild(const std::string& program, const char* parser, const std::string& file)
{
    FirstRead read;
    int output[2];
    if (::pipe(output) != 0)
        return read;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::vector<std::string> arguments = { program, firstReadOption, parser, file };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    std::string printed;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(output[0], buffer, sizeof buffer)) > 0)
        printed.append(buffer, static_cast<size_t>(got));
    ::close(output[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return read;
    if (std::sscanf(printed.c_str(), "%lf %lf %lf %ld", &read.wall, &read.processor, &read.faults, &read.rows) != 4)
        read.rows = -1;
    return read;
}

// The child's side: one parse of the file's answer by the named parser.
int firstReadOfFile(const char* parser, const char* path)
{
    // One allocation of the file's size, as an answer whose length is known is received: a buffer
    // grown by doubling would leave the allocator's heap and thresholds as no first answer finds them.
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    if (error)
        return 1;
    std::string text(size, '\0');
    std::ifstream(path, std::ios::binary).read(text.data(), static_cast<std::streamsize>(size));
    rusage before {};
    getrusage(RUSAGE_SELF, &before);
    double wallStart = wallSeconds();
    double processorStart = threadSeconds();
    long rows = -1;
    if (std::strcmp(parser, "value") == 0) {
        qx::Value value = qx::JSONReader::read(text, nullptr, benchmarkElementBound);
        rows = static_cast<long>(value.get("dto").get("data").count());
    } else {
        nlohmann::json document = nlohmann::json::parse(text);
        rows = static_cast<long>(document["dto"]["data"].size());
    }
    double processor = threadSeconds() - processorStart;
    double wall = wallSeconds() - wallStart;
    rusage after {};
    getrusage(RUSAGE_SELF, &after);
    std::printf("%.6f %.6f %ld %ld\n", wall, processor, (after.ru_minflt + after.ru_majflt) - (before.ru_minflt + before.ru_majflt), rows);
    return 0;
}

// Each iteration is a pair of fresh processes, Value's and the library's, in turns; the benchmark's
// time is Value's wall time, the counters each side's medians and the pairs' ratios.
void BM_FirstReadOfAProcess(benchmark::State& state)
{
    const std::string& text = answerOfMegabytes(state.range(0));
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string file = (std::filesystem::temp_directory_path() / ("qx_first_read_" + std::to_string(::getpid()) + ".json")).string();
    std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    long expectedRows = static_cast<long>(expectedValue(state.range(0)).get("dto").get("data").count());
    std::vector<double> valueWall, libraryWall, valueProcessor, libraryProcessor, valueFaults, libraryFaults, ratios;
    for (auto _ : state) {
        bool valueFirst = valueWall.size() % 2 == 0;
        FirstRead library = valueFirst ? FirstRead {} : firstReadInChild(program, "library", file);
        FirstRead value = firstReadInChild(program, "value", file);
        if (valueFirst)
            library = firstReadInChild(program, "library", file);
        if (value.rows != expectedRows || library.rows != expectedRows) {
            state.SkipWithError("a first read did not read every row");
            break;
        }
        valueWall.push_back(value.wall);
        libraryWall.push_back(library.wall);
        valueProcessor.push_back(value.processor);
        libraryProcessor.push_back(library.processor);
        valueFaults.push_back(value.faults);
        libraryFaults.push_back(library.faults);
        ratios.push_back(value.processor / library.processor);
        state.SetIterationTime(value.wall);
    }
    std::filesystem::remove(file);
    state.counters["value_ms"] = benchMedian(valueWall) * 1000;
    state.counters["library_ms"] = benchMedian(libraryWall) * 1000;
    state.counters["value_cpu_ms"] = benchMedian(valueProcessor) * 1000;
    state.counters["library_cpu_ms"] = benchMedian(libraryProcessor) * 1000;
    state.counters["value_faults"] = benchMedian(valueFaults);
    state.counters["library_faults"] = benchMedian(libraryFaults);
    state.counters["cpu_ratio"] = benchMedian(ratios);
    state.counters["cpu_ratio_min"] = ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
    state.counters["cpu_ratio_max"] = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
}

} // namespace

BENCHMARK(BM_ParseAnswer)->Arg(1)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAnswer)->Arg(20)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAnswer)->Arg(1)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAnswer)->Arg(20)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstReadOfAProcess)->Arg(1)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstReadOfAProcess)->Arg(20)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The program is also the child of BM_FirstReadOfAProcess: "--first-read PARSER FILE" reads the
// file once with that parser and prints the figures, before anything else touches the heap.
int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], firstReadOption) == 0)
        return firstReadOfFile(argv[2], argv[3]);
    return qxbench::runBenchmarks(argc, argv);
}
