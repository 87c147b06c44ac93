// The time from one edit until a large form's field rules have settled: a form of 1,000 fields with a
// list field of 200, 1,000, 2,000 or (for the edit) 5,000 and 10,000 lines (the argument) by 10 columns. One edited field feeds 100 formulas, each of which feeds a
// second formula; a sub-form column computes from the edited field in every line; the column's sum
// and a filtered sum feed main-form formulas, which feed one more. The rules' coalescing delays run on
// a virtual clock, so the figure is the work alone: the formulas, the messages, the line updates and
// the summaries, on the main queue and the rule queue.

#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXRuleQueue.h"
#include "form/model/QXSubFormCellModel.h"
#include "net/QXRoleActionModel.h"
#include "net/QXSessionState.h"
#include "platform/base/Value.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <stdexcept>
#include <sys/resource.h>
#include <string>

using qx::Value;

namespace {

// Page faults of the whole process so far: a pass that gives memory back to the system and takes it
// again shows here, whatever the machine's load.
long pageFaults()
{
    struct rusage usage { };
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Runs each benchmark for its minimum time, or for the number of iterations that QX_BENCH_ITERATIONS
// names: under valgrind --tool=callgrind, two runs of different counts give the instructions of one
// iteration as their difference over the difference of the counts, the set-up cancelling out.
benchmark::internal::Benchmark* timed(benchmark::internal::Benchmark* benchmark)
{
    if (const char* iterations = std::getenv("QX_BENCH_ITERATIONS"); iterations && std::atoi(iterations) > 0)
        return benchmark->Iterations(std::atoi(iterations));
    return benchmark->MinTime(2.0);
}

constexpr int fanOut = 100;
constexpr int columnCount = 10;
constexpr int fieldCount = 1000;

Value field(const std::string& id, std::initializer_list<Value::Entry> entries = {})
{
    Value definition = Value::dictionary({ { "Id", id }, { "EntityFormId", "bench" }, { "Caption", id }, { "FieldName", id }, { "ControlTypes", 0 },
        { "GroupName", "主表" }, { "Nullable", true } });
    for (auto& [key, value] : entries)
        definition.set(key, value);
    return definition;
}

// Texts are joined by appending, which the optimising compiler's overlap check accepts.
std::string join(std::initializer_list<std::string> parts)
{
    std::string text;
    for (auto& part : parts)
        text.append(part);
    return text;
}

void append(Value& table, const std::string& controller, const std::string& dependant)
{
    Value list = table.get(controller);
    if (!list.isArray()) {
        list = Value::array();
        table.set(controller, list);
    }
    list.append(Value::dictionary({ { "Id", dependant } }));
}

Value benchmarkTemplate(int lineCount)
{
    Value fields = Value::array();
    Value autoFill = Value::dictionary();
    Value names = Value::dictionary();
    auto number = std::initializer_list<Value::Entry> { { "DataType", 1 }, { "TailDigits", 2 } };
    fields.append(field("x", number));
    names.set("x", "x");
    for (int i = 0; i < fanOut; ++i) {
        std::string g = join({ "g", std::to_string(i) });
        std::string h = join({ "h", std::to_string(i) });
        fields.append(field(g, { { "DataType", 1 }, { "TailDigits", 2 }, { "PassiveValueType", 2 }, { "Formulation", join({ "[x]*", std::to_string(i + 1) }) } }));
        fields.append(field(h, { { "DataType", 1 }, { "TailDigits", 2 }, { "PassiveValueType", 2 },
                                   { "Formulation", join({ "[", g, "]>100:[", g, "]-[x];否则:[", g, "]+[x]" }) } }));
        names.set(g, g);
        append(autoFill, "x", g);
        append(autoFill, "x", h);
        append(autoFill, g, h);
    }
    fields.append(field("total", { { "DataType", 1 }, { "TailDigits", 2 }, { "PassiveValueType", 2 }, { "Formulation", "{明细.c9}" } }));
    fields.append(field("aTotal", { { "DataType", 1 }, { "TailDigits", 2 }, { "PassiveValueType", 2 }, { "Formulation", "{明细.c9#[明细.c0]==/'A/'#}" } }));
    fields.append(field("share", { { "DataType", 1 }, { "TailDigits", 4 }, { "PassiveValueType", 2 }, { "Formulation", "[总计]>0:[A类]/[总计];否则:0" } }));
    names.set("总计", "total");
    names.set("A类", "aTotal");
    append(autoFill, "c9", "total");
    append(autoFill, "c9", "aTotal");
    append(autoFill, "total", "share");
    append(autoFill, "aTotal", "share");
    fields.append(field("lines", { { "ControlTypes", 10 }, { "DataSource", "sub" }, { "GroupName", "明细" } }));
    names.set("明细", "lines");
    while (static_cast<int>(fields.count()) < fieldCount)
        fields.append(field(join({ "p", std::to_string(fields.count()) })));

    Value columns = Value::array();
    for (int c = 0; c < columnCount; ++c) {
        std::string id = join({ "c", std::to_string(c) });
        Value column = field(id, { { "EntityFormId", "sub" }, { "GroupName", "明细" } });
        if (c > 0) {
            column.set("DataType", 1);
            column.set("TailDigits", 2);
            column.set("Summary", "sum");
        }
        if (c == 9) {
            column.set("PassiveValueType", 2);
            column.set("Formulation", "[明细.c1]*[明细.c2]+[x]");
        }
        names.set(join({ "明细.", id }), id);
        columns.append(column);
    }
    append(autoFill, "x", "c9");

    Value lines = Value::array();
    for (int l = 0; l < lineCount; ++l) {
        Value line = Value::array({ l % 2 ? "A" : "B" });
        for (int c = 1; c < columnCount; ++c)
            line.append(std::to_string(l + c));
        lines.append(line);
    }
    // Dictionaries are shared by reference: the copy in the loop changes the field in the list.
    for (Value definition : fields.items()) {
        if (definition.get("Id").stringValue() == "lines")
            definition.set("DefaultValue", lines.toJSON());
    }
    return Value::dictionary({ { "Id", "bench" }, { "name", "规则基准" }, { "version", 1 }, { "appearanceHash", "{}" },
        { "autoFillHash", autoFill.toJSON() }, { "dataSourceHash", "{}" }, { "controlNameHash", names.toJSON() }, { "fields", fields },
        { "subEntityForm", Value::array({ Value::dictionary({ { "Id", "sub" }, { "name", "明细" }, { "fields", columns } }) }) } });
}

std::shared_ptr<QXFormDataProcessor> loadForm(int lineCount = 200)
{
    auto processor = QXFormDataProcessor::create();
    processor->setFormTplId("bench");
    processor->templateStore().setTemplateModel(QXBaseModel::modelWithDicData<QXFormTemplateModel>(benchmarkTemplate(lineCount)));
    auto rights = std::make_shared<QXRoleActionModel>();
    rights->setFormU(true);
    processor->setObjRoleActionModel(rights);
    bool loaded = false;
    processor->loadFormDataWithFinishedBlock([&](const QXOutcome&) { loaded = true; });
    qx::RunLoop::main().runUntil([&] { return loaded; }, 60);
    if (!QXRuleQueue::shared().waitUntilIdle(120))
        throw std::runtime_error("the form's defaults did not settle");
    return processor;
}

void BM_EditUntilRulesIdle(benchmark::State& state)
{
    qx::Clock::setCurrent(std::make_shared<qx::VirtualClock>());
    qx::RunLoop::main().adoptCurrentThread();
    QXSessionState::install(std::make_shared<QXSessionState>());
    auto processor = loadForm(static_cast<int>(state.range(0)));
    auto edited = processor->fieldWithId("x");
    int round = 0;
    long faultsBefore = pageFaults();
    // Each edit writes a value not written before, so no formula's result can come from a cache.
    for (auto _ : state) {
        edited->setValue(Value(std::to_string(++round)));
        QXRuleQueue::shared().waitUntilIdle(120);
    }
    state.counters["faults"] = benchmark::Counter(static_cast<double>(pageFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
    auto lines = processor->fieldWithId("lines")->subFormLines();
    state.counters["lines"] = static_cast<double>(lines.size());
    double total = processor->fieldWithId("total")->value().doubleValue();
    state.counters["total"] = total;
    // Line l holds c1 = l + 1 and c2 = l + 2, so its c9 is (l + 1)(l + 2) + x and the total their sum.
    double expected = 0;
    for (long l = 0; l < state.range(0); ++l)
        expected += static_cast<double>((l + 1) * (l + 2) + round);
    if (static_cast<long>(lines.size()) != state.range(0) || total != expected)
        state.SkipWithError("the last edit did not reach every line and the total");
    processor.reset();
    qx::RunLoop::main().reset();
    qx::Clock::reset();
}
BENCHMARK(BM_EditUntilRulesIdle)->Arg(200)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Apply([](benchmark::internal::Benchmark* b) { timed(b); });

// Packaging the template and filling the lines until the defaults' rules have settled.
void BM_LoadUntilRulesIdle(benchmark::State& state)
{
    qx::Clock::setCurrent(std::make_shared<qx::VirtualClock>());
    qx::RunLoop::main().adoptCurrentThread();
    QXSessionState::install(std::make_shared<QXSessionState>());
    for (auto _ : state) {
        auto processor = loadForm(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(processor.get());
        state.PauseTiming();
        processor.reset();
        qx::RunLoop::main().runUntilIdle();
        state.ResumeTiming();
    }
    qx::RunLoop::main().reset();
    qx::Clock::reset();
}
BENCHMARK(BM_LoadUntilRulesIdle)->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same edit with only the main-form formulas: no list field.
void BM_FormulaFanOutOnly(benchmark::State& state)
{
    qx::Clock::setCurrent(std::make_shared<qx::VirtualClock>());
    qx::RunLoop::main().adoptCurrentThread();
    QXSessionState::install(std::make_shared<QXSessionState>());
    auto processor = loadForm();
    // Taking the lines away leaves the column and summary rules nothing to do.
    processor->fieldWithId("lines")->setSubFormLines({});
    auto edited = processor->fieldWithId("x");
    int round = 0;
    for (auto _ : state) {
        edited->setValue(Value(std::to_string(++round)));
        QXRuleQueue::shared().waitUntilIdle(120);
    }
    // g0 is [x]*1, the first of the formulas that read the edited field.
    if (processor->fieldWithId("g0")->value().doubleValue() != static_cast<double>(round))
        state.SkipWithError("the last edit did not reach the formulas");
    processor.reset();
    qx::RunLoop::main().reset();
    qx::Clock::reset();
}
BENCHMARK(BM_FormulaFanOutOnly)->Unit(benchmark::kMillisecond)->Apply([](benchmark::internal::Benchmark* b) { timed(b); });

} // namespace
