// The form screen's table over a large form: 1,000 fields in 20 named groups, a mix of text,
// multi-line, label, check-box, radio, picture and attachment fields, and a list field of 200 lines.
// "First frame" is the time from the loaded form to the first drawn window: the table made, its
// rows and headers asked for, the visible cells bound and the window drawn. "Scroll" draws one frame
// per step of a steady scroll down the table and back; the figure to watch is the median per frame.

#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXRuleQueue.h"
#include "form/ui/screen/QXFormDataRender.h"
#include "net/QXRoleActionModel.h"
#include "net/QXSessionState.h"
#include "platform/base/Value.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <stdexcept>
#include <string>

using namespace qx;

namespace {

// Builds a synthetic form template in memory, loads it once through a data processor and times
// drawing it into an offscreen bitmap. Scene owns the loaded processor and the window, and
// installs the process-wide clock, run loop and session that loading relies on. Both benchmarks
// open a render view on that shared processor, lay the window out and then draw it, so loading the
// form stays outside the figures. The first makes a new view per iteration, while the second keeps
// one view and moves its table.
constexpr int fieldCount = 1000;
constexpr int groupCount = 20;
constexpr int lineCount = 200;
constexpr int columnCount = 6;

// Texts are joined by appending: g++ 12 at -O3 misreads "literal" + std::string as an overlapping copy.
std::string join(std::initializer_list<std::string> parts)
{
    std::string text;
    for (auto& part : parts)
        text += part;
    return text;
}

// Derives a field's properties from its index alone, so the form is the same on each run. The
// group comes from integer division: index 49 gives 49 * 20 / 1000 + 1 = 1, index 50 gives 2 and
// index 998 gives 20.
Value field(int index)
{
    // The pattern repeats every ten fields, with 0 in four of the ten places. Types 7 and 11 get
    // neither a default nor a data source below.
    static const int types[] = { 0, 0, 1, 0, 6, 8, 12, 0, 7, 11 };
    int type = types[index % 10];
    std::string id = join({ "f", std::to_string(index) });
    Value definition = Value::dictionary({ { "Id", id }, { "EntityFormId", "bench" }, { "Caption", join({ "字段", std::to_string(index) }) },
        { "FieldName", id }, { "ControlTypes", type }, { "GroupName", join({ "分组", std::to_string(index * groupCount / fieldCount + 1) }) } });
    if (type == 0 || type == 1)
        definition.set("DefaultValue", join({ "默认的文字内容，第", std::to_string(index), "项" }));
    if (type == 6)
        definition.set("DefaultValue", "说明文字：请如实填写");
    if (type == 8 || type == 12) {
        definition.set("DataSourceType", 1);
        definition.set("DataSource", "选项甲|选项乙|选项丙");
    }
    // Seven shares no factor with the ten-field type cycle, so the non-nullable fields fall on all
    // of the types in turn.
    if (index % 7 == 0)
        definition.set("Nullable", false);
    return definition;
}

Value benchmarkTemplate()
{
    Value fields = Value::array();
    // One short of fieldCount, because the list field appended below is the last of the 1,000.
    for (int i = 0; i < fieldCount - 1; ++i)
        fields.append(field(i));
    Value columns = Value::array();
    for (int c = 0; c < columnCount; ++c)
        columns.append(Value::dictionary({ { "Id", join({ "c", std::to_string(c) }) }, { "EntityFormId", "sub" },
            { "Caption", join({ "列", std::to_string(c) }) }, { "FieldName", join({ "c", std::to_string(c) }) }, { "ControlTypes", 0 } }));
    Value lines = Value::array();
    for (int l = 0; l < lineCount; ++l) {
        // A line is an array of texts without names: the value at position c belongs to column c.
        Value line = Value::array();
        for (int c = 0; c < columnCount; ++c)
            line.append(join({ "行", std::to_string(l), "列", std::to_string(c) }));
        lines.append(line);
    }
    // DataSource "sub" has to match the Id of the entry in subEntityForm, whose columns carry it
    // as EntityFormId. The lines travel as JSON text in DefaultValue.
    fields.append(Value::dictionary({ { "Id", "lines" }, { "EntityFormId", "bench" }, { "Caption", "明细" }, { "FieldName", "lines" },
        { "ControlTypes", 10 }, { "DataSource", "sub" }, { "GroupName", "分组20" }, { "DefaultValue", lines.toJSON() } }));
    return Value::dictionary({ { "Id", "bench" }, { "name", "表单基准" }, { "version", 1 }, { "appearanceHash", "{}" }, { "autoFillHash", "{}" },
        { "dataSourceHash", "{}" }, { "controlNameHash", "{}" }, { "fields", fields },
        { "subEntityForm", Value::array({ Value::dictionary({ { "Id", "sub" }, { "name", "明细" }, { "fields", columns } }) }) } });
}

struct Scene {
    Scene()
    {
        // The clock, run loop and session are set up before the processor is created and the form
        // loaded.
        Clock::setCurrent(std::make_shared<VirtualClock>());
        RunLoop::main().adoptCurrentThread();
        QXSessionState::install(std::make_shared<QXSessionState>());
        processor = QXFormDataProcessor::create();
        processor->setFormTplId("bench");
        processor->templateStore().setTemplateModel(QXBaseModel::modelWithDicData<QXFormTemplateModel>(benchmarkTemplate()));
        auto rights = std::make_shared<QXRoleActionModel>();
        rights->setFormU(true);
        processor->setObjRoleActionModel(rights);
        bool loaded = false;
        processor->loadFormDataWithFinishedBlock([&](const QXOutcome&) { loaded = true; });
        RunLoop::main().runUntil([&] { return loaded; }, 60);
        // Checked again because runUntil can also end at its limit of 60 with the form not loaded.
        // The rule queue is then waited for, and the main loop drained, so that work left from
        // loading does not run inside the first timed frame.
        if (!loaded || !QXRuleQueue::shared().waitUntilIdle(120))
            throw std::runtime_error("the benchmark form did not load");
        RunLoop::main().runUntilIdle();
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->setBackgroundColor(Color::whiteColor());
        window->makeKeyAndVisible();
    }
    // Window and processor go first, while the run loop, session and clock they were used with are
    // still in place. The globals are then put back, since the next run builds a Scene of its own.
    ~Scene()
    {
        window.reset();
        processor.reset();
        RunLoop::main().reset();
        QXSessionState::install(nullptr);
        Clock::reset();
    }

    std::shared_ptr<QXFormDataRender> openRender()
    {
        auto render = std::make_shared<QXFormDataRender>();
        // Starts 64 below the top and is 64 shorter than the window, so its lower edge meets the
        // window's.
        render->setFrame(Rect(0, 64, window->bounds().width(), window->bounds().height() - 64));
        render->setDataProcessor(processor);
        window->addSubview(render);
        render->viewRefresh();
        return render;
    }

    std::shared_ptr<QXFormDataProcessor> processor;
    std::shared_ptr<Window> window;
};

void BM_FirstFrame(benchmark::State& state)
{
    Scene scene;
    BitmapContext bitmap(scene.window->bounds().size, Screen::mainScreen().scale(), true);
    for (auto _ : state) {
        auto render = scene.openRender();
        scene.window->layoutNow();
        Renderer::renderContents(*scene.window, bitmap.context());
        benchmark::ClobberMemory();
        // Taking the view down is left out of the time. Without the removal, the views of earlier
        // iterations would stay in the shared window and be laid out and drawn with the new one.
        state.PauseTiming();
        render->removeFromSuperview();
        render.reset();
        state.ResumeTiming();
    }
    // The loop removed its views, so one more is opened, untimed, for the cell count and the
    // optional snapshot.
    auto render = scene.openRender();
    scene.window->layoutNow();
    state.counters["fields"] = fieldCount;
    state.counters["cellsDrawn"] = static_cast<double>(render->tableView()->visibleCells().size());
    if (const char* path = std::getenv("QX_BENCH_SNAPSHOT"))
        Renderer::writeSnapshot(*scene.window, path);
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ScrollFrame(benchmark::State& state)
{
    Scene scene;
    auto render = scene.openRender();
    auto table = render->tableView();
    scene.window->layoutNow();
    BitmapContext bitmap(scene.window->bounds().size, Screen::mainScreen().scale(), true);
    // Read after the layout above. The lower bound of 0 covers contents shorter than the table.
    double maxOffset = std::max(0.0, table->contentSize().height - table->bounds().height());
    double offset = 0;
    double step = 24;
    for (auto _ : state) {
        offset += step;
        // Turns round at either end and undoes the overshoot. With a maxOffset of 100, the offset
        // goes 72, 96, then 120, which is past the end: step becomes -24 and the offset 120 - 48 =
        // 72. This keeps the offset in range as long as maxOffset is at least one step.
        if (offset > maxOffset || offset < 0) {
            step = -step;
            offset += 2 * step;
        }
        table->setContentOffset(Point(0, offset));
        scene.window->layoutNow();
        Renderer::renderContents(*scene.window, bitmap.context());
        benchmark::ClobberMemory();
    }
    state.counters["contentHeight"] = table->contentSize().height;
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
