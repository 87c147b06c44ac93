/*
 * Turns server actions into calls that answer through a completion block. The look-ups build a
 * dictionary naming the "action", pass it to send, and unpack the answer in a lambda, most of them
 * after endedInFailure has dealt with a failed request. The global refreshes put their results
 * into the shared session state instead, and leave it untouched on failure. Terminal registration
 * sends its request without waiting for an answer. The product builder has to be installed before
 * products are requested, since it is consulted when the answer arrives.
 */
#include "net/QXDataService.h"

#include "foundation/QXCommonUtil.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXRoleActionModel.h"
#include "net/QXServerNotices.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/Bundle.h"
#include "platform/base/Date.h"
#include "platform/base/UserDefaults.h"
#include "platform/services/Analytics.h"

#include <charconv>

using qx::Value;

namespace {

constexpr const char* updateAlertShowingKey = "AppUploadMessageShowing";
constexpr const char* serverTimeFormat = "yyyy/MM/dd HH:mm:ss";

// The builder sits in a function-local static, created on first use, so installing it does not
// depend on the order in which static objects are initialised. It is empty until
// setProductDetailFactory runs.
QXDataService::RecordFactory& productDetailFactory()
{
    static QXDataService::RecordFactory factory;
    return factory;
}

void send(const Value& params, QXInternetConnecter::AnswerBlock done)
{
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(), params, std::move(done));
}

// Ends an operation whose request failed: the server's message shows under the title (the sender
// has shown every other failure), and the caller hears the outcome with no result. Says whether it
// failed.
template <typename Result, typename Done>
bool endedInFailure(const QXOutcome& outcome, const char* title, const Done& done)
{
    if (outcome.success())
        return false;
    if (!outcome.shownBySender())
        QXServerNotices::alertWithTitle(title, outcome.message().stringValue());
    // Result() is a null pointer or a value holding nothing. Its type cannot be deduced from the
    // arguments, so each caller names it explicitly.
    if (done)
        done(Result(), outcome);
    return true;
}

// The numbers of a dotted version text; a part that is no number counts as 0.
std::vector<long> versionParts(std::string_view version)
{
    std::vector<long> parts;
    size_t start = 0;
    // The bound includes size() so that an empty last part is still read: "1." gives 1 and 0, and
    // an empty text gives a single 0. For "1.10" start goes 0, 2, 5, and 5 is past the size of 4,
    // which ends the loop.
    while (start <= version.size()) {
        size_t end = version.find('.', start);
        if (end == std::string_view::npos)
            end = version.size();
        // The initial 0 matters: from_chars leaves it alone when the part has no leading number or
        // the number overflows. It stops at the first character that does not fit, so "3b" counts
        // as 3.
        long number = 0;
        auto part = version.substr(start, end - start);
        std::from_chars(part.data(), part.data() + part.size(), number);
        parts.push_back(number);
        start = end + 1;
    }
    return parts;
}

} // namespace

void QXDataService::setProductDetailFactory(RecordFactory factory)
{
    productDetailFactory() = std::move(factory);
}


void QXDataService::getInstanceRoleActionWithTplId(const Value& tplId, int64_t tplType, RoleActionDoneBlock getDoneBlock)
{
    send(Value::dictionary({ { "action", "getRoleAction" }, { "tplType", tplType }, { "tplId", tplId } }),
        [getDoneBlock](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            // The envelope is read only after this check, once the outcome is known to be a
            // success.
            if (endedInFailure<std::shared_ptr<QXRoleActionModel>>(outcome, "获取权限信息失败", getDoneBlock))
                return;
            if (getDoneBlock)
                getDoneBlock(QXBaseModel::modelWithDicData<QXRoleActionModel>(answer.envelope->data()), outcome);
        });
}

void QXDataService::getUserBaseInfoWithUserId(const Value& userId, ValueDoneBlock getDoneBlock)
{
    // The caller hears a failure too, with no data; what to show of it is the caller's.
    send(Value::dictionary({ { "action", "getUserBaseInfo" }, { "userId", userId } }),
        [getDoneBlock](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (getDoneBlock)
                getDoneBlock(outcome.success() ? answer.envelope->data() : Value(), outcome);
        });
}

void QXDataService::getFormAttachmentsWithFormTplId(const Value& formTplId, const Value& formInstanceId,
    const Value& formFieldName, ValueDoneBlock getDoneBlock)
{
    send(Value::dictionary({ { "action", "getFileAttachments" }, { "formTplId", formTplId }, { "instanceId", formInstanceId },
             { "conditionField", formFieldName } }),
        [getDoneBlock](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (endedInFailure<Value>(outcome, "获取附件列表失败", getDoneBlock))
                return;
            if (getDoneBlock)
                getDoneBlock(answer.envelope->data(), outcome);
        });
}

void QXDataService::deleteFormAttachmentsWithFormTplId(const Value& formTplId, const Value& attachmentsIds,
    EnvelopeDoneBlock finishedBlock)
{
    send(Value::dictionary({ { "action", "deleteFileAttatchments" }, { "formTplId", formTplId }, { "ids", attachmentsIds } }),
        [finishedBlock](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (endedInFailure<std::shared_ptr<QXNetDataModel>>(outcome, "删除附件失败", finishedBlock))
                return;
            // Hands on the whole envelope, not just its data as the look-ups above do.
            if (finishedBlock)
                finishedBlock(answer.envelope, outcome);
        });
}

// Starts every refresh without waiting for one to finish before the next, so their answers may
// come in any order. Configurations already cached stay usable until a new answer replaces them.
void QXDataService::freshGlobalBaseMessages()
{
    createClientConfigCache();
    checkAppVersion();
    getProductsInfo();
    getIntegrateReportTplList();
    for (const char* name : { attendanceConfigName, "地图轨迹功能配置", "平面图展示功能配置", "评论功能配置" })
        getClientConfigWithFunctionName(name);
}

bool QXDataService::isNewerVersion(std::string_view onlineVersion, std::string_view localVersion)
{
    auto online = versionParts(onlineVersion);
    auto local = versionParts(localVersion);
    size_t count = std::max(online.size(), local.size());
    // Padding with zeros makes "1.2" and "1.2.0" equal; without it the shorter list would compare
    // as the older version.
    online.resize(count, 0);
    local.resize(count, 0);
    // Vectors compare element by element and the first difference decides: local 1.9.5 against
    // online 1.10 becomes {1,9,5} < {1,10,0}, true because 9 < 10.
    return local < online;
}

void QXDataService::checkAppVersion()
{
    auto& defaults = qx::UserDefaults::standardUserDefaults();
    // The flag is set while the question is on screen, so a refresh in the meantime does not stack
    // a second alert on it.
    if (defaults.boolValue(updateAlertShowingKey))
        return;
    auto& analytics = qx::Analytics::shared();
    // The online parameter acts as a switch: until it is true, no update is offered, whatever the
    // versions say.
    if (!analytics.onlineParameter("AppSubmited").boolValue())
        return;
    std::string onlineVersion = analytics.onlineParameter("AppVersion").stringValue();
    std::string localVersion = qx::Bundle::mainBundle().version();
    // Versions compare part by part, so that 2.0 is newer than 1.10.
    if (!isNewerVersion(onlineVersion, localVersion))
        return;

    std::string message = "版本" + onlineVersion + "提供更新啦！\n" + analytics.onlineParameter("NewVersionMessage").stringValue();
    // Marked before it shows: a presenter without a window answers at once, and the answer clears it.
    defaults.set(updateAlertShowingKey, Value(true));
    QXServerNotices::ask("更新提示", message, "暂时忽略", "去更新", [](int64_t index) {
        // Cleared for either answer, so choosing to ignore the update is not remembered and a
        // later check asks again.
        qx::UserDefaults::standardUserDefaults().set(updateAlertShowingKey, Value(false));
        if (index == 1)
            QXSessionState::shared().presentWebPage("版本更新", qx::Analytics::shared().onlineParameter("AppDownloadUrl"));
    });
}

void QXDataService::getProductsInfo(OutcomeDoneBlock done)
{
    // A failure keeps the products known before; the sender has told the user what it tells.
    send(Value::dictionary({ { "action", "getProductFields" } }), [done](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
        if (!outcome.success()) {
            if (done)
                done(outcome);
            return;
        }
        std::vector<std::shared_ptr<QXBaseModel>> products;
        // Without a builder the list stays empty and still replaces the products in the session.
        if (auto& factory = productDetailFactory()) {
            for (auto& item : answer.envelope->data().items()) {
                // An item for which the builder returns null is left out, so the session's list
                // holds no null entries from here.
                if (auto product = factory(item))
                    products.push_back(std::move(product));
            }
        }
        QXSessionState::shared().setProductsArray(std::move(products));
        if (done)
            done(outcome);
    });
}

void QXDataService::getIntegrateReportTplList()
{
    // A failure keeps the list known before.
    send(Value::dictionary({ { "action", "getIntegrateReportTplList" } }), [](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
        if (outcome.success())
            QXSessionState::shared().setIntegrateReportDic(answer.envelope->data());
    });
}

void QXDataService::terminalRegister()
{
    Value token = qx::UserDefaults::standardUserDefaults().object("deviceToken");
    // Without a device token there is nothing to register, and no request goes out.
    if (!QXCommonUtil::checkNotNull(token))
        return;
    auto user = QXSessionState::shared().currentUser();
    QXInternetConnecter::sendWithoutAwaitingAnswer(QXInternetConnecter::sessionDataEndpoint(),
        Value::dictionary({ { "action", "terminalRegister" }, { "terminalType", "1" }, { "terminalToken", token },
            { "tenantId", user->tenantId() }, { "tenantName", user->tenantLoginName() }, { "userId", user->userId() },
            { "userName", user->userLoginName() } }));
}

void QXDataService::terminalUnRegister()
{
    Value token = qx::UserDefaults::standardUserDefaults().object("deviceToken");
    if (!QXCommonUtil::checkNotNull(token))
        return;
    // The user is read at the time of the call, so this has to run while the user who is logging
    // off is still the session's current one.
    auto user = QXSessionState::shared().currentUser();
    QXInternetConnecter::sendWithoutAwaitingAnswer(QXInternetConnecter::sessionDataEndpoint(),
        Value::dictionary({ { "action", "terminalUnRegister" }, { "terminalToken", token }, { "tenantId", user->tenantId() },
            { "userId", user->userId() } }));
}

void QXDataService::getServerTimeWithFinishedBlock(ServerTimeDoneBlock done)
{
    send(Value::dictionary({ { "action", "getServerTime" } }), [done](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
        if (!done)
            return;
        if (!outcome.success()) {
            done(qx::Date::now(), outcome);
            return;
        }
        // Read from the raw bytes of the answer, not through the envelope as elsewhere.
        Value text = QXCommonUtil::jsonWithData(answer.bytes).get("data");
        // A value that is not a string skips the parser and counts as unreadable, so the caller
        // then gets a failed outcome although the request itself succeeded.
        auto time = text.isString() ? qx::Date::parse(text.asString(), serverTimeFormat) : std::nullopt;
        // A time that cannot be read is no time at all: the caller gets the device's, and NO.
        if (time)
            done(*time, outcome);
        else
            done(qx::Date::now(), QXOutcome::failed());
    });
}
