// A list field of 2,000 lines on the form screen. "AddLine" is the main-thread work of adding one
// line through the line screen: the screen made and shown, the line joined, filled and kept, the
// summaries recounted and published, and the form table reloaded and laid out. "DeleteHundred" is a
// batch deletion of 100 lines from the line list: the deletion, the renumbering of the kept lines,
// the summary recount and the reloads that follow. Both run their rule-queue work to the end inside
// the timing, so the figures are an upper bound of the main thread's share. "LineListScroll" draws
// one frame per step of a steady scroll through the line list; the figure to watch is the median.

#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXRuleQueue.h"
#include "form/model/QXSubFormCellModel.h"
#include "form/model/QXSummaryModel.h"
#include "form/ui/screen/QXFormDataRender.h"
#include "form/ui/subform/QXSubFormDataViewController.h"
#include "form/ui/subform/QXSubFormListViewController.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXRoleActionModel.h"
#include "net/QXSessionState.h"
#include "platform/base/Value.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>
#include <stdexcept>
#include <string>

using namespace qx;

namespace {

constexpr int lineCount = 2000;
constexpr int deletedPerBatch = 100;

// Texts are joined by appending: g++ 12 at -O3 misreads "literal" + std::string as an overlapping copy.
std::string join(std::initializer_list<std::string> parts)
{
    std::string text;
    for (auto& part : parts)
        text += part;
    return text;
}

Value column(const char* id, const char* caption, const char* name, bool number, const char* summary)
{
    Value definition = Value::dictionary({ { "Id", id }, { "EntityFormId", "sub" }, { "Caption", caption }, { "FieldName", name }, { "ControlTypes", 0 } });
    if (number)
        definition.set("DataType", 1);
    if (summary)
        definition.set("Summary", summary);
    return definition;
}

Value benchmarkTemplate()
{
    Value fields = Value::array({ Value::dictionary({ { "Id", "title" }, { "EntityFormId", "bench" }, { "Caption", "标题" }, { "FieldName", "Title" },
                                      { "ControlTypes", 0 }, { "GroupName", "基本信息" } }),
        Value::dictionary({ { "Id", "lines" }, { "EntityFormId", "bench" }, { "Caption", "明细" }, { "FieldName", "Lines" }, { "ControlTypes", 10 },
            { "DataSource", "sub" }, { "GroupName", "明细信息" }, { "Expression", "c-name,c-qty,c-price" } }) });
    Value columns = Value::array({ column("c-name", "品名", "ItemName", false, nullptr), column("c-qty", "数量", "Quantity", true, "sum"),
        column("c-price", "单价", "Price", true, "average"), column("c-note", "备注", "Note", false, "count") });
    return Value::dictionary({ { "Id", "bench" }, { "name", "明细基准" }, { "version", 1 }, { "appearanceHash", "{}" }, { "autoFillHash", "{}" },
        { "dataSourceHash", "{}" }, { "controlNameHash", "{}" }, { "fields", fields },
        { "subEntityForm", Value::array({ Value::dictionary({ { "Id", "sub" }, { "name", "明细" }, { "fields", columns } }) }) } });
}

// The screen the cells and screens present from.
class BenchSession : public QXSessionState {
public:
    std::shared_ptr<ViewController> currentViewController() const override { return current.lock(); }
    std::shared_ptr<Window> window() const override { return shownWindow.lock(); }
    std::weak_ptr<ViewController> current;
    std::weak_ptr<Window> shownWindow;
};

struct Scene {
    Scene()
    {
        Clock::setCurrent(std::make_shared<VirtualClock>());
        RunLoop::main().adoptCurrentThread();
        session = std::make_shared<BenchSession>();
        QXSessionState::install(session);
        processor = QXFormDataProcessor::create();
        processor->setFormTplId("bench");
        processor->templateStore().setTemplateModel(QXBaseModel::modelWithDicData<QXFormTemplateModel>(benchmarkTemplate()));
        auto rights = std::make_shared<QXRoleActionModel>();
        rights->setFormU(true);
        processor->setObjRoleActionModel(rights);
        bool loaded = false;
        processor->loadFormDataWithFinishedBlock([&](const QXOutcome&) { loaded = true; });
        RunLoop::main().runUntil([&] { return loaded; }, 60);
        if (!loaded)
            throw std::runtime_error("the benchmark form did not load");
        field = processor->fieldWithId("lines");
        loadLines();
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->setBackgroundColor(Color::whiteColor());
        window->makeKeyAndVisible();
        session->shownWindow = window;
        host = std::make_shared<ViewController>();
        window->setRootViewController(host);
        session->current = host;
        render = std::make_shared<QXFormDataRender>();
        render->setFrame(Rect(0, 64, window->bounds().width(), window->bounds().height() - 64));
        render->setDataProcessor(processor);
        host->view()->addSubview(render);
        render->viewRefresh();
        settle();
    }
    ~Scene()
    {
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        window->setRootViewController(nullptr);
        render.reset();
        host.reset();
        window.reset();
        field.reset();
        processor.reset();
        RunLoop::main().reset();
        QXSessionState::install(nullptr);
        Clock::reset();
    }

    // The lines as a loaded instance brings them, each column readable and writable.
    void loadLines()
    {
        field->initBools();
        field->setListFieldCellValue(storedLines(), columnRights());
        settle();
    }

    static Value columnRights()
    {
        Value rights = Value::array();
        for (auto id : { "c-name", "c-qty", "c-price", "c-note" })
            rights.append(Value::dictionary({ { "Id", id }, { "R", true }, { "U", true } }));
        return rights;
    }

    static Value storedLines()
    {
        Value lines = Value::array();
        for (int i = 0; i < lineCount; ++i) {
            lines.append(Value::dictionary({ { "Id", join({ "line-", std::to_string(i) }) }, { "OrderIndex", i },
                { "ItemName", join({ "物品", std::to_string(i) }) }, { "Quantity", std::to_string(i % 17 + 1) },
                { "Price", join({ std::to_string(i % 90 + 10), ".50" }) }, { "Note", i % 3 ? "备注" : "" } }));
        }
        return lines;
    }

    // Runs the rule queue's work and the reloads it schedules, and lays the window out.
    void settle()
    {
        QXRuleQueue::shared().waitUntilIdle(60);
        RunLoop::main().advance(0.5);
        RunLoop::main().runUntilIdle();
        if (window)
            window->layoutNow();
    }

    std::shared_ptr<BenchSession> session;
    std::shared_ptr<QXFormDataProcessor> processor;
    std::shared_ptr<QXFormFieldCellModel> field;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> host;
    std::shared_ptr<QXFormDataRender> render;
};

void BM_AddLine(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        auto screen = std::make_shared<QXSubFormDataViewController>();
        screen->setFatherFieldModel(scene.field);
        scene.host->presentViewController(screen, false);
        RunLoop::main().runUntilIdle();
        auto line = screen->subFormCellModel();
        if (!line) {
            state.SkipWithError("the line screen made no line");
            break;
        }
        line->sameLineFieldsDic()->at("c-name")->setValue(Value("新加的物品"));
        line->sameLineFieldsDic()->at("c-qty")->setValue(Value("3"));
        screen->editSubFormDone();
        scene.settle();
        benchmark::ClobberMemory();
        state.PauseTiming();
        if (scene.field->totalSubFormLines() != lineCount + 1)
            state.SkipWithError("the line was not kept");
        line->changeSubFormAction(1);
        scene.host->dismissViewControllerAnimated(false);
        scene.settle();
        state.ResumeTiming();
    }
    state.counters["lines"] = lineCount;
}
BENCHMARK(BM_AddLine)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A reload of the shown form that brings the 2,000 lines again. "LaterFill" times the main thread's
// share: the lines are built on the global queue before the timing resumes, and the timing covers
// the main-queue task that sets the values and adopts the lines, and the reloads that follow.
// "LaterFillInPlace" builds the same lines on the main thread, as a fill did before, with the same
// reloads after it.
void BM_LaterFill(benchmark::State& state)
{
    Scene scene;
    Value cells = Value::array({ Value::dictionary({ { "Id", "title" }, { "value", "重新加载" } }),
        Value::dictionary({ { "Id", "lines" }, { "value", Scene::storedLines() }, { "roleAction", Scene::columnRights() } }) });
    for (auto _ : state) {
        state.PauseTiming();
        bool done = false;
        scene.processor->fillValueToFieldsWithData(cells, false, Value(), [&](const QXOutcome&) { done = true; });
        DispatchQueue::waitForWorkers();
        state.ResumeTiming();
        RunLoop::main().runUntil([&] { return done; }, 60);
        scene.settle();
        benchmark::ClobberMemory();
        state.PauseTiming();
        if (!done || scene.field->totalSubFormLines() != lineCount)
            state.SkipWithError("the lines were not filled");
        state.ResumeTiming();
    }
    state.counters["lines"] = lineCount;
}
BENCHMARK(BM_LaterFill)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LaterFillInPlace(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        scene.loadLines();
    state.counters["lines"] = lineCount;
}
BENCHMARK(BM_LaterFillInPlace)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DeleteHundred(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.loadLines();
        auto list = std::make_shared<QXSubFormListViewController>();
        list->setFatherFieldModel(scene.field);
        list->setIsDeleting(true);
        scene.host->presentViewController(list, false);
        scene.settle();
        auto table = tableView(*list);
        for (int i = 0; i < deletedPerBatch; ++i) {
            IndexPath path(i * (lineCount / deletedPerBatch), 0);
            table->selectRow(path, false, TableViewScrollPosition::None);
            list->tableViewDidSelectRow(*table, path);
        }
        list->onDeleteButtonClicked();
        auto question = AlertView::visibleAlerts().back();
        state.ResumeTiming();
        question->delegate()->alertViewClickedButtonAtIndex(*question, 1);
        scene.settle();
        benchmark::ClobberMemory();
        state.PauseTiming();
        if (scene.field->totalSubFormLines() != lineCount - deletedPerBatch)
            state.SkipWithError("the lines were not deleted");
        question->dismissWithClickedButtonIndex(0, false);
        scene.settle();
        state.ResumeTiming();
    }
    state.counters["lines"] = lineCount;
    state.counters["deleted"] = deletedPerBatch;
}
BENCHMARK(BM_DeleteHundred)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LineListScroll(benchmark::State& state)
{
    Scene scene;
    auto list = std::make_shared<QXSubFormListViewController>();
    list->setFatherFieldModel(scene.field);
    scene.host->presentViewController(list, false);
    scene.settle();
    auto table = tableView(*list);
    BitmapContext bitmap(scene.window->bounds().size, Screen::mainScreen().scale(), true);
    double minOffset = -table->contentInset().top;
    double maxOffset = std::max(minOffset, table->contentSize().height - table->bounds().height());
    double offset = minOffset;
    double step = 24;
    std::vector<double> frames;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        offset += step;
        if (offset > maxOffset || offset < minOffset) {
            step = -step;
            offset += 2 * step;
        }
        table->setContentOffset(Point(0, offset));
        scene.window->layoutNow();
        Renderer::renderContents(*scene.window, bitmap.context());
        benchmark::ClobberMemory();
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // The median of the single frames, beside the mean the library reports.
    std::nth_element(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(frames.size() / 2), frames.end());
    state.counters["medianFrameMs"] = frames.empty() ? 0 : frames[frames.size() / 2];
    state.counters["contentHeight"] = table->contentSize().height;
}
BENCHMARK(BM_LineListScroll)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
