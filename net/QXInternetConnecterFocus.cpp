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
    const Value& graphId, FocusCheckBlock checkDoneBlokc)
{
    if (!QXCommonUtil::checkNotNull(tplId))
        return;
    requestWithBaseUrl(
        sessionDataEndpoint(), focusParams("checkIsFocus", tplType, tplId, instanceId, graphId),
        [checkDoneBlokc](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (outcome.wasRefused())
                QXServerNotices::alertWithTitle("检查关注状态失败", outcome.message().stringValue());
            if (checkDoneBlokc)
                checkDoneBlokc(outcome.success() && answer.envelope->data().boolValue(), outcome);
        });
}

namespace {

// Sends a follow change that the check found needed; the refusal shows under the change's own title.
void sendFocusChange(const Value& params, const char* doneTitle, const char* refusedTitle, QXInternetConnecter::FocusDoneBlock done)
{
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        [doneTitle, refusedTitle, done](const QXEnvelopeAnswer&, const QXOutcome& outcome) {
            if (outcome.success()) {
                postFocusChange();
                QXServerNotices::hudCompleteWithTitle(doneTitle);
            } else if (outcome.wasRefused())
                QXServerNotices::alertWithTitle(refusedTitle);
            if (done)
                done(outcome);
        });
}

} // namespace

void QXInternetConnecter::addPositionFocusWithTplType(const Value& tplType, const Value& tplId, const Value& instanceId,
    const Value& graphId, FocusDoneBlock addDoneBlock)
{
    checkIsFocusWithTplType(tplType, tplId, instanceId, graphId, [=](bool followed, const QXOutcome& checked) {
        if (!checked.success()) {
            if (addDoneBlock)
                addDoneBlock(checked);
            return;
        }
        if (followed) {
            postFocusChange();
            if (addDoneBlock)
                addDoneBlock(QXOutcome::succeeded());
            return;
        }
        // The add sends an instance id whenever one is given, an empty one included.
        Value params = Value::dictionary({ { "action", "addPositionFocus" }, { "tplType", tplType }, { "tplId", tplId } });
        if (!instanceId.isNone())
            params.set("instanceId", instanceId);
        if (QXCommonUtil::checkNotNull(graphId))
            params.set("graphId", graphId);
        sendFocusChange(params, "已关注！", "关注失败！", addDoneBlock);
    });
}

void QXInternetConnecter::removePositionFocusWithTplType(const Value& tplType, const Value& tplId,
    const Value& instanceId, const Value& graphId, FocusDoneBlock addDoneBlock)
{
    checkIsFocusWithTplType(tplType, tplId, instanceId, graphId, [=](bool followed, const QXOutcome& checked) {
        if (!checked.success()) {
            if (addDoneBlock)
                addDoneBlock(checked);
            return;
        }
        if (!followed) {
            postFocusChange();
            if (addDoneBlock)
                addDoneBlock(QXOutcome::succeeded());
            return;
        }
        sendFocusChange(focusParams("cancelPositionFocus", tplType, tplId, instanceId, graphId), "已取消关注！", "取消关注失败！",
            addDoneBlock);
    });
}
