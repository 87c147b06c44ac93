// The workflow area: the user's to-do rows so far.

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
}

} // namespace devserver
