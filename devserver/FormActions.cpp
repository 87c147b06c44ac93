// The forms area: templates, instances, lists and option lists (FormStore) and the field rules'
// server look-ups (RuleLookups), from data/forms.

#include "devserver/ActionAreas.h"
#include "devserver/ActionTable.h"
#include "devserver/Envelope.h"
#include "devserver/TenantState.h"

#include <algorithm>
#include <optional>
#include <string>

namespace devserver {

using namespace envelope;

namespace {

// The id of the record a successful save answered with, or none.
std::optional<std::string> savedInstanceId(const Answer& answer)
{
    Json dto = envelope::parseJson(answer.body);
    if (!dto.is_object() || !dto["dto"].is_object() || !dto["dto"].value("success", false) || !dto["dto"]["data"].is_string())
        return std::nullopt;
    return dto["dto"]["data"].get<std::string>();
}

// The files that a new form's picture and attachment fields uploaded under a provisional instance
// id ("temp_" and a UUID, the value the form data carries for such a field) belong to the saved
// instance from now on, and those of a new line's columns to the line.
void claimProvisionalFiles(const Fields& fields, const Json& data, const std::string& instanceId, TenantState& tenant)
{
    std::string formTplId = field(fields, "formTplId").value_or("");
    if (!data.is_object() || !tenant.attachments.is_array())
        return;
    auto claim = [&tenant](const std::string& formId, const Json& value, const std::string& owner) {
        if (!value.is_string() || value.get<std::string>().rfind("temp_", 0) != 0)
            return;
        for (auto& attachment : tenant.attachments) {
            if (textOf(attachment, "FormId") == formId && textOf(attachment, "InstanceId") == value.get<std::string>())
                attachment["InstanceId"] = owner;
        }
    };
    for (auto& [key, value] : data.items()) {
        if (!value.is_array()) {
            claim(formTplId, value, instanceId);
            continue;
        }
        // A list field's lines arrive under the sub-form's id. A created line's picture and
        // attachment columns uploaded their files under a provisional id of their own; once saved,
        // the line asks for them under its own id, as a stored line's columns always do.
        for (auto& line : value) {
            if (!line.is_object() || textOf(line, "Action") == "delete" || textOf(line, "Id").empty())
                continue;
            for (auto& [column, cell] : line.items())
                claim(key, cell, textOf(line, "Id"));
        }
    }
}

// The name a record's creator and last modifier are listed by: the department of the user's
// current position, a hyphen and the user's name ("销售部-张伟"), as the stored records name theirs;
// the name alone for a user without a department.
std::string signedName(const TenantState& tenant, const Json& user)
{
    std::string department = textOf(tenant.currentPosition(user), "OUName");
    std::string name = textOf(user, "Name");
    return department.empty() ? name : department + "-" + name;
}

} // namespace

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
            FormStore::Saver saver { user.value("Id", ""), signedName(tenant, user), tenant.now() };
            if (name == "saveFormData") {
                const Json& data = tenant.jsonField(fields, "JsonFormData", "{}");
                Answer answer = tenant.forms->saveFormData(fields, data, saver);
                if (auto instanceId = savedInstanceId(answer)) {
                    claimProvisionalFiles(fields, data, *instanceId, tenant);
                    if (tenant.comments)
                        tenant.comments->formSaved(fields, data, *instanceId, tenant);
                }
                return answer;
            }
            auto answer = tenant.forms->perform(name, fields, saver);
            return answer ? *answer : unknownAction(name);
        });
    }
    // A save of a long form carries megabytes of lines.
    table.readAhead("saveFormData", "JsonFormData");
}

} // namespace devserver
