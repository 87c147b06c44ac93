// The report grid and chart pages in WebKitGTK (run under xvfb-run): the time the grid page takes
// to lay out 2,000 rows of 20 columns and the chart page to draw 5,000 points, measured by the pages
// themselves around their own work (performance.now), so the script call's own round trip is not
// counted. A pie goes through the report model first, as the processor hands it to the page: the
// 5,000 points become its 9 largest slices and one of the rest, so the page draws 10 slices; the
// grouping is timed in every run (group_ms) and counted with the page's time. The grid page has one
// web view, reused by every run that draws it, as a screen keeps its view; each chart benchmark
// loads a fresh page of its own and hands it the data either at the load's end (as the report menu
// opens the charts of a loaded report) or 1 s after it (as a tap from a second after the report
// loaded, the page having prepared since): the second argument, in milliseconds. The counters give
// the page's own figure (page_ms, the median
// of the runs; first_ms, the first run, which for a chart makes the chart anew as an opened screen
// does), the processor time the web process spent on each run (web_cpu_ms, the median, all its
// threads: on a loaded machine the page's clock also counts the time the process waits for a
// processor), the peak resident memory of the web process that serves the page (web_peak_MB) and
// the resident memory of all the engine's processes after the run (engine_rss_MB). A fresh page's
// figures: the time from loading its bytes to the load's end (load_ms), and the time the first run's
// script call took as the app sees it (first_call_ms), which also counts passing the script and any
// wait for work the page was doing. A chart must hold every point it was handed and paint at least
// a fortieth of its canvas (painted_pixels of canvas_pixels). QX_BENCH_CANVAS=DIR keeps each kind's
// first chart as DIR/chart-KIND.png, to compare the canvases of two builds of the page.
// QX_BENCH_MARKS=1 prints, after each kind's first drawing, the performance marks of the page (those
// a development copy of it sets with performance.mark), the end of the page's load and the time the
// app's call took, each in milliseconds on the page's clock, to find where a first drawing goes.
#include "bench/BenchMedian.h"
#include "foundation/QXJavaScriptString.h"
#include "platform/base/Base64.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Value.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebKitWebEngine.h"
#include "platform/web/WebPageBundle.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"
#include "report/ReportPageText.h"
#include "report/model/ReportPieSlices.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unistd.h>
#include <vector>

using qx::Value;

namespace {

class Finished : public qx::WebViewDelegate {
public:
    void webViewDidFinishLoad(qx::WebView&) override { ++finished; }
    int finished { 0 };
};

Value pageText(const Value& data)
{
    return Value(QXJavaScriptString::escape(Value::dictionary({ { "dto", Value::dictionary({ { "success", true }, { "data", data } }) } }).toJSON()));
}

// A number of kilobytes of a line of /proc/PID/status ("VmRSS:", "VmHWM:"), 0 when there is none.
double statusKilobytes(const std::string& pid, const char* field)
{
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size()));
    }
    return 0;
}

// The processes whose parent is this one (the engine's web and network processes), with their
// names.
std::map<std::string, std::string> children()
{
    std::map<std::string, std::string> found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (dirent* entry = readdir(proc)) {
        std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat("/proc/" + name + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // "PID (NAME) STATE PPID ...": the name may hold blanks, so it is read up to the last ')'.
        size_t open = text.find('(');
        size_t close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(text.substr(close + 1));
        std::string state;
        long parent = 0;
        rest >> state >> parent;
        if (parent == getpid())
            found[name] = text.substr(open + 1, close - open - 1);
    }
    closedir(proc);
    return found;
}

// The processor time all threads of a process have run so far, in milliseconds (the scheduler's
// nanosecond count, where /proc/PID/stat counts in ticks of 10 ms).
double processorMilliseconds(const std::string& pid)
{
    double total = 0;
    DIR* tasks = opendir(("/proc/" + pid + "/task").c_str());
    if (!tasks)
        return 0;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat("/proc/" + pid + "/task/" + entry->d_name + "/schedstat");
        double nanoseconds = 0;
        if (schedstat >> nanoseconds)
            total += nanoseconds / 1e6;
    }
    closedir(tasks);
    return total;
}

// The figures of a benchmark's runs, reported as counters: the page's own time (median and first
// run) and the web process's processor time (median and first run).
struct Runs {
    std::vector<double> page;
    std::vector<double> processor;

    void report(benchmark::State& state) const
    {
        state.counters["page_ms"] = benchMedian(page);
        state.counters["first_ms"] = page.empty() ? 0 : page.front();
        state.counters["web_cpu_ms"] = benchMedian(processor);
        state.counters["first_cpu_ms"] = processor.empty() ? 0 : processor.front();
    }
};

std::set<std::string> webProcesses()
{
    std::set<std::string> found;
    for (auto& [pid, name] : children()) {
        if (name.rfind("WebKitWebProces", 0) == 0)
            found.insert(pid);
    }
    return found;
}

// The resident kilobytes of all the engine's processes now.
double engineResidentKilobytes()
{
    double total = 0;
    for (auto& child : children())
        total += statusKilobytes(child.first, "VmRSS:");
    return total;
}

// A name and a number; built by appending, which g++ 12's -O3 string warnings accept.
std::string numbered(const char* prefix, long number, const char* suffix = "")
{
    std::string text(prefix);
    text += std::to_string(number);
    text += suffix;
    return text;
}

struct Page {
    std::shared_ptr<qx::WebView> view;
    std::shared_ptr<Finished> delegate;
    // The web process that serves the view, once it is known.
    std::string webProcess;
    double loadMilliseconds { 0 };
};

// A fresh view of the named page, loaded, after which the main context runs for the given time
// before the page is first called; none without a display.
std::unique_ptr<Page> loadPage(const char* name, double waitAfterLoadMilliseconds)
{
    if (!qx::WebKitWebEngine::initializeToolkit())
        return nullptr;
    auto page = std::make_unique<Page>();
    Page& made = *page;
    auto before = webProcesses();
    made.delegate = std::make_shared<Finished>();
    made.view = qx::View::make<qx::WebView>(qx::WebKitWebEngine::create());
    made.view->setFrame(qx::Rect(0, 0, 568, 320));
    made.view->setDelegate(made.delegate);
    std::ifstream in(qx::WebPageBundle::pagePath(name), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto started = std::chrono::steady_clock::now();
    made.view->loadData(bytes, "text/html", "UTF-8", qx::WebPageBundle::pageURL(name));
    auto delegate = made.delegate;
    qx::WebKitWebEngine::runMainContextUntil([&] { return delegate->finished > 0; }, 30);
    made.loadMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (waitAfterLoadMilliseconds > 0)
        qx::WebKitWebEngine::runMainContextUntil([] { return false; }, waitAfterLoadMilliseconds / 1000);
    for (auto& pid : webProcesses()) {
        if (!before.count(pid))
            made.webProcess = pid;
    }
    return page;
}

// The grid page's view, loaded on first use and then reused.
Page* gridPage()
{
    static std::unique_ptr<Page> grid = loadPage("mobileReportGrid", 0);
    return grid.get();
}

void reportMemory(benchmark::State& state, const Page& page)
{
    state.counters["load_ms"] = page.loadMilliseconds;
    state.counters["web_peak_MB"] = page.webProcess.empty() ? 0 : statusKilobytes(page.webProcess, "VmHWM:") / 1024;
    state.counters["engine_rss_MB"] = engineResidentKilobytes() / 1024;
}

// Writes the chart page's canvas as a PNG file.
void keepCanvas(Page& page, const std::string& path)
{
    std::string address = page.view->stringByEvaluatingJavaScriptFromString("document.getElementById('chart').toDataURL('image/png')");
    size_t comma = address.find(',');
    auto bytes = comma == std::string::npos ? std::nullopt : qx::Base64::decode(std::string_view(address).substr(comma + 1));
    if (!bytes || !qx::FileSystem::writeAtomically(path, *bytes))
        fprintf(stderr, "could not keep the canvas in %s\n", path.c_str());
}

// The pixels of the chart page's canvas that are not transparent (counter "painted_pixels"), and all
// its pixels. A chart of 5,000 points, or of 10 slices, covers far more than a few pixels (a tenth of
// the canvas for lines and bars, a twentieth for the pie): a canvas with less than a fortieth
// painted drew its axes or a frame at most.
struct Painted {
    int64_t pixels { 0 };
    int64_t canvas { 0 };
};
constexpr int64_t minimumPaintedShare = 40;

Painted paintedPixels(Page& page)
{
    Value counted = Value::fromJSON(page.view->stringByEvaluatingJavaScriptFromString(
        "(function () { var canvas = document.getElementById('chart');"
        " var data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;"
        " var painted = 0; for (var i = 3; i < data.length; i += 4) if (data[i]) ++painted;"
        " return JSON.stringify({ painted: painted, canvas: canvas.width * canvas.height }); })()"));
    return { counted.get("painted").integerValue(), counted.get("canvas").integerValue() };
}

// Prints the page's performance marks in the order they were set, with the load's end and the
// time the call took as the app saw it.
void printMarks(Page& page, const char* kind, double callMilliseconds)
{
    std::string marks = page.view->stringByEvaluatingJavaScriptFromString(
        "(function () { var load = performance.getEntriesByType('navigation')[0];"
        " var text = 'loaded ' + (load ? load.loadEventEnd.toFixed(1) : '?');"
        " performance.getEntriesByType('mark').forEach(function (mark) { text += ' | ' + mark.name + ' ' + mark.startTime.toFixed(1); });"
        " return text; })()");
    fprintf(stderr, "marks %s: call %.1f ms; %s\n", kind, callMilliseconds, marks.c_str());
}

void BM_GridLaysOutTwoThousandRowsOfTwentyColumns(benchmark::State& state)
{
    Page* grid = gridPage();
    if (!grid) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    Value columns = Value::array();
    for (int c = 0; c < 20; ++c)
        columns.append(Value::dictionary({ { "Header", numbered("列", c) }, { "FieldMap", numbered("F", c) }, { "DataType", c % 4 == 0 ? 1 : 0 } }));
    Value rows = Value::array();
    for (int r = 0; r < 2000; ++r) {
        Value row = Value::dictionary();
        for (int c = 0; c < 20; ++c)
            row.set(numbered("F", c), c % 4 == 0 ? Value(std::to_string(r * 13.5 + c)) : Value(numbered("第", r, "行") + std::to_string(c)));
        rows.append(row);
    }
    std::string script = ReportPageText::loadGrid(pageText(Value::dictionary({ { "columns", columns } })), pageText(rows));
    Runs runs;
    for (auto _ : state) {
        double processorBefore = processorMilliseconds(grid->webProcess);
        if (grid->view->stringByEvaluatingJavaScriptFromString(script) != "success") {
            state.SkipWithError("the grid page did not draw");
            return;
        }
        double milliseconds = Value::fromJSON(grid->view->stringByEvaluatingJavaScriptFromString("gridState()")).get("milliseconds").doubleValue();
        runs.processor.push_back(processorMilliseconds(grid->webProcess) - processorBefore);
        runs.page.push_back(milliseconds);
        state.SetIterationTime(milliseconds / 1000);
    }
    runs.report(state);
    reportMemory(state, *grid);
}
BENCHMARK(BM_GridLaysOutTwoThousandRowsOfTwentyColumns)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The first argument is the kind: 0 line, 1 bar, 2 pie as the report model hands it (5,000 points
// grouped into 10 slices), 3 pie of all 5,000 slices as the server sent them (what the page would
// draw without the model's grouping). The second is when the fresh page is handed its data: at the
// load's end (0) or 1,000 ms after it.
void BM_ChartDrawsFiveThousandPoints(benchmark::State& state)
{
    const char* kind = state.range(0) == 0 ? "line" : state.range(0) == 1 ? "bar" : "pie";
    bool grouped = state.range(0) == 2;
    constexpr int pointCount = 5000;
    Value points = Value::array();
    for (int i = 0; i < pointCount; ++i)
        points.append(Value::dictionary({ { "name", numbered("p", i) }, { "value", (i * 37) % 1000 } }));
    Value graphs = Value::array({ Value::dictionary({ { "graphId", "g" }, { "name", "g" }, { "type", kind }, { "data", points } }) });
    // The report's graphs as the model hands them to the page: the pie grouped by the model, each
    // run's grouping timed. The first script is made before the fresh page loads: a screen holds its
    // report's texts when its page has loaded and calls the page at once.
    std::vector<double> grouping;
    auto handedGraphs = [&] {
        if (!grouped)
            return graphs;
        auto started = std::chrono::steady_clock::now();
        auto pies = ReportPieSlices::groupedGraphs(graphs, Value());
        grouping.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        return pies ? *pies : graphs;
    };
    Value handed = handedGraphs();
    std::string script = ReportPageText::drawReportChart(pageText(handed), pageText(Value::dictionary()));
    std::unique_ptr<Page> chart = loadPage("mobileReportChart", static_cast<double>(state.range(1)));
    if (!chart) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    Runs runs;
    double firstCallMilliseconds = 0;
    int64_t drawn = 0;
    int64_t expectedPoints = static_cast<int64_t>(handed.at(0).get("data").count());
    for (auto _ : state) {
        if (grouped && !runs.page.empty()) {
            handed = handedGraphs();
            script = ReportPageText::drawReportChart(pageText(handed), pageText(Value::dictionary()));
        }
        double processorBefore = processorMilliseconds(chart->webProcess);
        auto called = std::chrono::steady_clock::now();
        std::string answer = chart->view->stringByEvaluatingJavaScriptFromString(script);
        if (runs.page.empty())
            firstCallMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - called).count();
        if (answer != "success") {
            state.SkipWithError(("the chart page did not draw: " + answer).c_str());
            return;
        }
        Value shown = Value::fromJSON(chart->view->stringByEvaluatingJavaScriptFromString("chartState()"));
        runs.processor.push_back(processorMilliseconds(chart->webProcess) - processorBefore);
        double pageMilliseconds = shown.get("milliseconds").doubleValue();
        runs.page.push_back(pageMilliseconds);
        drawn = shown.get("points").integerValue();
        // The chart must hold every point it was handed and its canvas must show them.
        if (shown.get("kind").stringValue() != (state.range(0) == 3 ? "pie" : kind) || drawn != expectedPoints) {
            state.SkipWithError(("the chart page drew " + std::to_string(drawn) + " of " + std::to_string(expectedPoints) + " points as a " + shown.get("kind").stringValue()).c_str());
            return;
        }
        if (runs.page.size() == 1 && std::getenv("QX_BENCH_MARKS"))
            printMarks(*chart, kind, firstCallMilliseconds);
        if (runs.page.size() == 1) {
            Painted painted = paintedPixels(*chart);
            if (painted.pixels * minimumPaintedShare < painted.canvas) {
                state.SkipWithError(("the chart painted " + std::to_string(painted.pixels) + " of its canvas's " + std::to_string(painted.canvas) + " pixels").c_str());
                return;
            }
            state.counters["painted_pixels"] = static_cast<double>(painted.pixels);
            state.counters["canvas_pixels"] = static_cast<double>(painted.canvas);
        }
        if (const char* folder = std::getenv("QX_BENCH_CANVAS"); folder && runs.page.size() == 1)
            keepCanvas(*chart, std::string(folder) + "/chart-" + (state.range(0) == 3 ? "pie-all" : kind) + "-" + std::to_string(state.range(1)) + ".png");
        state.SetIterationTime((pageMilliseconds + (grouped ? grouping.back() : 0)) / 1000);
    }
    std::string label = state.range(0) == 3 ? "pie of all 5,000 slices" : grouped ? "pie: 5,000 points grouped into 10 slices" : kind;
    state.SetLabel(label + (state.range(1) ? ", data 1 s after the load" : ", data at the load's end"));
    runs.report(state);
    if (grouped) {
        state.counters["group_ms"] = benchMedian(grouping);
        state.counters["first_group_ms"] = grouping.front();
    }
    state.counters["first_call_ms"] = firstCallMilliseconds;
    state.counters["points_handed"] = pointCount;
    state.counters["points_drawn"] = static_cast<double>(drawn);
    reportMemory(state, *chart);
}
BENCHMARK(BM_ChartDrawsFiveThousandPoints)
    ->ArgsProduct({ { 0, 1, 2, 3 }, { 0, 1000 } })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
