// Track playback on the Baidu map with a history of 101 points: the points are drawn, the 100
// driving routes between them are searched and drawn (an arrow per step and one line per route),
// the map is fitted, and the window lays out and draws its first frame. The time of one iteration is
// that whole road on the main thread, from the rows held by the history processor to the drawn
// frame; the route searches' own latency is virtual and takes no time. The goal is 100 ms.
// "drawMs" is the share of laying out and drawing the frame; QX_BENCH_SNAPSHOT=FILE.png writes the
// last frame.

#include "attendance/QXBDLocusPlaybackViewController.h"
#include "attendance/QXLocusPaoPaoView.h"
#include "attendance/QXMkRouteAnnotation.h"
#include "attendance/TrackConfigRecord.h"
#include "bench/BenchSession.h"
#include "devserver/DevServer.h"
#include "foundation/QXProgressHUD.h"
#include "net/QXDataService.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXSessionState.h"
#include "platform/base/FileSystem.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/maps/BMKMapView.h"
#include "platform/maps/Geocoder.h"
#include "platform/net/HTTPClient.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportLineModel.h"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>

using namespace qx;

namespace {

constexpr const char* configRowId = "d4b86c02-2ec5-56ec-8bd7-bba5cbe90ab3";
constexpr int historyPoints = 101;

// A day of one person's positions across the city, a few hundred metres apart: the history report's
// answer the development server gives in place of its own small data set.
std::string historyAnswer()
{
    nlohmann::json rows = nlohmann::json::array();
    for (int i = 0; i < historyPoints; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "2026/03/10 %02d:%02d:00", 8 + i / 12, i % 12 * 5);
        char latitude[16];
        char longitude[16];
        std::snprintf(latitude, sizeof latitude, "%.6f", 31.20 + 0.004 * (i % 10) + 0.0007 * i);
        std::snprintf(longitude, sizeof longitude, "%.6f", 121.40 + 0.0021 * i);
        rows.push_back({ { "Person", "张伟" }, { "LocatedAt", time }, { "Place", "第" + std::to_string(i + 1) + "站" }, { "Customer", "华东建工集团" },
            { "Photo", "" }, { "Latitude", latitude }, { "Longitude", longitude } });
    }
    nlohmann::json dto = { { "success", true }, { "message", "" }, { "data", rows }, { "total", historyPoints } };
    return nlohmann::json { { "dto", dto } }.dump();
}

struct Scene {
    Scene()
    {
        Clock::setCurrent(std::make_shared<VirtualClock>());
        RunLoop::main().reset();
        RunLoop::main().adoptCurrentThread();
        Screen::mainScreen().setSize(Size(320, 568));
        bench.emplace("qx-track-bench");
        bench->server().setGISProvider("baidu");
        bench->logOn();
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        host = std::make_shared<ViewController>();
        window->setRootViewController(host);
        QXProgressHUD::setCurrentViewControllerSource([this]() -> std::shared_ptr<ViewController> {
            auto presented = host->presentedViewController();
            return presented ? presented : host;
        });
        QXDataService::getClientConfigWithFunctionName(TrackConfigRecord::functionName);
        settle();

        screen = std::make_shared<QXBDLocusPlaybackViewController>();
        screen->setTitle("轨迹回放");
        screen->setConfigInstanceId(Value(configRowId));
        host->presentViewController(screen, false);
        settle();
        auto& summary = screen->currentPointsData()->reportDataArray();
        if (summary.empty())
            throw std::runtime_error("the summary did not load");

        // The history of the first summary point, answered with the long day.
        bench->server().setCannedAnswer(devserver::CannedAnswer { "doReportQuery", 1, 200, "application/json; charset=utf-8", historyAnswer(), {} });
        auto callout = QXLocusPaoPaoView::create();
        callout->refreshUIWithModel(summary.front(), QXMkRouteAnnotation::summaryPointType);
        screen->paopaoViewShowLocus(*callout);
        settle();
        if (screen->historyPointsData()->reportDataArray().size() != static_cast<size_t>(historyPoints))
            throw std::runtime_error("the history did not load");
    }

    ~Scene()
    {
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        window->setRootViewController(nullptr);
        screen.reset();
        window.reset();
        RunLoop::main().reset();
        bench.reset();
        Clock::reset();
    }

    // Lets answers, route searches and animations run their course.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            if (!RunLoop::main().runUntil([] { return HTTPClient::shared().operationCount() == 0; }, 120))
                throw std::runtime_error("the development server did not answer");
            RunLoop::main().runUntilIdle();
            RunLoop::main().advance(2);
        }
    }

    std::optional<BenchSession> bench;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> host;
    std::shared_ptr<QXBDLocusPlaybackViewController> screen;
};

void BM_HistoryPlaybackFirstFrame(benchmark::State& state)
{
    Scene scene;
    BitmapContext bitmap(scene.window->bounds().size, Screen::mainScreen().scale(), true);
    double latency = Geocoder::shared().latency();
    double drawn = 0;
    size_t arrows = 0;
    size_t lines = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        scene.screen->addAnnotationsForCurrentLocation(false);
        scene.screen->drawLocusLine();
        // Every route answer comes due at once; the clock moves no further than that.
        RunLoop::main().advance(latency);
        RunLoop::main().runUntilIdle();
        auto laidOut = std::chrono::steady_clock::now();
        scene.window->layoutNow();
        Renderer::renderContents(*scene.window, bitmap.context());
        benchmark::ClobberMemory();
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        drawn += std::chrono::duration<double, std::milli>(end - laidOut).count();
        if (scene.screen->routeSegmentCount() != historyPoints - 1)
            state.SkipWithError("not every route answered");
        arrows = scene.screen->allRouteAnnotations().size() - static_cast<size_t>(historyPoints);
        lines = scene.screen->mapView()->overlays().size();
    }
    // QX_BENCH_SNAPSHOT=FILE.png keeps the last frame, to see what was drawn.
    if (const char* path = std::getenv("QX_BENCH_SNAPSHOT"); path && *path)
        Renderer::writeSnapshot(*scene.window, path);
    state.counters["drawMs"] = drawn / static_cast<double>(state.iterations());
    state.counters["arrows"] = static_cast<double>(arrows);
    state.counters["lines"] = static_cast<double>(lines);
}

} // namespace

BENCHMARK(BM_HistoryPlaybackFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(false);
