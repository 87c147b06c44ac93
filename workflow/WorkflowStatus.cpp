#include "workflow/WorkflowStatus.h"

#include <array>

namespace {

constexpr std::array<const char*, 5> statusTexts { "完成", "挂起", "终止", "创建", "运行" };

}

std::optional<WorkflowStatus> workflowStatusFromValue(const qx::Value& value)
{
    if (!value.isNumber() && !value.isString())
        return std::nullopt;
    switch (static_cast<WorkflowStatus>(value.integerValue())) {
    case WorkflowStatus::Completed:
    case WorkflowStatus::Suspended:
    case WorkflowStatus::Terminated:
    case WorkflowStatus::Created:
    case WorkflowStatus::Running:
        return static_cast<WorkflowStatus>(value.integerValue());
    }
    return std::nullopt;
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
