/*
 * Times the layout of 30 text rows, first alone and then together with drawing them into a bitmap,
 * so the gap between the two shows what clearing and drawing cost. Both use the same rows, font
 * and wrapping width, and report rows per second through the item count.
 */
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/TextLayout.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace qx;

namespace {

// A screenful of form rows: a caption and a value of mixed Chinese and Latin text per row.
std::vector<std::string> screenfulOfRows()
{
    std::vector<std::string> rows;
    const char* samples[] = {
        "申请人",
        "张三丰（研发中心）",
        "请假类型",
        "年假 Annual leave",
        "开始时间",
        "2026-01-05 09:00",
        "请假事由",
        "回老家参加家人的婚礼，往返路程较远，需要提前一天出发，请领导批准。",
        "审批意见",
        "同意，注意安全。",
    };
    // Ten samples three times over make 30 rows, so equal texts recur within one pass.
    for (int i = 0; i < 3; ++i) {
        for (const char* sample : samples)
            rows.emplace_back(sample);
    }
    return rows;
}

void layOutScreenful(benchmark::State& state)
{
    auto rows = screenfulOfRows();
    TextStyle style;
    style.font = Font::systemFontOfSize(13);
    for (auto _ : state) {
        // The heights are summed and handed to DoNotOptimize so that no layout counts as unused.
        double height = 0;
        for (const std::string& row : rows)
            height += TextLayout(row, style, { 230, TextLayout::unbounded }).size().height;
        benchmark::DoNotOptimize(height);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size()));
}
BENCHMARK(layOutScreenful);

void layOutAndDrawScreenful(benchmark::State& state)
{
    auto rows = screenfulOfRows();
    TextStyle style;
    style.font = Font::systemFontOfSize(13);
    BitmapContext bitmap({ 320, 568 }, 2);
    for (auto _ : state) {
        // The bitmap is reused across iterations; without clearing, each pass would draw over the
        // text of the last.
        bitmap.context().clearRect({ 0, 0, 320, 568 });
        double y = 0;
        for (const std::string& row : rows) {
            TextLayout layout(row, style, { 230, TextLayout::unbounded });
            bitmap.context().drawText(layout, { 80, y, 230, layout.size().height });
            y += layout.size().height;
        }
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size()));
}
BENCHMARK(layOutAndDrawScreenful);

} // namespace
