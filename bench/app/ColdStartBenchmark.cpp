// The cold start of the whole program: from the exec of `qxbpm --headless` with a script that walks
// the first start's guide on the virtual clock, waits for the log-on screen and draws the whole
// screen (waitdrawn), to the moment the program reports that drawing on its standard output. What a
// user waits for is the screen drawn; the PNG file a walk writes of it comes after the report and is
// not counted (QX_COLD_START_COUNTS_PNG=1 counts it, as the figures before this distinction did). Each start gets a fresh
// sandbox, as a first start has. The counter "libraries" is the number of shared objects the program
// has mapped at that moment (read from /proc/PID/maps), the dynamic loader's share of the start;
// "cpu_ms" is the processor time all its threads had used by then (/proc/PID/task/*/schedstat),
// which a machine busy with other work changes less than the wall-clock time. Each start is a
// repetition of its own, so the program reports the median, the least and the most of 30 starts (and
// their mean) for the time and for each counter; a start slowed by other work moves the median less
// than the mean.
//
// QXBPM_PROGRAM in the environment names another build of the program to measure (for example the
// one before a change), which must find its resources as its build left them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const char* program()
{
    const char* chosen = std::getenv("QXBPM_PROGRAM");
    return chosen && *chosen ? chosen : QXBPM_PROGRAM;
}

// The first start's launch picture and guide pages (taps turn them over), then the log-on screen.
const char* walkToLogon = "wait 4\ntap 160 300\nwait 1\ntap 160 300\nwait 1\ntap 160 300\n"
                          "waitfor \"免费体验\" 30\nwait 1\n";

std::string script()
{
    const char* countsPNG = std::getenv("QX_COLD_START_COUNTS_PNG");
    if (countsPNG && std::string(countsPNG) == "1")
        return std::string(walkToLogon) + "snapshot logon.png\ndump\n";
    return std::string(walkToLogon) + "waitdrawn 0 0 320 568 1\ndump\nsnapshot logon.png\n";
}

size_t mappedLibraries(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> libraries;
    std::string line;
    while (std::getline(maps, line)) {
        auto slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        std::string path = line.substr(slash);
        if (path.find(".so") != std::string::npos)
            libraries.insert(path);
    }
    return libraries.size();
}

double processorMilliseconds(pid_t pid)
{
    double total = 0;
    std::error_code error;
    for (auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double nanoseconds = 0;
        if (schedstat >> nanoseconds)
            total += nanoseconds / 1e6;
    }
    return total;
}

void BM_ExecToLogonScreenDrawn(benchmark::State& state)
{
    auto folder = std::filesystem::temp_directory_path() / ("qx_cold_start_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "logon.txt") << script();
    std::string documents = (folder / "Documents").string();
    std::string scriptPath = (folder / "logon.txt").string();
    size_t libraries = 0;
    double processorTime = 0;

    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder / "Documents");
        std::filesystem::remove_all(folder / "Library");
        int output[2];
        if (::pipe(output) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        std::vector<std::string> arguments = { program(), "--headless", "--documents", documents, "--script", scriptPath };
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        state.ResumeTiming();

        auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        ::close(output[1]);
        char byte = 0;
        ssize_t got = spawned == 0 ? ::read(output[0], &byte, 1) : -1;
        auto drawn = std::chrono::steady_clock::now();

        state.PauseTiming();
        if (got == 1) {
            libraries = mappedLibraries(pid);
            processorTime += processorMilliseconds(pid);
        }
        char buffer[4096];
        while (::read(output[0], buffer, sizeof buffer) > 0) { }
        ::close(output[0]);
        int status = 0;
        if (spawned == 0)
            ::waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
        if (got != 1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program did not draw the log-on screen");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
        state.ResumeTiming();
    }
    state.counters["libraries"] = static_cast<double>(libraries);
    state.counters["cpu_ms"] = benchmark::Counter(processorTime, benchmark::Counter::kAvgIterations);
    std::filesystem::remove_all(folder);
}

double least(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

double most(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

} // namespace

BENCHMARK(BM_ExecToLogonScreenDrawn)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(30)
    ->ComputeStatistics("min", least)
    ->ComputeStatistics("max", most)
    ->ReportAggregatesOnly(true);
