// The portrait report grid over the development server's sales report of 5,000 rows, paged to 1,000
// loaded rows: the time of one frame (a scroll step of the list and the drawing of the window) and
// the memory the loaded rows take. The figures to watch are the median and the worst frame, and
// "bytesPer1000Rows", the growth of the memory held per thousand rows between 250 and 1,000.

#include "devserver/DevServer.h"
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
#include <filesystem>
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
        root = std::filesystem::temp_directory_path() / ("qx-grid-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "Documents");
        FileSystem::setDocumentsDirectory((root / "Documents").string());
        HTTPClient::shared().setCookieJarPath((root / "Documents" / "Cookies").string());
        std::string error;
        if (!server.start(0, &error))
            throw std::runtime_error(error);
        session = std::make_shared<QXSessionState>();
        QXSessionState::install(session);
        session->setBaseUrl(server.baseUrl());
        logOn();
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
        render->loadReportDataWithReportTplId(Value(salesReport), Value(), [&] { done = true; });
        wait([&] { return done; });
    }

    ~Scene()
    {
        window.reset();
        render.reset();
        RunLoop::main().reset();
        QXSessionState::install(nullptr);
        server.stop();
        Clock::reset();
        std::filesystem::remove_all(root);
    }

    void wait(const std::function<bool()>& done)
    {
        if (!RunLoop::main().runUntil(done, 120))
            throw std::runtime_error("the development server did not answer");
        RunLoop::main().runUntilIdle();
    }

    void logOn()
    {
        bool done = false;
        Value params = Value::dictionary({ { "action", "logOn" }, { "tenantName", devserver::DevServer::demoTenant },
            { "userName", devserver::DevServer::demoUser }, { "password", devserver::DevServer::demoPassword } });
        QXInternetConnecter::requestWithBaseUrl(
            QXInternetConnecter::logonEndpoint(server.baseUrl()), params,
            [&](const std::shared_ptr<QXNetDataModel>&, const std::string&) {
                session->setLogonCredentials(devserver::DevServer::demoTenant, devserver::DevServer::demoUser, Value(devserver::DevServer::demoPassword));
                session->setUserActive(true);
                done = true;
            },
            {}, {});
        wait([&] { return done; });
    }

    // Pages on, as the list's footer does, until that many rows are loaded.
    void loadRows(int64_t count)
    {
        while (processor->reportDataCount() < count) {
            int64_t before = processor->reportDataCount();
            bool done = false;
            processor->appendDataWithFinishedBlock([&] { done = true; });
            wait([&] { return done; });
            if (processor->reportDataCount() == before)
                throw std::runtime_error("paging stopped");
        }
        render->reportTableView()->reloadData();
    }

    std::filesystem::path root;
    devserver::DevServer server;
    std::shared_ptr<QXSessionState> session;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> screen;
    std::shared_ptr<QXReportDataRender> render;
    std::shared_ptr<QXReportDataProcessor> processor;
};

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
    double maxOffset = std::max(0.0, table->contentSize().height - table->bounds().height());
    double offset = 0;
    // A finger's steady scroll moves about 40 points a frame; the walk goes to the end and back.
    double step = 40;
    // A frame's cost is the main thread's processor time: the machine is shared, and a frame the
    // system preempted says nothing about the grid. The wall-clock worst is kept beside it.
    std::vector<double> frames;
    double worstWall = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double cpuStart = threadMilliseconds();
        offset += step;
        if (offset > maxOffset || offset < 0) {
            step = -step;
            offset += 2 * step;
        }
        table->setContentOffset(Point(0, offset));
        scene.window->layoutNow();
        Renderer::renderContents(*scene.window, bitmap.context());
        benchmark::ClobberMemory();
        frames.push_back(threadMilliseconds() - cpuStart);
        worstWall = std::max(worstWall, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (std::getenv("QX_BENCH_FRAMES")) {
        for (size_t i = 0; i < frames.size(); ++i) {
            if (frames[i] > 8)
                std::fprintf(stderr, "frame %zu: %.2f ms\n", i, frames[i]);
        }
    }
    std::sort(frames.begin(), frames.end());
    state.counters["rows"] = static_cast<double>(scene.processor->reportDataArray().size());
    state.counters["total"] = static_cast<double>(scene.processor->totalReportDataCount());
    state.counters["contentHeight"] = table->contentSize().height;
    if (!frames.empty()) {
        state.counters["medianFrameMs"] = frames[frames.size() / 2];
        state.counters["p99FrameMs"] = frames[frames.size() * 99 / 100];
        state.counters["worstFrameMs"] = frames.back();
    }
    state.counters["worstWallFrameMs"] = worstWall;
    state.counters["bytesPer1000Rows"] = (whole - quarter) / (static_cast<double>(loadedRows) * 0.75) * 1000;
}
BENCHMARK(BM_GridScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(2000);

} // namespace

