// The consultants area: the consultants of consultants.json, keyed by the user's log-on name. A
// consultant's "照片" names an attachment of attachments.json and is answered as the attachment
// itself, so the client fetches the picture like any other file.

#include "devserver/ActionAreas.h"
#include "devserver/ActionTable.h"
#include "devserver/Envelope.h"
#include "devserver/TenantState.h"

namespace devserver {

using namespace envelope;

void registerConsultantActions(ActionTable& table)
{
    table.add("getMyConsultants", [](const Fields&, Json& user, const std::string&, TenantState& tenant) {
        Json answer = Json::array();
        auto found = tenant.consultants.find(textOf(user, "LoginName"));
        if (found == tenant.consultants.end() || !found->is_array())
            return success(std::move(answer));
        for (auto consultant : *found) {
            if (consultant.contains("照片") && consultant["照片"].is_string() && !textOf(consultant, "照片").empty()) {
                Json* attachment = tenant.attachment(textOf(consultant, "照片"));
                consultant["照片"] = attachment ? tenant.attachmentAnswer(*attachment) : Json(nullptr);
            }
            answer.push_back(std::move(consultant));
        }
        return success(std::move(answer));
    });
}

} // namespace devserver
