#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The code of a workflow action. Screens tag their menu items with it and the processor sends it as
// the decimal text "actionResult".
enum class WorkflowActionCode : int64_t {
    SplitApproval = 0,
    Approve = 1,
    Reject = 2,
    Veto = 3,
    Recall = 4,
    Resume = 10,
    Suspend = 11,
    Terminate = 12,
    Save = 100,
    Submit = 101,
};

// The decimal text of the code, as requests carry it.
std::string workflowActionCodeText(WorkflowActionCode);
// The code that a number names; nothing for a number outside the table.
std::optional<WorkflowActionCode> workflowActionCodeFromNumber(int64_t);
// The code that a decimal text names; nothing for any other text.
std::optional<WorkflowActionCode> workflowActionCodeFromText(std::string_view);
