#pragma once

#include "platform/base/Value.h"

#include <cstdint>
#include <string>

// The state of a workflow instance, as the server numbers it.
enum class WorkflowStatus : int64_t {
    Completed = 1,
    Suspended = 2,
    Terminated = 3,
    Created = 4,
    Running = 5,
};

// The text the lists and screens show for a status ("完成", "挂起", "终止", "创建", "运行"). A number
// outside the table, or no number at all, has the empty text, so a server that grows a new status
// cannot make a list index past the table.
std::string workflowStatusText(const qx::Value& status);
std::string workflowStatusText(WorkflowStatus);
