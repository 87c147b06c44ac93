// The forms area: templates, instances, lists and option lists (FormStore) and the field rules'
// server look-ups (RuleLookups), from data/forms.

#include "devserver/ActionAreas.h"
#include "devserver/ActionTable.h"
#include "devserver/Envelope.h"
#include "devserver/TenantState.h"

#include <algorithm>

namespace devserver {

using namespace envelope;

void registerFormActions(ActionTable& table)
{
    // The form store answers these itself; the names are listed here so that the table knows them.
    static const char* const actions[] = {
        "getFormTemplate", "getFormData", "saveFormData", "getListFormData", "deleteFormDatas",
        "getDictionaryDatas", "getListDataSource", "getPositionsByRoleId", "getWareHouses", "getActiveFormTpls",
        "getReportActiveTemplates", "getGraphConfigurationsByReportTemplateId", "getRoles", "getListEntityField",
        "getListSubEntityForm",
        // The field rules' look-ups.
        "getNameByValue", "getReportColumnSummary", "getRefListData", "getDataRefference", "getProductPropertiesByProductNumber",
        "getProductNumberByProductProperties",
    };
    for (const char* action : actions) {
        table.add(action, [name = std::string(action)](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
            std::string time = tenant.now();
            std::replace(time.begin(), time.end(), '/', '-');
            FormStore::Saver saver { user.value("LoginName", ""), user.value("Name", ""), time };
            auto answer = tenant.forms->perform(name, fields, saver);
            return answer ? *answer : unknownAction(name);
        });
    }
}

} // namespace devserver
