#pragma once

#include "platform/base/Value.h"
#include "workflow/WorkflowActionCode.h"

#include <optional>
#include <string>

// One step of an instance's approval history, as "getWFRunResult" lists it: the node, who acted,
// the memo, the action code and the time ("yyyy/MM/dd HH:mm:ss"). It reads the texts the timeline
// shows; a missing or null field reads as empty, and a time that does not parse has no weekday.
class QXWFRunHistoryEntry {
public:
    explicit QXWFRunHistoryEntry(qx::Value entry);

    // The id of the node the step was taken at.
    std::string nodeId() const;
    // The node's name without a group in braces.
    std::string nodeName() const;
    std::string actorName() const;
    std::string actionMemo() const;
    // The "ActionResult" number as the server sent it, and the code it names (none for a missing
    // result or a number outside the table, which the timeline shows without a result).
    int64_t actionResult() const;
    std::optional<WorkflowActionCode> actionCode() const;
    std::string actionTime() const;
    // "日" to "六", or nothing when the time does not parse.
    std::optional<std::string> weekdayName() const;
    // "星期%@\n" with the weekday name (left out when there is none), then the time with each space
    // a line break and each "/" a "-".
    std::string timeLabelText() const;

private:
    qx::Value m_entry;
};
