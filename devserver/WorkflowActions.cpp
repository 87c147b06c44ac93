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
        return pageOf(tenant.perUser(tenant.todos, textOf(user, "LoginName"), Json::array()), fields);
    });
    WorkflowEngine::registerActions(table);
}

} // namespace devserver
