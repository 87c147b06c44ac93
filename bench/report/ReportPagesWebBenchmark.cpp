// The report grid and chart pages in WebKitGTK (run under xvfb-run): the time the grid page takes
// to lay out 2,000 rows of 20 columns and the chart page to draw 5,000 points, measured by the pages
// themselves around their own work (performance.now), so the script call's own round trip is not
// counted. The counters give the page's own figure and the resident memory of the engine's web
// processes after the run.
#include "foundation/QXJavaScriptString.h"
#include "platform/base/Value.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebKitWebEngine.h"
#include "platform/web/WebPageBundle.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"
#include "report/ReportPageText.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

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

// The resident kilobytes of every process whose parent is this one (the engine's web and network
// processes).
double childrenResidentKilobytes()
{
    double total = 0;
    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    std::string parent = std::to_string(getpid());
    while (dirent* entry = readdir(proc)) {
        std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream status("/proc/" + name + "/status");
        std::string line;
        bool child = false;
        double resident = 0;
        while (std::getline(status, line)) {
            if (line.rfind("PPid:", 0) == 0)
                child = line.substr(5).find(parent) != std::string::npos && std::stoi(line.substr(5)) == getpid();
            if (line.rfind("VmRSS:", 0) == 0)
                resident = std::stod(line.substr(6));
        }
        if (child)
            total += resident;
    }
    closedir(proc);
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

// A web view with the named page loaded, or none without a display.
std::shared_ptr<qx::WebView> pageView(const char* name, const std::shared_ptr<Finished>& delegate)
{
    if (!qx::WebKitWebEngine::initializeToolkit())
        return nullptr;
    auto view = qx::View::make<qx::WebView>(qx::WebKitWebEngine::create());
    view->setFrame(qx::Rect(0, 0, 568, 320));
    view->setDelegate(delegate);
    std::ifstream in(qx::WebPageBundle::pagePath(name), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    view->loadData(bytes, "text/html", "UTF-8", qx::WebPageBundle::pageURL(name));
    qx::WebKitWebEngine::runMainContextUntil([&] { return delegate->finished > 0; }, 30);
    return view;
}

void BM_GridLaysOutTwoThousandRowsOfTwentyColumns(benchmark::State& state)
{
    auto delegate = std::make_shared<Finished>();
    auto view = pageView("mobileReportGrid", delegate);
    if (!view) {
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
    double pageMilliseconds = 0;
    for (auto _ : state) {
        if (view->stringByEvaluatingJavaScriptFromString(script) != "success") {
            state.SkipWithError("the grid page did not draw");
            return;
        }
        double milliseconds = Value::fromJSON(view->stringByEvaluatingJavaScriptFromString("gridState()")).get("milliseconds").doubleValue();
        pageMilliseconds = milliseconds;
        state.SetIterationTime(milliseconds / 1000);
    }
    state.counters["page_ms"] = pageMilliseconds;
    state.counters["engine_rss_MB"] = childrenResidentKilobytes() / 1024;
}
BENCHMARK(BM_GridLaysOutTwoThousandRowsOfTwentyColumns)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ChartDrawsFiveThousandPoints(benchmark::State& state)
{
    auto delegate = std::make_shared<Finished>();
    auto view = pageView("mobileReportChart", delegate);
    if (!view) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    const char* kind = state.range(0) == 0 ? "line" : state.range(0) == 1 ? "bar" : "pie";
    Value points = Value::array();
    for (int i = 0; i < 5000; ++i)
        points.append(Value::dictionary({ { "name", numbered("p", i) }, { "value", (i * 37) % 1000 } }));
    Value graphs = Value::array({ Value::dictionary({ { "graphId", "g" }, { "name", "g" }, { "type", kind }, { "data", points } }) });
    std::string script = ReportPageText::drawReportChart(pageText(graphs), pageText(Value::dictionary()));
    double pageMilliseconds = 0;
    for (auto _ : state) {
        if (view->stringByEvaluatingJavaScriptFromString(script) != "success") {
            state.SkipWithError("the chart page did not draw");
            return;
        }
        double milliseconds = Value::fromJSON(view->stringByEvaluatingJavaScriptFromString("chartState()")).get("milliseconds").doubleValue();
        pageMilliseconds = milliseconds;
        state.SetIterationTime(milliseconds / 1000);
    }
    state.SetLabel(kind);
    state.counters["page_ms"] = pageMilliseconds;
    state.counters["engine_rss_MB"] = childrenResidentKilobytes() / 1024;
}
BENCHMARK(BM_ChartDrawsFiveThousandPoints)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
