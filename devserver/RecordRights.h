#pragma once

// Who may make, change or delete a form record through the form, attachment and upload actions.
// Internal to the server's sources.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace devserver {

struct TenantState;

// What a request does to a form record: makes a new one, changes a stored one (its values, or its
// files, uploaded or deleted), or deletes it.
enum class RecordChange {
    Create,
    Change,
    Delete,
};

// Why the logged-on user may not make that change to the record of the form template, or none when
// the user may. The server keeps what its own answers say: the template's rights as "getRoleAction"
// answers them (C to make, U to change, D to delete, of a submitted record: the app's form screen
// edits a draft whatever U says, and its list deletes a draft with C or D), a locked record
// ("IsBlock") that nobody changes or deletes, a comment message that only its sender changes or
// deletes, and a workflow instance's main form, which changes with the instance
// (WorkflowEngine::mainFormRefusal). The files of a line of a record's list field, filed under the
// sub-form's id and the line's, are a change of the record that holds the line. A record that is
// not stored (a new one, or files uploaded under a provisional id before it is saved) is checked
// when it is saved.
std::optional<std::string> refusedRecordChange(TenantState&, const nlohmann::ordered_json& user, const std::string& formTplId,
    const std::string& recordId, RecordChange);

// What the logged-on user may do with a stored record, as the refusals above decide it: "C" and
// "R" as the template grants them, "U" and "D" where a change or a deletion would be kept, all as
// truth values. The answers that carry a record's rights (its cells, a report row's link to it)
// give these, so that the app offers what the server keeps.
nlohmann::ordered_json recordRights(TenantState&, const nlohmann::ordered_json& user, const std::string& formTplId, const std::string& recordId);

} // namespace devserver
