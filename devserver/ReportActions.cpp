// The reports area: the integrated report entries so far.

#include "devserver/ActionAreas.h"
#include "devserver/ActionTable.h"
#include "devserver/Envelope.h"
#include "devserver/TenantState.h"

namespace devserver {

using namespace envelope;

void registerReportActions(ActionTable& table)
{
    table.add("getIntegrateReportTplList", [](const Fields&, Json&, const std::string&, TenantState& tenant) {
        return success(tenant.globals["integrateReports"]);
    });
}

} // namespace devserver
