/*
 * Translates between the operator labels of a report query row and the codes of the query string.
 * One static table of label and code pairs drives both lookups and the two-way map. "range"
 * belongs to two labels, so the way back from that code needs the condition's data type or a fixed
 * choice. The label lists per data type are kept apart from the table, so a new operator has to be
 * entered in both places to be offered and translated.
 */
#include "report/model/ReportOperator.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Every label with its code, in the order the map lists them; "全部" has none.
const std::vector<std::pair<std::string, std::string>>& labelCodes()
{
    static const std::vector<std::pair<std::string, std::string>> table {
        { "选择", "select" }, { "输入", "input" }, { "等于", "=" }, { "不等于", "<>" }, { "大于", ">" }, { "小于", "<" },
        { "大于等于", ">=" }, { "小于等于", "<=" }, { "包含", "like" }, { "不包含", "not like" }, { "数值范围", "range" },
        { "时间段", "range" }, { "本年", "ThisYear" }, { "本季度", "ThisQuarter" }, { "本月", "ThisMonth" },
        { "本周", "ThisWeek" }, { "上一年", "LastYear" }, { "上一季度", "LastQuarter" }, { "上月", "LastMonth" },
        { "上周", "LastWeek" },
    };
    return table;
}

} // namespace

const std::vector<std::string>& ReportOperator::labelsForDataType(std::optional<ReportQueryDataType> dataType)
{
    static const std::vector<std::string> text { "等于", "不等于", "大于", "小于", "大于等于", "小于等于", "包含", "不包含" };
    static const std::vector<std::string> number { "等于", "不等于", "大于", "小于", "大于等于", "小于等于", "数值范围" };
    static const std::vector<std::string> date { "时间段", "等于", "不等于", "大于", "小于", "大于等于", "小于等于", "全部",
        "本年", "本季度", "本月", "本周", "上一年", "上一季度", "上月", "上周" };
    static const std::vector<std::string> choice { "选择", "输入" };
    switch (dataType.value_or(ReportQueryDataType::Text)) {
    case ReportQueryDataType::Number:
        return number;
    case ReportQueryDataType::Date:
        return date;
    case ReportQueryDataType::Choice:
        return choice;
    case ReportQueryDataType::Text:
        break;
    }
    return text;
}

qx::Value ReportOperator::codeForLabel(std::string_view label)
{
    for (auto& [name, code] : labelCodes()) {
        if (name == label)
            return qx::Value(code);
    }
    return {};
}

qx::Value ReportOperator::labelForCode(std::string_view code, std::optional<ReportQueryDataType> dataType)
{
    // Has to come before the search: the table lists "数值范围" ahead of "时间段", so the loop would
    // answer the number label for a date condition too. With no data type the comparison is false
    // and the number label is the answer.
    if (code == range)
        return qx::Value(dataType == ReportQueryDataType::Date ? "时间段" : "数值范围");
    for (auto& [name, entry] : labelCodes()) {
        if (entry == code)
            return qx::Value(name);
    }
    return {};
}

bool ReportOperator::isPeriod(std::string_view code)
{
    static constexpr std::string_view periods[] { "ThisYear", "ThisQuarter", "ThisMonth", "ThisWeek", "LastYear", "LastQuarter", "LastMonth",
        "LastWeek" };
    return std::find(std::begin(periods), std::end(periods), code) != std::end(periods);
}

qx::Value ReportOperator::operatorsMap()
{
    qx::Value map = qx::Value::dictionary();
    for (auto& [name, code] : labelCodes())
        map.set(name, code);
    // The reverse entries go in second and skip a key that is there already, so the first label
    // listed for a code keeps it.
    for (auto& [name, code] : labelCodes()) {
        if (!map.contains(code))
            map.set(code, name);
    }
    // Fixes the label of the shared code whatever the order of the table: this map has no data
    // type to choose by.
    map.set(range, "数值范围");
    return map;
}
