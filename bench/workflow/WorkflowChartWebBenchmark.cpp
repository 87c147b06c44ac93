// The flow chart page in WebKitGTK (run under xvfb-run): the time from the drawing call to a laid-out
// document for a template of 200 nodes, measured around the whole script call as the chart view makes
// it (the template text as a string literal), so the round trip to the web process is counted too;
// the counter page_ms is the page's own part of the last run. The page forces its layout inside the
// call by reading the document's height.
#include "platform/base/Value.h"
#include "platform/web/WebKitWebEngine.h"
#include "platform/web/WebPageBundle.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"
#include "workflow/QXWFChartView.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>

using qx::Value;

namespace {

class Finished : public qx::WebViewDelegate {
public:
    void webViewDidFinishLoad(qx::WebView&) override { ++finished; }
    int finished { 0 };
};

std::string numbered(const char* prefix, long number)
{
    std::string text(prefix);
    text += std::to_string(number);
    return text;
}

// A template answer of the given size: a start, approval nodes in parallel branches of four that
// join again, and an end, with the node states of an instance half way through.
std::string templateText(int nodeCount)
{
    Value nodes = Value::array();
    Value edges = Value::array();
    nodes.append(Value::dictionary({ { "id", "n0" }, { "name", "开始" }, { "type", "start" }, { "state", "passed" } }));
    int previousJoin = 0;
    int index = 1;
    while (index < nodeCount - 1) {
        int branchStart = index;
        int branches = std::min(4, nodeCount - 1 - index);
        for (int b = 0; b < branches; ++b, ++index) {
            nodes.append(Value::dictionary({ { "id", numbered("n", index) }, { "name", numbered("审批节点", index) }, { "type", "approval" },
                { "state", index < nodeCount / 2 ? "passed" : "waiting" } }));
            edges.append(Value::dictionary({ { "from", numbered("n", previousJoin) }, { "to", numbered("n", index) } }));
        }
        if (index >= nodeCount - 1)
            break;
        nodes.append(Value::dictionary({ { "id", numbered("n", index) }, { "name", numbered("会签", index) }, { "type", "approval" } }));
        for (int b = 0; b < branches; ++b)
            edges.append(Value::dictionary({ { "from", numbered("n", branchStart + b) }, { "to", numbered("n", index) } }));
        previousJoin = index++;
    }
    nodes.append(Value::dictionary({ { "id", numbered("n", index) }, { "name", "结束" }, { "type", "end" } }));
    edges.append(Value::dictionary({ { "from", numbered("n", previousJoin) }, { "to", numbered("n", index) } }));
    Value data = Value::dictionary({ { "chart", Value::dictionary({ { "nodes", nodes }, { "edges", edges } }) } });
    return Value::dictionary({ { "dto", Value::dictionary({ { "success", true }, { "data", data } }) } }).toJSON();
}

void BM_FlowChartLaysOutAndDrawsTwoHundredNodes(benchmark::State& state)
{
    if (!qx::WebKitWebEngine::initializeToolkit()) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    auto delegate = std::make_shared<Finished>();
    auto view = qx::View::make<qx::WebView>(qx::WebKitWebEngine::create());
    view->setFrame(qx::Rect(0, 0, 375, 603));
    view->setDelegate(delegate);
    std::ifstream in(qx::WebPageBundle::pagePath(QXWFChartView::pageName), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    view->loadData(bytes, "text/html", "UTF-8", qx::WebPageBundle::pageURL(QXWFChartView::pageName));
    qx::WebKitWebEngine::runMainContextUntil([&] { return delegate->finished > 0; }, 30);
    if (!delegate->finished) {
        state.SkipWithError("the chart page did not load");
        return;
    }
    int nodeCount = static_cast<int>(state.range(0));
    std::string draw = QXWFChartView::drawScript(templateText(nodeCount), numbered("n", nodeCount / 2));
    // The page also times its own part (layout, drawing and the document's layout) and keeps it.
    std::string script = "(function () { var start = performance.now(); var answer = " + draw
        + "; document.body.offsetHeight; window.chartMilliseconds = performance.now() - start; return answer; })()";
    double pageMilliseconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::string answer = view->stringByEvaluatingJavaScriptFromString(script);
        auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (answer != "success") {
            state.SkipWithError("the chart page did not draw");
            return;
        }
        state.SetIterationTime(elapsed);
        pageMilliseconds = Value::fromJSON(view->stringByEvaluatingJavaScriptFromString("JSON.stringify(window.chartMilliseconds)")).doubleValue();
    }
    state.counters["nodes"] = nodeCount;
    state.counters["page_ms"] = pageMilliseconds;
}
BENCHMARK(BM_FlowChartLaysOutAndDrawsTwoHundredNodes)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
