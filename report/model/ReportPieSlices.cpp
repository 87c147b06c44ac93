/*
 * Cuts pies with too many points down to a number of slices a chart can show. groupedGraphs walks
 * the graphs of an answer, finds each large graph's type and hands the points of the pies to
 * groupedPoints, which ranks them by sliceValue and sums what it drops. Points are ranked through
 * a list of indexes, so the order they came in survives. A result is built only from new lists,
 * and an answer in which no pie was cut is reported as nothing to change.
 */
#include "report/model/ReportPieSlices.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

using qx::Value;

namespace {

bool isPresent(const Value& value)
{
    // An empty text counts as missing, so a graph with an empty type falls back to its
    // configuration. Unlike ReportText::isPresent, this lets "(null)" pass as a value.
    if (value.isString())
        return !value.asString().empty();
    return !value.isNoneOrNull();
}

} // namespace

bool ReportPieSlices::isPie(const Value& type)
{
    if (!type.isString())
        return false;
    std::string name = type.asString();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name == "pie" || name == "doughnut" || name == "ring";
}

double ReportPieSlices::sliceValue(const Value& pointValue)
{
    // Whatever can't be read stays NaN and becomes 0 in the last line.
    double value = NAN;
    if (pointValue.isInteger() || pointValue.isDouble()) {
        value = pointValue.doubleValue();
    } else if (pointValue.isString()) {
        // Thousands separators, currency signs and blanks go; what is left must be one number.
        std::string text;
        const std::string& raw = pointValue.asString();
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == ',' || raw[i] == '$' || std::isspace(static_cast<unsigned char>(raw[i])))
                continue;
            // The yen sign is two bytes in UTF-8: this skips the second and the loop the first.
            // "¥1,234.50" is thus read as 1234.5.
            if (raw.compare(i, 2, "\xC2\xA5") == 0) {
                ++i;
                continue;
            }
            text += raw[i];
        }
        char* end = nullptr;
        if (!text.empty()) {
            double read = std::strtod(text.c_str(), &end);
            // The number must reach the end of the text: "12abc" stops at the "a" and counts as 0.
            if (end == text.c_str() + text.size())
                value = read;
        }
    }
    // strtod also reads "inf" and "nan", so the result is tested again. A NaN let through would
    // break the ordering that the sort in groupedPoints relies on.
    return std::isfinite(value) && value > 0 ? value : 0;
}

Value ReportPieSlices::groupedPoints(const Value& points)
{
    if (!points.isArray() || points.count() <= maximumSlices)
        return points;
    const auto& items = points.items();
    std::vector<double> values;
    values.reserve(items.size());
    for (auto& point : items)
        values.push_back(point.isDictionary() ? sliceValue(point.get("value")) : 0);

    // The largest first; of equal ones, the earlier.
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    // Nine places, the tenth being for the rest. The early return leaves at least eleven points
    // here, so the sort's middle lies within the list. partial_sort is not stable, hence the index
    // as tie-breaker.
    size_t kept = maximumSlices - 1;
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
        [&](size_t a, size_t b) { return values[a] != values[b] ? values[a] > values[b] : a < b; });
    std::vector<bool> shown(items.size(), false);
    for (size_t i = 0; i < kept; ++i)
        shown[order[i]] = true;

    Value grouped = Value::array();
    double rest = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        // A point of the server's that is itself named as the rest goes into the rest, so the pie
        // never shows two slices of that name.
        bool namedAsRest = items[i].isDictionary() && items[i].get("name") == Value(restName);
        // A point named as the rest gives up its place and no other moves up: twelve points with
        // such a one among the nine largest make eight slices and the rest.
        if (shown[i] && !namedAsRest)
            grouped.append(items[i]);
        else
            rest += values[i];
    }
    grouped.append(Value::dictionary({ { "name", restName }, { "value", rest } }));
    return grouped;
}

std::optional<Value> ReportPieSlices::groupedGraphs(const Value& graphs, const Value& graphConfigurations)
{
    if (!graphs.isArray())
        return std::nullopt;
    auto typeOf = [&](const Value& graph) {
        Value type = graph.get("type");
        if (isPresent(type))
            return type;
        Value id = graph.get("graphId");
        std::string wanted = id.isNone() ? std::string() : id.stringValue();
        if (graphConfigurations.isArray()) {
            for (auto& configuration : graphConfigurations.items()) {
                if (configuration.isDictionary() && !configuration.get("Id").isNone() && configuration.get("Id").stringValue() == wanted)
                    return configuration.get("GraphType");
            }
        }
        return Value();
    };

    Value grouped = Value::array();
    bool changed = false;
    for (auto& graph : graphs.items()) {
        Value points = graph.isDictionary() ? graph.get("data") : Value();
        // The order of the tests matters: a graph that is no dictionary has no points and leaves
        // here before typeOf reads its fields.
        if (!points.isArray() || points.count() <= maximumSlices || !isPie(typeOf(graph))) {
            grouped.append(graph);
            continue;
        }
        Value copy = graph.copy();
        copy.set("data", groupedPoints(points));
        grouped.append(copy);
        changed = true;
    }
    if (!changed)
        return std::nullopt;
    return grouped;
}
