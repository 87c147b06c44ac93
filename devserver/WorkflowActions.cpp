// The workflow area: the user's to-do rows (todos.json), and the workflow engine's templates,
// instances, actions and organisation trees (data/workflow), which keep those rows in step.

#include "devserver/ActionAreas.h"
#include "devserver/ActionTable.h"
#include "devserver/Envelope.h"
#include "devserver/TenantState.h"

namespace devserver {

using namespace envelope;

void registerWorkflowActions(ActionTable& table)
{
    table.add("getDetailToDoList", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        // A position may keep a to-do list of its own ("TodoList" names it in todos.json).
        std::string list = textOf(tenant.currentPosition(user), "TodoList");
        Json rows = tenant.perUser(tenant.todos, list.empty() ? textOf(user, "LoginName") : list, Json::array());
        // A row's comment count and new-message mark are its thread's as it stands, for this user.
        for (auto& row : rows)
            tenant.markComments(row, textOf(user, "LoginName"));
        return pageOf(rows, fields);
    });
    WorkflowEngine::registerActions(table);
}

} // namespace devserver
