#pragma once

#include "platform/base/CodeTable.h"
#include "platform/base/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The data types of a report query condition.
enum class ReportQueryDataType : int64_t {
    Text = 0,
    Number = 1,
    Date = 2,
    Choice = 3, // an address or a choice list
};

inline constexpr qx::CodeTable reportQueryDataTypeCodes { ReportQueryDataType::Text, ReportQueryDataType::Number, ReportQueryDataType::Date,
    ReportQueryDataType::Choice };

// The data type a condition's "dataType" names; none when it is absent, null or a number outside
// the table.
inline std::optional<ReportQueryDataType> reportQueryDataTypeFromValue(const qx::Value& value)
{
    return reportQueryDataTypeCodes.fromValue(value);
}

// The operators of report queries. A label is what the user sees and what a condition's `Operator`
// holds; a code is what the query string carries.
class ReportOperator {
public:
    ReportOperator() = delete;

    // The labels the query row offers for a data type, in order (text for an unknown type).
    static const std::vector<std::string>& labelsForDataType(std::optional<ReportQueryDataType> dataType);
    // The code of a label; none for "全部" and for a text that is no label.
    static qx::Value codeForLabel(std::string_view label);
    // The label of a code: "range" is "时间段" for a date condition and "数值范围" otherwise; none for
    // a text that is no code.
    static qx::Value labelForCode(std::string_view code, std::optional<ReportQueryDataType> dataType);
    // Whether the code names a period of the calendar (本年 to 上周): such a date condition narrows
    // the query without any value.
    static bool isPeriod(std::string_view code);
    // The two-way map: every label that has a code to its code, and every code back to its label.
    static qx::Value operatorsMap();

    static constexpr const char* range = "range";
    static constexpr const char* input = "input";
    static constexpr const char* select = "select";
};
