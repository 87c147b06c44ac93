// The portrait report grid over the development server's sales report of 5,000 rows, paged to 1,000
// loaded rows: the time of each frame of a flick over all loaded rows and back (a scroll step of the
// list, the run loop's due work and the drawing of the window) and the memory the loaded rows take.
// The figures to watch are the median, 99th percentile and worst frame, of the cold walk too, and
// "bytesPer1000Rows", the growth of the memory held per thousand rows between 250 and 1,000
// ("shownBytesPer1000Rows" is what the walk's showing every row once adds).
// The time the benchmark reports is the whole steady walk's wall time. QX_BENCH_FRAMES=1 lists
// the frames over 8 ms.

#include "bench/BenchSession.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/FileSystem.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/net/HTTPClient.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "report/QXReportDataRender.h"
#include "report/model/QXReportDataProcessor.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <utility>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <unistd.h>
#include <vector>

using namespace qx;

namespace {

constexpr const char* salesReport = "fd9f16f2-f097-5a67-8414-237fb2a90896";
constexpr int64_t pageSize = 50;
constexpr int64_t loadedRows = 1000;

// The bytes the program holds from the allocator, once the answers in flight have settled.
double allocatedBytes()
{
    RunLoop::main().runUntilIdle();
    ::malloc_trim(0);
    return static_cast<double>(::mallinfo2().uordblks);
}

double threadMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Scene {
    Scene()
    {
        Clock::setCurrent(std::make_shared<VirtualClock>());
        RunLoop::main().reset();
        RunLoop::main().adoptCurrentThread();
        bench.emplace("qx-grid-bench");
        bench->logOn();
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        screen = std::make_shared<ViewController>();
        window->setRootViewController(screen);
        render = QXReportDataRender::create();
        render->setFrame(Rect(0, 64, window->bounds().width(), window->bounds().height() - 64));
        render->setViewController(screen);
        screen->view()->addSubview(render);
        processor = render->dataProcessor();
        processor->setLimit(Value(pageSize));
        bool done = false;
        render->loadReportDataWithReportTplId(Value(salesReport), Value(), [&](const QXOutcome&) { done = true; });
        wait([&] { return done; });
    }

    ~Scene()
    {
        window.reset();
        render.reset();
        RunLoop::main().reset();
        bench.reset();
        Clock::reset();
    }

    void wait(const std::function<bool()>& done)
    {
        BenchSession::wait(done);
        RunLoop::main().runUntilIdle();
    }

    // Pages on, as the list's footer does, until that many rows are loaded.
    void loadRows(int64_t count)
    {
        while (processor->reportDataCount() < count) {
            int64_t before = processor->reportDataCount();
            bool done = false;
            processor->appendDataWithFinishedBlock([&](const QXOutcome&) { done = true; });
            wait([&] { return done; });
            if (processor->reportDataCount() == before)
                throw std::runtime_error("paging stopped");
        }
        render->reportTableView()->reloadData();
    }

    std::optional<BenchSession> bench;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> screen;
    std::shared_ptr<QXReportDataRender> render;
    std::shared_ptr<QXReportDataProcessor> processor;
};

// The frames of one walk: each frame's main-thread processor time and wall time, in milliseconds.
struct Walk {
    std::vector<double> cpu;
    std::vector<double> wall;
    // The frames over 8 ms (half a screen refresh), for QX_BENCH_FRAMES: the frame's number, its
    // processor milliseconds and its start on the monotonic clock in seconds (to find it in a
    // profile recorded with perf record -k CLOCK_MONOTONIC).
    struct Slow {
        size_t index;
        double ms;
        double start;
    };
    std::vector<Slow> slow;
};

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    auto at = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// A flick from the first loaded row to the last and back, one frame per step: the list scrolls,
// the main run loop does the work that came due (pictures delivered to the rows, say), the window
// lays out and the whole window is drawn. Every frame of the walk counts; none is left out or
// taken at its best of several tries.
Walk walkOver(Scene& scene, TableView& table, BitmapContext& bitmap, double step)
{
    Walk walk;
    double maxOffset = std::max(0.0, table.contentSize().height - table.bounds().height());
    auto frame = [&](double offset) {
        auto start = std::chrono::steady_clock::now();
        double cpuStart = threadMilliseconds();
        table.setContentOffset(Point(0, offset));
        RunLoop::main().runUntilIdle();
        scene.window->layoutNow();
        Renderer::renderContents(*scene.window, bitmap.context());
        benchmark::ClobberMemory();
        double cpu = threadMilliseconds() - cpuStart;
        walk.cpu.push_back(cpu);
        walk.wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (cpu > 8)
            walk.slow.push_back({ walk.cpu.size() - 1, cpu, std::chrono::duration<double>(start.time_since_epoch()).count() });
    };
    for (double offset = step; offset < maxOffset; offset += step)
        frame(offset);
    frame(maxOffset);
    for (double offset = maxOffset - step; offset > 0; offset -= step)
        frame(offset);
    frame(0);
    return walk;
}

void report(benchmark::State& state, const std::string& prefix, const Walk& walk)
{
    state.counters[prefix + "Frames"] = static_cast<double>(walk.cpu.size());
    state.counters[prefix + "MedianFrameMs"] = percentile(walk.cpu, 0.5);
    state.counters[prefix + "P99FrameMs"] = percentile(walk.cpu, 0.99);
    state.counters[prefix + "WorstFrameMs"] = percentile(walk.cpu, 1);
    state.counters[prefix + "FramesOver16Ms"] = static_cast<double>(std::count_if(walk.cpu.begin(), walk.cpu.end(), [](double ms) { return ms > 16; }));
    state.counters[prefix + "MedianWallFrameMs"] = percentile(walk.wall, 0.5);
    state.counters[prefix + "P99WallFrameMs"] = percentile(walk.wall, 0.99);
    state.counters[prefix + "WorstWallFrameMs"] = percentile(walk.wall, 1);
    if (std::getenv("QX_BENCH_FRAMES")) {
        for (auto& frame : walk.slow)
            std::fprintf(stderr, "%s frame %zu of %zu: %.2f ms (started at %.6f s)\n", prefix.c_str(), frame.index, walk.cpu.size(), frame.ms, frame.start);
    }
}

// The list walks twice over the same rows. The first, "cold", walk is the first time the process
// draws these rows: it loads the fonts' glyphs, makes the list's cells and fills the caches; its
// figures are reported as they are, with a "cold" prefix. The second walk is the steady scrolling a
// user sees once the screen has been used; its figures are the ones without a prefix. A frame's
// cost is the main thread's processor time: the machine is shared, and a frame the system preempted
// says nothing about the grid; the wall-clock figures are reported beside it. No page is loaded
// during the walks: the footer pages on when a drag ends past the end, and the walks do not drag.
void BM_GridScrollFrame(benchmark::State& state)
{
    Scene scene;
    scene.loadRows(loadedRows / 4);
    double quarter = allocatedBytes();
    scene.loadRows(loadedRows);
    double whole = allocatedBytes();
    auto table = scene.render->reportTableView();
    scene.window->layoutNow();
    BitmapContext bitmap(scene.window->bounds().size, Screen::mainScreen().scale(), true);
    // The screen is drawn once before the flick, as it is when it appears; that first drawing
    // (the window's pixels touched for the first time, the fonts found, the cards' shadow made) is
    // reported on its own as "firstDrawMs", and the walks' frames are the scrolling's.
    double firstDrawStart = threadMilliseconds();
    Renderer::renderContents(*scene.window, bitmap.context());
    double firstDraw = threadMilliseconds() - firstDrawStart;
    // A brisk flick moves about 100 points a frame at 60 frames a second.
    constexpr double step = 100;
    for (auto _ : state) {
        Walk cold = walkOver(scene, *table, bitmap, step);
        Walk warm = walkOver(scene, *table, bitmap, step);
        double seconds = 0;
        for (double ms : warm.wall)
            seconds += ms / 1000;
        state.SetIterationTime(seconds);
        report(state, "cold", cold);
        report(state, "", warm);
    }
    // What showing the rows once adds to what they hold (the links a shown row works out, and the
    // list's caches, which do not grow with the rows), per thousand rows walked over.
    double walked = allocatedBytes();
    state.counters["shownBytesPer1000Rows"] = (walked - whole) / static_cast<double>(loadedRows) * 1000;
    state.counters["firstDrawMs"] = firstDraw;
    state.counters["rows"] = static_cast<double>(scene.processor->reportDataArray().size());
    state.counters["total"] = static_cast<double>(scene.processor->totalReportDataCount());
    state.counters["contentHeight"] = table->contentSize().height;
    state.counters["bytesPer1000Rows"] = (whole - quarter) / (static_cast<double>(loadedRows) * 0.75) * 1000;
    state.counters["bytesAt1000Rows"] = whole;
}
BENCHMARK(BM_GridScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

