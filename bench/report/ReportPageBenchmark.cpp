// One query page of 5,000 rows of a sales report: from the answer's bytes to formatted row models
// (the envelope read, the page text for the grid, and every cell's display text and look: numbers
// with grouping, dates, a condition style, a workflow status and data links), against nlohmann's own
// parse of the same bytes. The "ratio" counter is the report's time over the library's parse, both
// taken in the same iterations.

#include "foundation/QXJavaScriptString.h"
#include "net/QXNetDataModel.h"
#include "platform/base/Date.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/QXReportTplModel.h"

#include <benchmark/benchmark.h>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

using qx::Value;

namespace {

// Measures how fast a page of generated sales rows becomes formatted report rows, next to a plain
// nlohmann parse of the same bytes. The template and the page text are built before any timed
// loop; the full path then reads the envelope, escapes the text, packages the rows and reads the
// look of their fields, and the stage benchmarks repeat parts of that path alone. The separate
// parse leaves its time in a shared variable that the full path reads afterwards.
constexpr int rowCount = 5000;

// Each FieldMap must match a key of the rows that pageAnswer() writes. DataLink, DataFormat and
// ColumnStyle hold JSON as text, and DataLinkQueryMapping is JSON text inside such a text, hence
// its escaped quotes.
Value salesTemplate()
{
    // The rules stay a string inside the dumped object, so they are encoded twice and a reader has
    // to parse twice to reach a condition.
    auto style = [](const char* rules) { return nlohmann::json({ { "FontMode", "condition" }, { "ConditionStyle", rules } }).dump(); };
    return Value::dictionary({ { "name", "销售明细" },
        { "columns",
            Value::array({
                Value::dictionary({ { "Header", "订单号" }, { "FieldMap", "OrderNo" },
                    { "DataLink", R"({"EnableDataLink":true,"LinkToDefaultAction":true})" }, { "FormId", "form-order" } }),
                Value::dictionary({ { "Header", "客户" }, { "FieldMap", "Customer" },
                    { "DataLink", R"({"EnableDataLink":true,"LinkToReportTpl":"rpt-customer","LinkToReportTplName":"客户","DataLinkQueryMapping":"[{\"Id\":\"q1\",\"FieldMap\":\"客户\"}]"})" } }),
                Value::dictionary({ { "Header", "金额" }, { "FieldMap", "Amount" }, { "DataType", 1 }, { "TailDigits", 2 },
                    { "DataFormat", R"({"ThousandSpliter":true,"DataPrefix":"¥"})" },
                    { "ColumnStyle", style(R"([{"Condition":"v >= 5000","FontColor":"#FF3B30","FontStyle":"italic"}])") } }),
                Value::dictionary({ { "Header", "数量" }, { "FieldMap", "Quantity" }, { "DataType", 1 } }),
                Value::dictionary({ { "Header", "下单日期" }, { "FieldMap", "OrderDate" }, { "IsDate", true }, { "DataFormat", R"({"DateFormat":"Y-m-d"})" } }),
                Value::dictionary({ { "Header", "审批" }, { "FieldMap", "Flow" }, { "WFTplId", "wf-approve" } }),
                Value::dictionary({ { "Header", "备注" }, { "FieldMap", "Memo" } }),
            }) } });
}

// Built on the first call and kept, so all callers share the same bytes. Call it before the timed
// loop, or the first iteration also pays for making the rows.
const std::string& pageAnswer()
{
    static const std::string text = [] {
        nlohmann::json rows = nlohmann::json::array();
        for (int i = 0; i < rowCount; ++i) {
            std::string id = std::to_string(100000 + i);
            // The tplId equals the FormId of the template's order column, and the instance carries
            // the row's own id. The object is dumped below, so the row holds it as text.
            nlohmann::json objs = { { "formInstances", { { { "tplId", "form-order" }, { "instanceId", "ins-" + id }, { "roleAction", { { "R", true } } } } } } };
            // The values vary by row to reach different cases. Amount passes the style's 5000 from
            // row 1159 on (1234.567 + 1159 * 3.25 = 5001.317; row 1158 gives 4998.067). Row 3 has
            // the unpadded date "2026/01/4 10:00:00" and a Flow starting "x|2|1|", the comparison
            // being written as 1 or 0.
            rows.push_back({
                { "OrderNo", "SO-" + id },
                { "Customer", "华东区客户" + std::to_string(i % 97) },
                { "Amount", 1234.567 + i * 3.25 },
                { "Quantity", i % 50 },
                { "OrderDate", "2026/01/" + std::to_string(1 + i % 28) + " 10:00:00" },
                { "Flow", "x|" + std::to_string(1 + i % 2) + "|" + std::to_string(i % 3 == 0) + "|销售审批|2026-01-02 09:00:00" },
                { "Memo", "第" + std::to_string(i) + "笔订单，含运费" },
                { "dataObjs", objs.dump() },
            });
        }
        nlohmann::json root = { { "dto", { { "success", true }, { "data", rows }, { "total", rowCount }, { "extendData", { { { "Amount", 1.0 } } } } } } };
        return root.dump();
    }();
    return text;
}

// Seconds per parse from the latest nlohmannParse run; stays 0 when a filter leaves that benchmark
// out.
double s_nlohmannSecondsPerParse = 0;

// Processor time of the calling thread only: waiting, and work done on other threads, do not
// count.
double threadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void nlohmannParse(benchmark::State& state)
{
    const std::string& text = pageAnswer();
    double start = threadSeconds();
    for (auto _ : state) {
        // The document dies at the end of each iteration, so freeing it is part of the measured
        // time.
        nlohmann::json document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document);
    }
    s_nlohmannSecondsPerParse = (threadSeconds() - start) / static_cast<double>(state.iterations());
}

void reportPageToRows(benchmark::State& state)
{
    qx::Date::setDeviceLocale("zh_CN");
    const std::string& text = pageAnswer();
    auto processor = QXReportDataProcessor::create();
    processor->setReportTplModel(QXBaseModel::modelWithDicData<QXReportTplModel>(salesTemplate()));
    // The library's parse runs beside each page, outside the timed part, and is timed on its own:
    // on a shared machine the two then see the same load, so their ratio is steady.
    double librarySeconds = 0;
    double pageSeconds = 0;
    size_t styled = 0;
    for (auto _ : state) {
        // This stops only the library's timer. threadSeconds() runs on regardless, so the parse
        // and the page each take their own start.
        state.PauseTiming();
        double libraryStart = threadSeconds();
        {
            // The inner block frees the document before the clock is read, as the page's block
            // below does with its envelope, text and rows.
            nlohmann::json document = nlohmann::json::parse(text);
            benchmark::DoNotOptimize(document);
        }
        librarySeconds += threadSeconds() - libraryStart;
        state.ResumeTiming();
        double pageStart = threadSeconds();
        {
            auto envelope = QXBaseModel::modelWithDicData<QXNetDataModel>(Value::fromJSON(text));
            std::string pageText = QXJavaScriptString::escape(text);
            auto rows = processor->packageReportData(envelope->data());
            for (auto& row : rows) {
                for (auto& field : row->reportFields()) {
                    std::string shown = field->displayText();
                    // The sum has no meaning of its own; it uses every value read, so that the
                    // compiler cannot drop the formatting.
                    styled += field->italic() + field->fontUnderline() + field->fontColor().isString() + shown.size();
                }
            }
            benchmark::DoNotOptimize(pageText);
            benchmark::DoNotOptimize(styled);
        }
        pageSeconds += threadSeconds() - pageStart;
    }
    double secondsPerPage = pageSeconds / static_cast<double>(state.iterations());
    state.counters["rows"] = rowCount;
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["page_ms"] = secondsPerPage * 1e3;
    state.counters["parse_ms"] = librarySeconds / static_cast<double>(state.iterations()) * 1e3;
    // Both totals cover the same iterations, so the count cancels: 600 ms over 200 ms gives 3,
    // however many pages ran.
    if (librarySeconds > 0)
        state.counters["ratio"] = pageSeconds / librarySeconds;
    // Left out unless nlohmannParse ran earlier in this process.
    if (s_nlohmannSecondsPerParse > 0)
        state.counters["ratio_to_separate_run"] = secondsPerPage / s_nlohmannSecondsPerParse;
}

// The stages on their own, to see where the time goes.
void stageValueParse(benchmark::State& state)
{
    const std::string& text = pageAnswer();
    for (auto _ : state) {
        // Covers building the envelope model as well as parsing the text.
        auto envelope = QXBaseModel::modelWithDicData<QXNetDataModel>(Value::fromJSON(text));
        benchmark::DoNotOptimize(envelope);
    }
}

void stagePageText(benchmark::State& state)
{
    const std::string& text = pageAnswer();
    for (auto _ : state) {
        std::string pageText = QXJavaScriptString::escape(text);
        benchmark::DoNotOptimize(pageText);
    }
}

void stageRows(benchmark::State& state)
{
    qx::Date::setDeviceLocale("zh_CN");
    // Envelope and processor are made once, so the loop times packaging alone, over the same data
    // each time. No display text is read here, so the three stages do not add up to the whole
    // page.
    auto envelope = QXBaseModel::modelWithDicData<QXNetDataModel>(Value::fromJSON(pageAnswer()));
    auto processor = QXReportDataProcessor::create();
    processor->setReportTplModel(QXBaseModel::modelWithDicData<QXReportTplModel>(salesTemplate()));
    for (auto _ : state) {
        auto rows = processor->packageReportData(envelope->data());
        benchmark::DoNotOptimize(rows);
    }
}

} // namespace

// Benchmarks run in the order registered by default; this one must stay ahead of reportPageToRows,
// which reads its result.
BENCHMARK(nlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(reportPageToRows)->Unit(benchmark::kMillisecond);
BENCHMARK(stageValueParse)->Unit(benchmark::kMillisecond);
BENCHMARK(stagePageText)->Unit(benchmark::kMillisecond);
BENCHMARK(stageRows)->Unit(benchmark::kMillisecond);
