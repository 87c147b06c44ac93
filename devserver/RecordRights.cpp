#include "devserver/RecordRights.h"

#include "devserver/Envelope.h"
#include "devserver/TenantState.h"

namespace devserver {

using namespace envelope;

std::optional<std::string> refusedRecordChange(TenantState& tenant, const Json& user, const std::string& formTplId, const std::string& recordId,
    RecordChange change)
{
    std::string login = textOf(user, "LoginName");
    if (change != RecordChange::Create && !tenant.forms->instanceCells(formTplId, recordId))
        return std::nullopt;
    if (tenant.comments && formTplId == tenant.comments->storageFormId() && change != RecordChange::Create) {
        auto sender = tenant.comments->senderOf(recordId);
        if (sender && !equalsIgnoringCase(*sender, login))
            return (change == RecordChange::Delete ? "只能删除自己发送的评论：" : "只能修改自己发送的评论：") + recordId;
    }
    switch (change) {
    case RecordChange::Create:
        if (!tenant.grants(formTplId, "C"))
            return "您没有新建这条数据的权限！";
        return std::nullopt;
    case RecordChange::Change:
        if (!tenant.grants(formTplId, "U"))
            return "您没有修改这条数据的权限！";
        break;
    case RecordChange::Delete:
        if (!tenant.grants(formTplId, "D"))
            return "您没有删除这条数据的权限！";
        break;
    }
    if (auto title = tenant.forms->lockedTitle(formTplId, recordId))
        return "单据[" + *title + "]已锁定，" + (change == RecordChange::Delete ? "不能删除" : "不能修改");
    if (!tenant.workflows)
        return std::nullopt;
    return tenant.workflows->mainFormRefusal(formTplId, recordId, login, change == RecordChange::Delete);
}

} // namespace devserver
