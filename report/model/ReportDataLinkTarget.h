#pragma once

#include "platform/base/CodeTable.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <optional>

// What a report cell's data link opens: the "linkType" of a link target.
enum class ReportLinkType : int64_t {
    FormInstance = 1,
    WorkflowInstance = 2,
    Report = 3,
};

inline constexpr qx::CodeTable reportLinkTypeCodes { ReportLinkType::FormInstance, ReportLinkType::WorkflowInstance, ReportLinkType::Report };

// What a link target's "linkType" names; none when it is absent, null or a number outside the table,
// so a link of a kind this client does not know opens nothing.
inline std::optional<ReportLinkType> reportLinkTypeFromValue(const qx::Value& value)
{
    return reportLinkTypeCodes.fromValue(value);
}

// What a row opens as its default record: the "objType" of its default data object.
enum class ReportDataObjectType : int64_t {
    Form = 1,
    Workflow = 2,
};

inline constexpr qx::CodeTable reportDataObjectTypeCodes { ReportDataObjectType::Form, ReportDataObjectType::Workflow };

// What a default data object's "objType" names; none when it is absent, null or outside the table.
inline std::optional<ReportDataObjectType> reportDataObjectTypeFromValue(const qx::Value& value)
{
    return reportDataObjectTypeCodes.fromValue(value);
}
