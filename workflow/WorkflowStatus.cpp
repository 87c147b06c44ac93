#include "workflow/WorkflowStatus.h"

#include <array>

namespace {

constexpr std::array<const char*, 5> statusTexts { "完成", "挂起", "终止", "创建", "运行" };

}

std::string workflowStatusText(WorkflowStatus status)
{
    auto index = static_cast<int64_t>(status) - 1;
    if (index < 0 || index >= static_cast<int64_t>(statusTexts.size()))
        return {};
    return statusTexts[static_cast<size_t>(index)];
}

std::string workflowStatusText(const qx::Value& status)
{
    if (!status.isNumber() && !status.isString())
        return {};
    return workflowStatusText(static_cast<WorkflowStatus>(status.integerValue()));
}
