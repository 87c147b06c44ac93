#pragma once

#include <cstdint>

// What a report cell's data link opens: the "linkType" of a link target.
enum class ReportLinkType : int64_t {
    FormInstance = 1,
    WorkflowInstance = 2,
    Report = 3,
};

// What a row opens as its default record: the "objType" of its default data object.
enum class ReportDataObjectType : int64_t {
    Form = 1,
    Workflow = 2,
};
