#include "net/QXInternetConnecter.h"

#include "foundation/QXCommonUtil.h"
#include "net/QXNetDataModel.h"
#include "net/QXNetNotifications.h"
#include "net/QXServerNotices.h"
#include "platform/base/NotificationCenter.h"

using qx::Value;

namespace {

void postFocusChange()
{
    qx::NotificationCenter::defaultCenter().post(QXNetNotifications::positionFocusChange);
}

// The thing's names as the check and the removal send them: optional values only when present.
Value focusParams(const char* action, const Value& tplType, const Value& tplId, const Value& instanceId, const Value& graphId)
{
    Value params = Value::dictionary({ { "action", action }, { "tplType", tplType }, { "tplId", tplId } });
    if (QXCommonUtil::checkNotNull(instanceId))
        params.set("instanceId", instanceId);
    if (QXCommonUtil::checkNotNull(graphId))
        params.set("graphId", graphId);
    return params;
}

} // namespace

void QXInternetConnecter::checkIsFocusWithTplType(const Value& tplType, const Value& tplId, const Value& instanceId,
    const Value& graphId, FocusDoneBlock checkDoneBlokc)
{
    if (!QXCommonUtil::checkNotNull(tplId))
        return;
    requestWithBaseUrl(
        sessionDataEndpoint(), focusParams("checkIsFocus", tplType, tplId, instanceId, graphId),
        [checkDoneBlokc](const std::shared_ptr<QXNetDataModel>& envelope, const std::string&) {
            if (checkDoneBlokc)
                checkDoneBlokc(envelope->data().boolValue());
        },
        [](const Value& message, const Value&) { QXServerNotices::alertWithTitle("检查关注状态失败", message.stringValue()); },
        {});
}

void QXInternetConnecter::addPositionFocusWithTplType(const Value& tplType, const Value& tplId, const Value& instanceId,
    const Value& graphId, FocusDoneBlock addDoneBlock)
{
    checkIsFocusWithTplType(tplType, tplId, instanceId, graphId, [=](bool followed) {
        if (followed) {
            postFocusChange();
            if (addDoneBlock)
                addDoneBlock(true);
            return;
        }
        // The add sends an instance id whenever one is given, an empty one included.
        Value params = Value::dictionary({ { "action", "addPositionFocus" }, { "tplType", tplType }, { "tplId", tplId } });
        if (!instanceId.isNone())
            params.set("instanceId", instanceId);
        if (QXCommonUtil::checkNotNull(graphId))
            params.set("graphId", graphId);
        requestWithBaseUrl(
            sessionDataEndpoint(), params,
            [addDoneBlock](const std::shared_ptr<QXNetDataModel>&, const std::string&) {
                postFocusChange();
                QXServerNotices::hudCompleteWithTitle("已关注！");
                if (addDoneBlock)
                    addDoneBlock(true);
            },
            [](const Value&, const Value&) { QXServerNotices::alertWithTitle("关注失败！"); }, {});
    });
}

void QXInternetConnecter::removePositionFocusWithTplType(const Value& tplType, const Value& tplId,
    const Value& instanceId, const Value& graphId, FocusDoneBlock addDoneBlock)
{
    checkIsFocusWithTplType(tplType, tplId, instanceId, graphId, [=](bool followed) {
        if (!followed) {
            postFocusChange();
            if (addDoneBlock)
                addDoneBlock(true);
            return;
        }
        requestWithBaseUrl(
            sessionDataEndpoint(), focusParams("cancelPositionFocus", tplType, tplId, instanceId, graphId),
            [addDoneBlock](const std::shared_ptr<QXNetDataModel>&, const std::string&) {
                postFocusChange();
                QXServerNotices::hudCompleteWithTitle("已取消关注！");
                if (addDoneBlock)
                    addDoneBlock(true);
            },
            [](const Value&, const Value&) { QXServerNotices::alertWithTitle("取消关注失败！"); }, {});
    });
}
