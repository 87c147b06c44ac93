#include "devserver/RecordRights.h"

#include "devserver/Envelope.h"
#include "devserver/TenantState.h"

namespace devserver {

using namespace envelope;

std::optional<std::string> refusedRecordChange(TenantState& tenant, const Json& user, const std::string& formTplId, const std::string& recordId,
    RecordChange change)
{
    std::string login = textOf(user, "LoginName");
    // A comment message is its sender's, whether it is a record of the store or a message of the
    // threads the data set writes.
    if (tenant.comments && change != RecordChange::Create && formTplId == tenant.comments->storageFormId()) {
        auto sender = tenant.comments->senderOf(recordId);
        if (sender && !equalsIgnoringCase(*sender, login))
            return (change == RecordChange::Delete ? "只能删除自己发送的评论：" : "只能修改自己发送的评论：") + recordId;
    }
    if (change == RecordChange::Create) {
        if (!tenant.grants(formTplId, "C"))
            return "您没有新建这条数据的权限！";
        return std::nullopt;
    }
    auto record = tenant.forms->recordState(formTplId, recordId);
    if (!record) {
        // A line of a record's list field is no record: its files are filed under the sub-form's
        // id and the line's, and putting or taking them changes the record that holds the line. A
        // delete of an id that is no record deletes nothing, so the records are not searched for it
        // (a delete may name tens of thousands of ids).
        if (change != RecordChange::Change)
            return std::nullopt;
        for (auto& [holderTplId, holderId] : tenant.forms->recordsHoldingLine(formTplId, recordId)) {
            if (auto refusal = refusedRecordChange(tenant, user, holderTplId, holderId, RecordChange::Change))
                return refusal;
        }
        return std::nullopt;
    }
    // The template's U and D are rights on submitted records: the form screen edits a draft whatever
    // U says, and the list, which offers its deletion with C or D, deletes a draft with either.
    if (change == RecordChange::Change && !record->draft && !tenant.grants(formTplId, "U"))
        return "您没有修改这条数据的权限！";
    if (change == RecordChange::Delete && !tenant.grants(formTplId, "D") && !(record->draft && tenant.grants(formTplId, "C")))
        return "您没有删除这条数据的权限！";
    if (record->lockedTitle)
        return "单据[" + *record->lockedTitle + "]已锁定，" + (change == RecordChange::Delete ? "不能删除" : "不能修改");
    if (!tenant.workflows)
        return std::nullopt;
    return tenant.workflows->mainFormRefusal(formTplId, recordId, login, change == RecordChange::Delete);
}

Json recordRights(TenantState& tenant, const Json& user, const std::string& formTplId, const std::string& recordId)
{
    return { { "C", tenant.grants(formTplId, "C") }, { "R", tenant.grants(formTplId, "R") },
        { "U", !refusedRecordChange(tenant, user, formTplId, recordId, RecordChange::Change) },
        { "D", !refusedRecordChange(tenant, user, formTplId, recordId, RecordChange::Delete) } };
}

} // namespace devserver
