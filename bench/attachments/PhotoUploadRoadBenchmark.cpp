// The middle-size upload road on a 4032 x 3024 camera JPEG: decode, scale by 0.8, stamp the
// watermark, encode at quality 0.4; and, in the same iteration, ImageMagick's convert doing the same
// resize and quality on the same file (skipped when convert is not on the path; QX_CONVERT names
// another program, such as /usr/bin/convert past a wrapper earlier on the path). The counters give
// both times and their ratio (road / convert; the goal is at most 0.5), both files' sizes and their
// ratio (road / convert), the same ratio for the road without its watermark, which convert does not
// stamp (the goal is at most 1: the same size and quality in no more bytes), and the peak memory of a process that runs the
// road once, beside that of a process that does nothing.

#include "attachments/UploadImageCompression.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/GraphicsContext.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* watermark = "时间：2026-12-12 09:30:00\n地点：上海市浦东新区张江路 88 号";

// A photo-like picture: soft gradients with fine detail over them, so the JPEG is as large as a
// camera's (a few megabytes at high quality).
const std::vector<std::uint8_t>& cameraJpeg()
{
    static std::vector<std::uint8_t> bytes = [] {
        qx::BitmapContext bitmap({ 4032, 3024 }, 1, true);
        auto& context = bitmap.context();
        context.drawLinearGradient({ { 0, qx::Color(0.2, 0.4, 0.7) }, { 0.5, qx::Color(0.8, 0.7, 0.5) }, { 1, qx::Color(0.3, 0.5, 0.2) } },
            qx::Point(0, 0), qx::Point(4032, 3024));
        unsigned seed = 12345;
        for (int y = 0; y < 3024; y += 12) {
            for (int x = 0; x < 4032; x += 12) {
                seed = seed * 1103515245 + 12345;
                double shade = ((seed >> 16) & 255) / 255.0;
                context.fillRect({ double(x), double(y), 6, 6 }, qx::Color(shade, 1 - shade, shade * 0.5, 0.35));
            }
        }
        return bitmap.makeImage().jpegData(0.92);
    }();
    return bytes;
}

// The benchmark's files, in a folder of its own that is removed when the program ends.
struct BenchFolder {
    std::filesystem::path path;
    BenchFolder()
        : path(std::filesystem::temp_directory_path() / ("qx-photo-bench-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(path);
        std::ofstream(path / "camera.jpg", std::ios::binary).write(reinterpret_cast<const char*>(cameraJpeg().data()), static_cast<std::streamsize>(cameraJpeg().size()));
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::filesystem::path folder()
{
    static BenchFolder bench;
    return bench.path;
}

bool hasProgram(const char* name)
{
    const char* arguments[] = { "sh", "-c", nullptr, nullptr };
    std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    arguments[2] = command.c_str();
    pid_t child = 0;
    if (posix_spawnp(&child, "sh", nullptr, nullptr, const_cast<char* const*>(arguments), environ) != 0)
        return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const char* convertName()
{
    const char* name = std::getenv("QX_CONVERT");
    return name && *name ? name : "convert";
}

bool convertProgram(const std::string& in, const std::string& out)
{
    const char* arguments[] = { convertName(), in.c_str(), "-resize", "80%", "-quality", "40", out.c_str(), nullptr };
    pid_t child = 0;
    if (posix_spawnp(&child, convertName(), nullptr, nullptr, const_cast<char* const*>(arguments), environ) != 0)
        return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The peak resident memory, in megabytes, of a child process that runs the work once.
double childPeakMegabytes(const std::function<void()>& work)
{
    pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage usage {};
    wait4(child, &status, 0, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void middleRoad(benchmark::State& state)
{
    const auto& jpeg = cameraJpeg();
    std::string in = (folder() / "camera.jpg").string();
    std::string out = (folder() / "convert.jpg").string();
    bool withConvert = hasProgram(convertName());
    double roadSeconds = 0;
    double convertSeconds = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::string error;
        auto result = UploadImageCompression::compressFile(jpeg, 1, watermark, &error);
        auto end = std::chrono::steady_clock::now();
        if (!result) {
            state.SkipWithError(error.c_str());
            return;
        }
        bytes = result->jpeg.size();
        double seconds = std::chrono::duration<double>(end - start).count();
        roadSeconds += seconds;
        state.SetIterationTime(seconds);
        if (withConvert) {
            auto convertStart = std::chrono::steady_clock::now();
            if (!convertProgram(in, out)) {
                withConvert = false;
                continue;
            }
            convertSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - convertStart).count();
        }
    }
    double iterations = static_cast<double>(state.iterations());
    state.counters["input_MB"] = static_cast<double>(jpeg.size()) / 1e6;
    state.counters["output_kB"] = static_cast<double>(bytes) / 1e3;
    state.counters["road_ms"] = roadSeconds * 1000 / iterations;
    if (withConvert) {
        state.counters["convert_ms"] = convertSeconds * 1000 / iterations;
        state.counters["road_to_convert"] = convertSeconds > 0 ? roadSeconds / convertSeconds : 0;
        std::error_code error;
        auto convertBytes = std::filesystem::file_size(out, error);
        if (!error && convertBytes > 0) {
            state.counters["convert_kB"] = static_cast<double>(convertBytes) / 1e3;
            state.counters["size_to_convert"] = static_cast<double>(bytes) / static_cast<double>(convertBytes);
            if (auto unstamped = UploadImageCompression::compressFile(jpeg, 1, {}, nullptr))
                state.counters["unstamped_size_to_convert"] = static_cast<double>(unstamped->jpeg.size()) / static_cast<double>(convertBytes);
        }
    }
    state.counters["idle_peak_MB"] = childPeakMegabytes([] { });
    state.counters["road_peak_MB"] = childPeakMegabytes([&] { UploadImageCompression::compressFile(jpeg, 1, watermark, nullptr); });
}

} // namespace

BENCHMARK(middleRoad)->Name("PhotoUpload/middle4032x3024")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
