/*
 * Turns a server value into a status and a status into its display text, with empty text when
 * there is no status.
 */
#include "workflow/WorkflowStatus.h"

#include "platform/base/CodeTable.h"

#include <array>

namespace {

constexpr qx::CodeTable workflowStatusCodes { WorkflowStatus::Completed, WorkflowStatus::Suspended, WorkflowStatus::Terminated,
    WorkflowStatus::Created, WorkflowStatus::Running };

// Must keep the order of the status numbers, which start at 1: Suspended is 2 and reads index 1,
// "挂起".
constexpr std::array<const char*, 5> statusTexts { "完成", "挂起", "终止", "创建", "运行" };

}

std::optional<WorkflowStatus> workflowStatusFromValue(const qx::Value& value)
{
    return workflowStatusCodes.fromValue(value);
}

std::string workflowStatusText(std::optional<WorkflowStatus> status)
{
    if (!status)
        return {};
    return statusTexts[static_cast<size_t>(static_cast<int64_t>(*status) - 1)];
}

std::string workflowStatusText(const qx::Value& status)
{
    return workflowStatusText(workflowStatusFromValue(status));
}
