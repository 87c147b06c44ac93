#include "report/model/ReportPageGroups.h"

#include "report/model/ReportText.h"

#include <map>
#include <string>
#include <vector>

using qx::Value;

namespace {

// A value as the grid's line names it: the text of a text or a number, nothing for a missing one.
std::string groupKey(const Value& value)
{
    if (value.isNone() || value.isNull())
        return {};
    return value.stringValue();
}

// The text of a group's line: the group's size when the page holds the whole group, else the
// count of its rows on this page, said to be that.
std::string groupTitle(const Value& value, int64_t rowsOnPage, bool wholeGroup)
{
    std::string name = groupKey(value);
    if (name.empty())
        name = "（空）";
    if (wholeGroup)
        return name + " (" + std::to_string(rowsOnPage) + ")";
    return name + " (本页 " + std::to_string(rowsOnPage) + " 条)";
}

} // namespace

Value ReportPageGroups::groups(const Value& rows, const Value& groupField, int64_t start, int64_t total)
{
    Value list = Value::array();
    if (!ReportText::isPresent(groupField) || !rows.isArray())
        return list;
    std::string field = groupField.stringValue();
    std::vector<Value> kept;
    bool anyHasField = false;
    for (auto& row : rows.items()) {
        if (!row.isDictionary())
            continue;
        anyHasField |= row.contains(field);
        kept.push_back(row);
    }
    if (!anyHasField || kept.empty())
        return list;

    struct Group {
        Value value;
        std::vector<int64_t> rows;
    };
    std::vector<Group> order;
    std::map<std::string, size_t> byKey;
    for (size_t index = 0; index < kept.size(); ++index) {
        Value value = kept[index].get(field);
        auto [found, added] = byKey.try_emplace(groupKey(value), order.size());
        if (added)
            order.push_back({ value, {} });
        order[found->second].rows.push_back(static_cast<int64_t>(index));
    }

    // The groups of the page's first and last rows may go on past the page's edges.
    int64_t shown = static_cast<int64_t>(kept.size());
    bool rowsBefore = start > 0;
    bool rowsAfter = start + shown < total;
    size_t firstGroup = byKey[groupKey(kept.front().get(field))];
    size_t lastGroup = byKey[groupKey(kept.back().get(field))];
    for (size_t index = 0; index < order.size(); ++index) {
        bool whole = !(rowsBefore && index == firstGroup) && !(rowsAfter && index == lastGroup);
        Value indexes = Value::array();
        for (int64_t row : order[index].rows)
            indexes.append(Value(row));
        list.append(Value::dictionary({ { "t", groupTitle(order[index].value, static_cast<int64_t>(order[index].rows.size()), whole) }, { "r", indexes } }));
    }
    return list;
}
