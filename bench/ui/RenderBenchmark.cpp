// Rendering the whole window: a navigation strip over a table of 20 rows of Chinese text with a
// detail line and a disclosure mark, drawn into a bitmap at the screen's scale, as a snapshot or
// a frame of the window host draws it. The figure to watch is the median time per frame.

#include "platform/gfx/BitmapContext.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace qx;

namespace {

// Times the drawing of two prepared view trees, a table under a translucent bar and a large
// scrolled grid, plus the cost of a bare bitmap. Each scene replaces the current clock, takes the
// calling thread for the main run loop, builds its window and drains the loop, in that order,
// before the timed loop starts, so building is not counted. The table takes its cells from the row
// source here, whose texts are made once up front. The render benchmarks draw again and again into
// one bitmap, while the snapshot and empty-bitmap ones pay for a new image on every pass.
class ChineseRows : public TableViewDataSource {
public:
    ChineseRows()
    {
        const char* subjects[] = { "请假申请", "报销审批", "采购订单", "合同会签", "出差申请" };
        const char* people[] = { "张伟", "王芳", "李娜", "刘洋", "陈静" };
        for (int i = 0; i < 20; ++i) {
            // Five subjects repeat over the rows, but the number keeps each title different: row 7
            // takes subjects[2] and the number 8.
            m_titles.push_back(std::string(subjects[i % 5]) + "：关于第" + std::to_string(i + 1) + "季度部门预算调整的审批流程");
            m_details.push_back(std::string(people[i % 5]) + " 提交于 2026年1月" + std::to_string(i + 1) + "日 待办");
        }
    }
    // Must equal the length of both text lists, because the cell method indexes them with the row
    // and does not check the range.
    long tableViewNumberOfRowsInSection(TableView&, long) override { return 20; }
    std::shared_ptr<TableViewCell> tableViewCellForRow(TableView& table, const IndexPath& path) override
    {
        auto cell = table.dequeueReusableCell("row");
        if (!cell)
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "row");
        // Texts, fonts and accessory are set on new and reused cells alike, so a reused cell shows
        // nothing of its former row.
        cell->textLabel()->setText(m_titles[path.row]);
        cell->textLabel()->setFont(Font::systemFontOfSize(13));
        cell->detailTextLabel()->setText(m_details[path.row]);
        cell->detailTextLabel()->setFont(Font::systemFontOfSize(10));
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }

private:
    std::vector<std::string> m_titles;
    std::vector<std::string> m_details;
};

struct Scene {
    Scene()
    {
        Clock::setCurrent(std::make_shared<VirtualClock>());
        RunLoop::main().adoptCurrentThread();
        window = std::make_shared<Window>();
        window->setBackgroundColor(Color::whiteColor());
        table = std::make_shared<TableView>(window->bounds());
        // Twenty rows exactly fill the window below the 64-point bar: a window 664 high gives 600
        // / 20 = 30 a row.
        double rowHeight = (window->bounds().height() - 64) / 20;
        table->setRowHeight(rowHeight);
        table->setContentInset({ 64, 0, 0, 0 });
        // With a top inset of 64, an offset of -64 is the resting position at the top, so the
        // first row starts just under the bar instead of behind it.
        table->setContentOffset({ 0, -64 });
        rows = std::make_shared<ChineseRows>();
        table->setDataSource(rows);
        // Added before the bar so that the bar lies on top. At 0.9 alpha, the bar has to be
        // blended with what is below it.
        window->addSubview(table);
        auto bar = std::make_shared<View>(Rect(0, 0, window->bounds().width(), 64));
        bar->setBackgroundColor(Color::fromRGB255(30, 30, 30, 0.9));
        auto title = std::make_shared<Label>(Rect(60, 20, window->bounds().width() - 120, 44));
        title->setText("工作");
        title->setTextColor(Color::whiteColor());
        title->setFont(Font::systemFontOfSize(18));
        title->setTextAlignment(TextAlignment::Center);
        bar->addSubview(title);
        window->addSubview(bar);
        window->makeKeyAndVisible();
        // Runs the work that setup has queued on the main loop, so that it does not fall into the
        // first timed frames.
        RunLoop::main().runUntilIdle();
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<TableView> table;
    std::shared_ptr<ChineseRows> rows;
};

void renderWindowWithTable(benchmark::State& state)
{
    Scene scene;
    double scale = Screen::mainScreen().scale();
    // Made once outside the loop, so the figure leaves out allocating the bitmap; each frame draws
    // over the one before.
    BitmapContext bitmap(scene.window->bounds().size, scale, true);
    int visibleRows = static_cast<int>(scene.table->visibleCells().size());
    for (auto _ : state) {
        Renderer::renderContents(*scene.window, bitmap.context());
        // Makes the compiler treat the pixels as read, so it cannot drop the drawing as unused
        // work.
        benchmark::ClobberMemory();
    }
    state.counters["rows"] = visibleRows;
}

// The same frame drawn into a fresh image each time, as a PNG snapshot does before encoding.
void snapshotWindowWithTable(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        Image image = Renderer::imageOfView(*scene.window);
        benchmark::DoNotOptimize(image);
    }
}

// What a snapshot costs before anything is drawn: a window-sized bitmap made into an image.
void emptyBitmapToImage(benchmark::State& state)
{
    Size size = Screen::mainScreen().size();
    double scale = Screen::mainScreen().scale();
    for (auto _ : state) {
        // Created inside the loop on purpose, since allocating the bitmap is part of the cost
        // measured.
        BitmapContext bitmap(size, scale);
        Image image = bitmap.makeImage();
        benchmark::DoNotOptimize(image);
    }
}

// A grid of 2,000 rows of 10 cells in a scroll view scrolled to its middle, as a report grid
// builds it: each row a plain view that does not clip, holding its cells. Only the rows on the
// screen should cost anything.
struct GridScene {
    explicit GridScene(bool labels)
    {
        Clock::setCurrent(std::make_shared<VirtualClock>());
        RunLoop::main().adoptCurrentThread();
        window = std::make_shared<Window>();
        window->setBackgroundColor(Color::whiteColor());
        auto scroll = std::make_shared<ScrollView>(window->bounds());
        double width = window->bounds().width();
        double cellWidth = width / columns;
        for (int row = 0; row < rows; ++row) {
            auto line = std::make_shared<View>(Rect(0, row * rowHeight, width, rowHeight));
            for (int column = 0; column < columns; ++column) {
                // Cell frames are relative to their row, so y stays 0 and only the row view
                // carries the offset down the grid.
                Rect frame(column * cellWidth, 0, cellWidth, rowHeight);
                std::shared_ptr<View> cell;
                if (labels) {
                    auto label = std::make_shared<Label>(frame);
                    // Numbers run on across rows, so each label has its own text: row 1000, column
                    // 3 shows 10003.
                    label->setText(std::to_string(row * columns + column));
                    label->setFont(Font::systemFontOfSize(10));
                    cell = label;
                } else {
                    cell = std::make_shared<View>(frame);
                }
                cell->setBackgroundColor((row + column) % 2 ? Color::fromWhite(0.95) : Color::fromRGB255(230, 240, 255));
                cell->setBorderWidth(0.5);
                cell->setBorderColor(Color::fromWhite(0.8));
                line->addSubview(cell);
            }
            scroll->addSubview(line);
        }
        scroll->setContentSize({ width, rows * rowHeight });
        // The content is 2000 * 30 = 60000 high, so the offset is 30000 and row 1000 is at the
        // top, with about as many rows hidden above as below.
        scroll->setContentOffset({ 0, rows * rowHeight / 2 });
        window->addSubview(scroll);
        window->makeKeyAndVisible();
        RunLoop::main().runUntilIdle();
    }
    static constexpr int rows = 2000;
    static constexpr int columns = 10;
    static constexpr double rowHeight = 30;
    // The scene keeps only the window; the scroll view, rows and cells live on through the view
    // tree.
    std::shared_ptr<Window> window;
};

void renderGrid(benchmark::State& state, bool labels)
{
    GridScene scene(labels);
    BitmapContext bitmap(scene.window->bounds().size, Screen::mainScreen().scale(), true);
    for (auto _ : state) {
        Renderer::renderContents(*scene.window, bitmap.context());
        benchmark::ClobberMemory();
    }
    // Counts the whole grid, 20,000 cells, not those drawn: a window 600 high shows about 20 rows,
    // or 200 cells.
    state.counters["cells"] = GridScene::rows * GridScene::columns;
}

} // namespace

// The same grid without and with text, so the difference between the two results is the cost of
// the labels.
BENCHMARK_CAPTURE(renderGrid, plainViews, false)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(renderGrid, labels, true)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(emptyBitmapToImage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(renderWindowWithTable)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(snapshotWindowWithTable)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
