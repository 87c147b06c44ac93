#include "net/QXInternetConnecter.h"

#include "foundation/QXCommonUtil.h"
#include "net/QXNetDataModel.h"
#include "net/QXNetNotifications.h"
#include "net/QXServerAlertHold.h"
#include "net/QXServerNotices.h"
#include "platform/base/NotificationCenter.h"
#include "platform/runtime/RunLoop.h"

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

// What a follow change names, and whether it follows or gives up following.
struct FocusChange {
    Value tplType;
    Value tplId;
    Value instanceId;
    Value graphId;
    bool follow;
};

// Sends a follow change that the check found needed; the refusal shows under the change's own title.
// A change whose answer was lost may have been made: the state is read again, and a change found made
// ends as one that succeeded, so the screen shows what the server holds.
void sendFocusChange(const Value& params, const FocusChange& change, const char* doneTitle, const char* refusedTitle, QXInternetConnecter::FocusDoneBlock done)
{
    // A change found made is told as made, the one message of the tap: the sender's "提交结果未知"
    // waits until the state is read again, and is left out then.
    auto alerts = std::make_shared<QXServerAlertHold>();
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        [change, doneTitle, refusedTitle, done, alerts](const QXEnvelopeAnswer&, const QXOutcome& outcome) {
            if (!outcome.mayHaveBeenStored())
                alerts->release();
            if (outcome.success()) {
                postFocusChange();
                QXServerNotices::hudCompleteWithTitle(doneTitle);
            } else if (outcome.wasRefused())
                QXServerNotices::alertWithTitle(refusedTitle);
            if (outcome.mayHaveBeenStored()) {
                // On the next turn: after a lost answer the sender cancels every running request
                // once this block has returned.
                qx::RunLoop::main().post([change, doneTitle, outcome, done, alerts] {
                    QXInternetConnecter::checkIsFocusWithTplType(change.tplType, change.tplId, change.instanceId, change.graphId,
                        [change, doneTitle, outcome, done, alerts](bool followed, const QXOutcome& checked) {
                            bool made = checked.success() && followed == change.follow;
                            if (made)
                                alerts->takeAlerts();
                            alerts->release();
                            if (made) {
                                postFocusChange();
                                QXServerNotices::hudCompleteWithTitle(doneTitle);
                            }
                            if (done)
                                done(made ? QXOutcome::succeeded() : outcome);
                        });
                });
                return;
            }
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
        sendFocusChange(params, { tplType, tplId, instanceId, graphId, true }, "已关注！", "关注失败！", addDoneBlock);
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
        sendFocusChange(focusParams("cancelPositionFocus", tplType, tplId, instanceId, graphId), { tplType, tplId, instanceId, graphId, false },
            "已取消关注！", "取消关注失败！", addDoneBlock);
    });
}
