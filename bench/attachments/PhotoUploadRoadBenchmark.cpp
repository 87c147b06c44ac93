// The middle-size upload road on a 4032 x 3024 camera JPEG: decode, scale by 0.8, stamp the
// watermark, encode at quality 0.4; and, in the same iteration, ImageMagick's convert doing the same
// resize and quality on the same file, once with its default filter for shrinking (Lanczos) and once
// with its triangle filter, the bilinear scaling the road does (skipped when convert is not on the
// path; QX_CONVERT names another program, such as /usr/bin/convert past a wrapper earlier on the
// path). The counters give the times and their ratios (road / convert; the goal is at most 0.5), the
// files' sizes and their ratios (road / convert), the same ratios for the road without its
// watermark, which convert does not stamp (the goal is at most 1: the same size and quality in no
// more bytes; a sharper filter keeps more detail, which costs bytes, so the triangle filter's file
// is the like-for-like one), and the peak memory of a process that runs the road once, beside that
// of a process that does nothing. The counters of the triangle filter end in "_triangle".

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
#include <vector>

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

// The same resize and quality by convert; `filter` names a resize filter, or is null for convert's
// own choice.
bool convertProgram(const std::string& in, const std::string& out, const char* filter)
{
    std::vector<const char*> arguments = { convertName(), in.c_str() };
    if (filter) {
        arguments.push_back("-filter");
        arguments.push_back(filter);
    }
    for (const char* argument : { "-resize", "80%", "-quality", "40" })
        arguments.push_back(argument);
    arguments.push_back(out.c_str());
    arguments.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, convertName(), nullptr, nullptr, const_cast<char* const*>(arguments.data()), environ) != 0)
        return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One way convert is run, with its file and its time over the iterations.
struct ConvertRun {
    const char* filter;
    const char* suffix;
    std::string out;
    double seconds { 0 };
};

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
    bool withConvert = hasProgram(convertName());
    ConvertRun converts[] = {
        { nullptr, "", (folder() / "convert.jpg").string() },
        { "Triangle", "_triangle", (folder() / "convert-triangle.jpg").string() },
    };
    double roadSeconds = 0;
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
        for (ConvertRun& convert : converts) {
            if (!withConvert)
                break;
            auto convertStart = std::chrono::steady_clock::now();
            if (!convertProgram(in, convert.out, convert.filter)) {
                withConvert = false;
                break;
            }
            convert.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - convertStart).count();
        }
    }
    double iterations = static_cast<double>(state.iterations());
    state.counters["input_MB"] = static_cast<double>(jpeg.size()) / 1e6;
    state.counters["output_kB"] = static_cast<double>(bytes) / 1e3;
    state.counters["road_ms"] = roadSeconds * 1000 / iterations;
    auto unstamped = UploadImageCompression::compressFile(jpeg, 1, {}, nullptr);
    for (const ConvertRun& convert : converts) {
        if (!withConvert)
            break;
        std::string suffix = convert.suffix;
        state.counters["convert_ms" + suffix] = convert.seconds * 1000 / iterations;
        state.counters["road_to_convert" + suffix] = convert.seconds > 0 ? roadSeconds / convert.seconds : 0;
        std::error_code error;
        auto convertBytes = std::filesystem::file_size(convert.out, error);
        if (error || convertBytes == 0)
            continue;
        state.counters["convert_kB" + suffix] = static_cast<double>(convertBytes) / 1e3;
        state.counters["size_to_convert" + suffix] = static_cast<double>(bytes) / static_cast<double>(convertBytes);
        if (unstamped)
            state.counters["unstamped_size_to_convert" + suffix] = static_cast<double>(unstamped->jpeg.size()) / static_cast<double>(convertBytes);
    }
    state.counters["idle_peak_MB"] = childPeakMegabytes([] { });
    state.counters["road_peak_MB"] = childPeakMegabytes([&] { UploadImageCompression::compressFile(jpeg, 1, watermark, nullptr); });
}

} // namespace

BENCHMARK(middleRoad)->Name("PhotoUpload/middle4032x3024")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
