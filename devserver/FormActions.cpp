// The forms area: templates, instances, lists and option lists (FormStore) and the field rules'
// server look-ups (RuleLookups), from data/forms.

#include "devserver/ActionAreas.h"
#include "devserver/ActionTable.h"
#include "devserver/Envelope.h"
#include "devserver/RecordRights.h"
#include "devserver/TenantState.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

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

// A file that a form's picture or attachment field, or a line's column, uploaded under a provisional
// id ("temp_" and a UUID, the value the form data carries for such a field): once the form is saved
// it belongs to the saved instance (an empty owner), or to the line of that id, which asks for it
// under its own id from then on, as a stored line's columns always do.
struct ProvisionalFile {
    std::string formId;
    std::string provisionalId;
    std::string owner;
};

// The provisional files that a save's form data names, read before the save takes its lines. A
// list field's lines arrive under the sub-form's id; a deleted line and a line without an id own
// nothing.
std::vector<ProvisionalFile> provisionalFiles(const std::string& formTplId, const Json& data)
{
    std::vector<ProvisionalFile> files;
    if (!data.is_object())
        return files;
    auto isProvisional = [](const Json& value) { return value.is_string() && value.get_ref<const std::string&>().rfind("temp_", 0) == 0; };
    for (auto& [key, value] : data.items()) {
        if (!value.is_array()) {
            if (isProvisional(value))
                files.push_back({ formTplId, value.get<std::string>(), {} });
            continue;
        }
        for (auto& line : value) {
            if (!line.is_object() || textOf(line, "Action") == "delete")
                continue;
            for (auto& [column, cell] : line.items()) {
                if (!isProvisional(cell))
                    continue;
                std::string owner = textOf(line, "Id");
                if (!owner.empty())
                    files.push_back({ key, cell.get<std::string>(), owner });
            }
        }
    }
    return files;
}

void claimProvisionalFiles(const std::vector<ProvisionalFile>& files, const std::string& instanceId, TenantState& tenant)
{
    if (!tenant.attachments.is_array())
        return;
    for (auto& file : files) {
        for (auto& attachment : tenant.attachments) {
            if (textOf(attachment, "FormId") == file.formId && textOf(attachment, "InstanceId") == file.provisionalId)
                attachment["InstanceId"] = file.owner.empty() ? instanceId : file.owner;
        }
    }
}

// The refusal of a save or deletion that names a record the user may not make, change or delete
// (RecordRights), none for any other request. A deletion names its records by "|"-separated ids,
// and is refused whole for one of them.
std::optional<std::string> refusedByRights(const std::string& action, const Fields& fields, const Json& user, TenantState& tenant)
{
    std::string formTplId = field(fields, "formTplId").value_or("");
    if (action == "saveFormData") {
        std::string recordId = field(fields, "formInstanceId").value_or("");
        return refusedRecordChange(tenant, user, formTplId, recordId, recordId.empty() ? RecordChange::Create : RecordChange::Change);
    }
    if (action == "deleteFormDatas") {
        std::string ids = field(fields, "ids").value_or("");
        size_t from = 0;
        while (from <= ids.size()) {
            size_t to = std::min(ids.find('|', from), ids.size());
            std::string recordId = ids.substr(from, to - from);
            if (auto refusal = refusedRecordChange(tenant, user, formTplId, recordId, RecordChange::Delete))
                return refusal;
            from = to + 1;
        }
    }
    return std::nullopt;
}

// A comment message's sender is the session's user: a message that names another user as its
// sender ("CmtUserId") is refused, whoever the record would be shown as.
std::optional<std::string> refusedSender(const Fields& fields, const Json& data, const Json& user, const TenantState& tenant)
{
    if (!tenant.comments || field(fields, "formTplId").value_or("") != tenant.comments->storageFormId() || !data.is_object())
        return std::nullopt;
    auto named = data.find(tenant.comments->fieldNameForCaption("UserId"));
    if (named == data.end() || named->is_null() || (named->is_string() && named->get_ref<const std::string&>().empty()))
        return std::nullopt;
    if (text(*named) != textOf(user, "Id"))
        return "评论的发送人不是当前用户：" + text(*named);
    return std::nullopt;
}

// A record's cells as "getFormData" answers them to the user. A field's C, U and D (a list field's
// adding, changing and deleting of lines) and a list field's rights to change its lines' columns
// are all changes of the record: where the server would refuse a change of it (a locked record, a
// running instance's form to one who takes no part), the cells grant none of them, so that the
// form offers no change the server would refuse. Reading (R) stays as stored.
Answer formDataAnswer(const Fields& fields, const Json& user, TenantState& tenant)
{
    std::string formTplId = field(fields, "formTplId").value_or("");
    std::string recordId = field(fields, "formInstanceId").value_or("");
    const Json* stored = tenant.forms->instanceCells(formTplId, recordId);
    if (!stored)
        return failure("表单实例不存在");
    Json cells = *stored;
    if (!refusedRecordChange(tenant, user, formTplId, recordId, RecordChange::Change))
        return success(std::move(cells));
    for (auto& cell : cells) {
        if (!cell.is_object())
            continue;
        for (const char* right : { "C", "U", "D" }) {
            if (cell.contains(right))
                cell[right] = false;
        }
        auto columns = cell.find("roleAction");
        if (columns == cell.end() || !columns->is_array())
            continue;
        for (auto& column : *columns) {
            if (column.is_object() && column.contains("U"))
                column["U"] = false;
        }
    }
    return success(std::move(cells));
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
            FormStore::Saver saver = tenant.saver(user);
            if (auto refusal = refusedByRights(name, fields, user, tenant))
                return failure(*refusal);
            // The answers that carry rights give the template's as "getRoleAction" answers them, and
            // a record's as the refusals decide them.
            if (name == "getListFormData")
                return tenant.forms->listFormData(fields, tenant.roleActions(field(fields, "formTplId").value_or("")));
            if (name == "getFormData")
                return formDataAnswer(fields, user, tenant);
            if (name == "saveFormData") {
                Json& data = tenant.jsonField(fields, "JsonFormData", "{}");
                if (auto refusal = refusedSender(fields, data, user, tenant))
                    return failure(*refusal);
                if (tenant.comments && field(fields, "formTplId").value_or("") == tenant.comments->storageFormId())
                    tenant.comments->signAsSender(data, user, field(fields, "formInstanceId").value_or("").empty());
                auto files = provisionalFiles(field(fields, "formTplId").value_or(""), data);
                // The save takes the lines out of the form data; its plain fields stay for the
                // comment store.
                Answer answer = tenant.forms->saveFormData(fields, data, saver);
                if (auto instanceId = savedInstanceId(answer)) {
                    claimProvisionalFiles(files, *instanceId, tenant);
                    if (tenant.comments)
                        tenant.comments->formSaved(fields, data, *instanceId, textOf(user, "LoginName"), tenant);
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
