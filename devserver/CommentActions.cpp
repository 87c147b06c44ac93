// The comments area: whether the user's started and handled workflows have new comments, the
// participants of a thread, and the read mark a thread gets after each poll. The messages
// themselves are records of the comment storage form and rows of the comment report (CommentStore).

#include "devserver/ActionAreas.h"
#include "devserver/ActionTable.h"
#include "devserver/Envelope.h"
#include "devserver/TenantState.h"

#include <algorithm>

namespace devserver {

using namespace envelope;

void registerCommentActions(ActionTable& table)
{
    // Whether the threads of the instances the user started, and of those the user acted on, hold
    // messages newer than the user's last read update of each.
    table.add("getCommentStatus", [](const Fields&, Json& user, const std::string&, TenantState& tenant) {
        std::string login = textOf(user, "LoginName");
        auto anyNew = [&](bool started) {
            if (!tenant.comments)
                return false;
            auto ids = tenant.workflows->instancesOf(login, started);
            return std::any_of(ids.begin(), ids.end(), [&](const std::string& id) { return tenant.comments->hasNewMessages(login, id); });
        };
        return success({ { "StartNodeMsg", anyNew(true) }, { "ActorNodeMsg", anyNew(false) } });
    });

    table.add("updateCommentStatus", [](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
        std::string missing;
        requiredField(fields, "objTplId", missing);
        std::string instanceId = requiredField(fields, "objInstanceId", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        if (!tenant.comments)
            return failure("系统未配置沟通功能");
        tenant.comments->markRead(textOf(user, "LoginName"), instanceId);
        return success(true);
    });

    table.add("getCommentActors", [](const Fields& fields, Json&, const std::string&, TenantState& tenant) {
        std::string missing;
        requiredField(fields, "objTplId", missing);
        std::string instanceId = requiredField(fields, "objInstanceId", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        auto participants = tenant.workflows->participants(instanceId);
        if (!participants)
            return failure("流程实例不存在");
        return success(std::move(*participants));
    });
}

} // namespace devserver
