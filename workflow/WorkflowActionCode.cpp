#include "workflow/WorkflowActionCode.h"

#include <charconv>

std::string workflowActionCodeText(WorkflowActionCode code)
{
    return std::to_string(static_cast<int64_t>(code));
}

std::optional<WorkflowActionCode> workflowActionCodeFromText(std::string_view text)
{
    int64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return workflowActionCodeFromNumber(number);
}

std::optional<WorkflowActionCode> workflowActionCodeFromNumber(int64_t number)
{
    switch (static_cast<WorkflowActionCode>(number)) {
    case WorkflowActionCode::SplitApproval:
    case WorkflowActionCode::Approve:
    case WorkflowActionCode::Reject:
    case WorkflowActionCode::Veto:
    case WorkflowActionCode::Recall:
    case WorkflowActionCode::Resume:
    case WorkflowActionCode::Suspend:
    case WorkflowActionCode::Terminate:
    case WorkflowActionCode::Save:
    case WorkflowActionCode::Submit:
        return static_cast<WorkflowActionCode>(number);
    }
    return std::nullopt;
}
