/*
 * Converts action codes to and from decimal text; text is parsed to a number first, so both
 * lookups end in the same table.
 */
#include "workflow/WorkflowActionCode.h"

#include "platform/base/CodeTable.h"

#include <charconv>

namespace {

using enum WorkflowActionCode;

constexpr qx::CodeTable workflowActionCodes { SplitApproval, Approve, Reject, Veto, Recall, Resume, Suspend, Terminate, Save, Submit };

} // namespace

std::string workflowActionCodeText(WorkflowActionCode code)
{
    return std::to_string(static_cast<int64_t>(code));
}

std::optional<WorkflowActionCode> workflowActionCodeFromText(std::string_view text)
{
    int64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be a number: "12a" stops at the "a" and gives nothing, as do empty text
    // and a number too large for 64 bits.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return workflowActionCodeFromNumber(number);
}

std::optional<WorkflowActionCode> workflowActionCodeFromNumber(int64_t number)
{
    return workflowActionCodes.fromNumber(number);
}
