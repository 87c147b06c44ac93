// The comments area: whether the user's started and handled workflows have new comments so far.

#include "devserver/ActionAreas.h"
#include "devserver/ActionTable.h"
#include "devserver/Envelope.h"
#include "devserver/TenantState.h"

namespace devserver {

using namespace envelope;

void registerCommentActions(ActionTable& table)
{
    table.add("getCommentStatus", [](const Fields&, Json& user, const std::string&, TenantState& tenant) {
        return success(tenant.messagesOf(user)["commentStatus"]);
    });
}

} // namespace devserver
