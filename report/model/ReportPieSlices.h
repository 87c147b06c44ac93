#pragma once

#include "platform/base/Value.h"

#include <cstddef>
#include <optional>

// What a pie of the chart page shows. A pie of thousands of slices shows nothing a reader can tell
// apart and keeps the page drawing for a third of a second, so a pie of more than `maximumSlices`
// points keeps its `maximumSlices - 1` largest points, in the server's order, and puts the rest
// together into one last slice named `restName`. The chart page draws what it is handed and knows
// no such rule.
//
// A point's value is read as the page reads it: a number, or a text of one once the thousands
// separators, currency signs and blanks are taken out. What is no number, and what is below zero,
// adds nothing to a pie. Lines and bars keep every point.
class ReportPieSlices {
public:
    ReportPieSlices() = delete;

    // As many slices as the chart page has colours, so no two slices look alike.
    static constexpr size_t maximumSlices = 10;
    static constexpr const char* restName = "其他";

    // Whether a graph type of the data or the template ("GraphType") is drawn as a pie.
    static bool isPie(const qx::Value& type);
    // The value a point adds to a pie.
    static double sliceValue(const qx::Value& pointValue);
    // The points of one pie as the page shows them (the same list when there are few enough).
    static qx::Value groupedPoints(const qx::Value& points);
    // The graphs of a graph data answer with every pie grouped; none when no pie has too many
    // points, so that the page gets the server's answer as it came. A graph without a type of its
    // own takes its configuration's ("Id", "GraphType"), as the page does.
    static std::optional<qx::Value> groupedGraphs(const qx::Value& graphs, const qx::Value& graphConfigurations);
};
