#pragma once

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>

// The state of a workflow instance, as the server numbers it.
enum class WorkflowStatus : int64_t {
    Completed = 1,
    Suspended = 2,
    Terminated = 3,
    Created = 4,
    Running = 5,
};

// The status a server record holds: a number or a decimal text naming one of the five. Anything
// else (no status, a null, a number the table does not know) is no status at all, so a server that
// grows a new status is shown as unknown rather than as a neighbour's.
std::optional<WorkflowStatus> workflowStatusFromValue(const qx::Value&);

// The text the lists and screens show for a status ("完成", "挂起", "终止", "创建", "运行"). A number
// outside the table, or no number at all, has the empty text, so a server that grows a new status
// cannot make a list index past the table.
std::string workflowStatusText(std::optional<WorkflowStatus>);
std::string workflowStatusText(const qx::Value& status);
