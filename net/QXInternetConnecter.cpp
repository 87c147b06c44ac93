#include "net/QXInternetConnecter.h"

#include "foundation/QXCommonUtil.h"
#include "net/QXNetDataModel.h"
#include "net/QXServerNotices.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/JSONReader.h"
#include "platform/base/JSONSizeRefusal.h"
#include "platform/base/Log.h"
#include "platform/base/UUID.h"
#include "platform/net/HTTPClient.h"
#include "platform/net/HTTPFormRequest.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/BackgroundBuild.h"
#include "platform/runtime/DispatchQueue.h"

#include <algorithm>
#include <iterator>

using qx::Value;
using Request = QXInternetConnecter::Request;

namespace {

// What a request that is given up calls: its caller's failure path, with what became of it.
using GiveUpBlock = std::function<void(const Request&, const QXOutcome&)>;

struct Callbacks {
    QXInternetConnecter::RequestBlock started;
    QXInternetConnecter::HeaderReceivedBlock headerReceived;
    QXInternetConnecter::DataReceivedBlock dataReceived;
    QXInternetConnecter::BytesSentBlock bytesSent;
    // The answer arrived / the request ended without one; the sender's adapters to the caller's one
    // finished callback, never the caller's own.
    QXInternetConnecter::RequestBlock completion;
    QXInternetConnecter::RequestBlock failed;
    GiveUpBlock giveUp;
    // The answer is an envelope: it is parsed on the network thread, not on the main run loop.
    bool parsesEnvelope { false };
};

struct SenderState {
    bool mobileDataConsent { false };
    std::vector<Request> pendingRequestQueue;
    std::vector<Request> relogonRequestQueue;
    bool relogonInProgress { false };
    // The status of the answer being judged, kept for the failure handling that follows.
    int statusCode { 0 };
    // The last answer judged was refused only for its size.
    bool answerPastBound { false };
    // Counts resets, so that a replay scheduled before a reset does nothing after it.
    uint64_t generation { 0 };
    std::string objectStorageDomain { "oss.qxbpm-storage.cn" };
    // The user whose session the cookie store holds ("tenant\nuser"), and whether a log-out ended
    // it and its cookies still wait to be cleared.
    std::string cookieOwner;
    bool sessionEnded { false };
};

SenderState& state()
{
    static SenderState s;
    return s;
}

constexpr const char* relogonFlagKey = "isRelogon";
constexpr const char* replayFlagKey = "isReplay";

QXInternetConnecter::Limits& currentLimits()
{
    static QXInternetConnecter::Limits limits;
    return limits;
}
constexpr const char* giveUpKey = "giveUpBlock";
constexpr const char* parsesEnvelopeKey = "parsesEnvelope";

std::string fillFormat(std::string_view format, std::string_view value)
{
    std::string text(format);
    auto at = text.find("%@");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

bool isSessionUserActive()
{
    return QXSessionState::shared().userActive();
}

bool isPasswordErrorMessage(const Value& message)
{
    return QXCommonUtil::checkNotNull(message)
        && message.stringValue() == QXCommonUtil::getLocalizedStringWithKey("passwordError");
}

template<typename T> T userInfoCopy(const Request& request, std::string_view key)
{
    if (auto* value = request->userInfoValue<T>(key))
        return *value;
    return T();
}

Callbacks storedCallbacks(const Request& request)
{
    Callbacks callbacks;
    callbacks.started = userInfoCopy<QXInternetConnecter::RequestBlock>(request, "startBlock");
    callbacks.headerReceived = userInfoCopy<QXInternetConnecter::HeaderReceivedBlock>(request, "headerReceivedBlock");
    callbacks.dataReceived = userInfoCopy<QXInternetConnecter::DataReceivedBlock>(request, "dataReceivedBlock");
    callbacks.bytesSent = userInfoCopy<QXInternetConnecter::BytesSentBlock>(request, "bytesSentBlock");
    callbacks.completion = userInfoCopy<QXInternetConnecter::RequestBlock>(request, "completionBlock");
    callbacks.failed = userInfoCopy<QXInternetConnecter::RequestBlock>(request, "failedBlock");
    callbacks.giveUp = userInfoCopy<GiveUpBlock>(request, giveUpKey);
    callbacks.parsesEnvelope = userInfoCopy<bool>(request, parsesEnvelopeKey);
    return callbacks;
}

// Tells the caller of a request that the sender gave it up. The record goes with it, so that a
// request is given up at most once.
void giveUp(const Request& request, const QXOutcome& outcome)
{
    GiveUpBlock block = userInfoCopy<GiveUpBlock>(request, giveUpKey);
    request->setUserInfo({});
    if (block)
        block(request, outcome);
}

void startRequest(const Request& request)
{
    request->startAsynchronous();
}

Request build(const std::string& baseUrl, const Value& params, const QXInternetConnecter::DataParams& dataParams,
    Callbacks callbacks, bool isReplay = false)
{
    auto& s = state();
    if (qx::Reachability::isInternetReachableViaWiFi())
        s.mobileDataConsent = false;

    Value fields = params.isDictionary() ? params.copy() : Value::dictionary();
    std::string address = baseUrl;
    if (fields.contains("action")) {
        address += "?action=" + fields.get("action").stringValue();
        fields.remove("action");
    }

    auto request = qx::HTTPFormRequest::create(QXInternetConnecter::escapedAddress(address));
    qx::HTTPRequest::UserInfo record;
    record["baseUrl"] = baseUrl;
    if (params.isDictionary())
        record["params"] = params;
    if (!dataParams.empty())
        record["dataParams"] = dataParams;
    if (callbacks.started)
        record["startBlock"] = callbacks.started;
    if (callbacks.headerReceived)
        record["headerReceivedBlock"] = callbacks.headerReceived;
    if (callbacks.dataReceived)
        record["dataReceivedBlock"] = callbacks.dataReceived;
    if (callbacks.bytesSent)
        record["bytesSentBlock"] = callbacks.bytesSent;
    if (callbacks.completion)
        record["completionBlock"] = callbacks.completion;
    if (callbacks.failed)
        record["failedBlock"] = callbacks.failed;
    if (callbacks.giveUp)
        record[giveUpKey] = callbacks.giveUp;
    if (callbacks.parsesEnvelope)
        record[parsesEnvelopeKey] = true;
    if (isReplay)
        record[replayFlagKey] = true;
    request->setUserInfo(std::move(record));
    request->setParsesJSONAnswer(callbacks.parsesEnvelope);
    request->setMaximumJSONValues(QXInternetConnecter::maximumAnswerValues(params));

    for (auto& [key, value] : fields.entries())
        request->addPostValue(key, value.stringValue());
    // One file part at most: a later bytes value replaces an earlier one.
    if (!dataParams.empty())
        request->setData(dataParams.back().second, dataParams.back().first);
    if (!s.objectStorageDomain.empty() && baseUrl.find(s.objectStorageDomain) != std::string::npos)
        request->setPostContentType("multipart/form-data; boundary=0xKhTmLbOuNdArY-" + qx::UUID::createString());

    request->setTimeOutSeconds(QXInternetConnecter::postTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(QXInternetConnecter::retriesOnTimeout);
    auto& limits = currentLimits();
    request->setMaximumAnswerBytes(limits.maximumAnswerBytes);
    std::string action = params.isDictionary() ? params.get("action").stringValue() : std::string();
    request->setSendsOnce(!dataParams.empty() || !QXInternetConnecter::isReadAction(action));
    // An upload may take as long as its file needs; everything else has an answer of a few bytes.
    if (dataParams.empty())
        request->setOverallTimeOutSeconds(limits.envelopeDeadlineSeconds);
    request->setShouldContinueWhenAppEntersBackground(true);

    if (callbacks.started)
        request->setStartedBlock(callbacks.started);
    if (auto block = callbacks.headerReceived)
        request->setHeadersReceivedBlock([block](const Request&, const qx::HTTPHeaders& headers) { block(headers); });
    if (auto block = callbacks.dataReceived)
        request->setDataReceivedBlock([block](const Request&, std::string_view chunk) { block(chunk); });
    if (auto block = callbacks.bytesSent)
        request->setBytesSentBlock([block](const Request&, uint64_t sent, uint64_t total) { block(sent, total); });
    if (callbacks.completion)
        request->setCompletionBlock(callbacks.completion);
    if (callbacks.failed)
        request->setFailedBlock(callbacks.failed);

    QXInternetConnecter::startAsynchronousForRequest(request);
    return request;
}

// Ends a re-logon that did not succeed: the requests held for it are given up.
void endRelogonWithoutSuccess()
{
    auto& s = state();
    s.relogonInProgress = false;
    auto held = std::move(s.relogonRequestQueue);
    s.relogonRequestQueue.clear();
    for (auto& request : held)
        giveUp(request, QXOutcome::transportFailed(QXOutcome::Transport::SessionEnded));
}

void replayHeldRequests()
{
    auto& s = state();
    // New requests are built from the records; the list is emptied first, so that a replayed
    // request answered "请登录" again joins a fresh list and starts a new re-logon.
    auto held = std::move(s.relogonRequestQueue);
    s.relogonRequestQueue.clear();
    s.relogonInProgress = false;
    for (auto& request : held) {
        std::string baseUrl = userInfoCopy<std::string>(request, "baseUrl");
        Value params = userInfoCopy<Value>(request, "params");
        auto dataParams = userInfoCopy<QXInternetConnecter::DataParams>(request, "dataParams");
        Callbacks callbacks = storedCallbacks(request);
        request->setUserInfo({});
        build(baseUrl, params, dataParams, std::move(callbacks), true);
    }
}

// A replay answered "请登录" again: the server takes the log-on but not the session, and another
// re-logon would only go round again. Every held request ends at its caller's failure path, and the
// user is told and brought back to the log-on screen.
void endSessionThatCannotBeRenewed(const Request& request)
{
    giveUp(request, QXOutcome::transportFailed(QXOutcome::Transport::SessionEnded));
    if (isSessionUserActive()) {
        QXSessionState::shared().endSession([] { QXServerNotices::alertWithTitle(QXInternetConnecter::sessionExpiredMessage); });
        return;
    }
    QXInternetConnecter::endHeldRequests();
    QXServerNotices::alertWithTitle(QXInternetConnecter::sessionExpiredMessage);
}

// How a request that ended without an answer came to it, from its error and whether its answer had
// begun (a status arrived).
QXOutcome::Transport transportOf(const Request& request)
{
    const auto& error = request->error();
    if (request->isCancelled() || (error && error->code == qx::HTTPError::Code::Cancelled))
        return QXOutcome::Transport::Cancelled;
    if (!error)
        return QXOutcome::Transport::Unknown;
    bool answerBegan = request->responseStatusCode() > 0;
    switch (error->code) {
    case qx::HTTPError::Code::TimedOut:
        return answerBegan ? QXOutcome::Transport::AnswerTooSlow : QXOutcome::Transport::NoAnswerInTime;
    case qx::HTTPError::Code::ConnectionFailure:
        if (!error->reachedServer)
            return QXOutcome::Transport::NotReached;
        return answerBegan ? QXOutcome::Transport::AnswerCutShort : QXOutcome::Transport::ClosedWithoutAnswer;
    default:
        return QXOutcome::Transport::Unknown;
    }
}

// What became of a request that ended without an answer: an answer past its limit is unreadable;
// a change sent once whose answer was lost on the way (the connection broke, the time ran out, or it
// was cancelled after it had started) may have been stored; anything else is a transport failure.
QXOutcome outcomeWithoutAnswer(const Request& request)
{
    auto code = request->error() ? std::optional(request->error()->code) : std::nullopt;
    if (code == qx::HTTPError::Code::AnswerTooLarge && !request->isCancelled())
        return QXOutcome::unreadableAnswer(request->responseStatusCode());
    bool lost = code == qx::HTTPError::Code::TimedOut || code == qx::HTTPError::Code::ConnectionFailure
        || code == qx::HTTPError::Code::Cancelled;
    return request->sendsOnce() && lost ? QXOutcome::answerLost() : QXOutcome::transportFailed(transportOf(request));
}

// Hands a request's caller how it ended without an answer: an empty envelope and no bytes.
void endWithout(const QXInternetConnecter::AnswerBlock& done, const QXOutcome& outcome)
{
    static const std::string noBytes;
    if (done)
        done({ std::make_shared<QXNetDataModel>(), noBytes }, outcome);
}

// A request of the envelope road that ended without an answer to judge: the caller hears what
// became of it, then the user is told once.
void endWithoutAnswer(const Request& request, const QXInternetConnecter::AnswerBlock& done)
{
    Value params = userInfoCopy<Value>(request, "params");
    bool isRelogon = userInfoCopy<bool>(request, relogonFlagKey);
    request->setUserInfo({});
    auto tell = [&done](const QXOutcome& outcome) { endWithout(done, outcome); };
    std::string action = params.isDictionary() ? params.get("action").stringValue() : std::string();
    bool sentChange = request->sendsOnce() && !isRelogon && action != "logOn";
    // Only the user's own changes are announced as possibly stored: the records the app keeps on its
    // own (this device, what was read) tell nobody to refresh anything.
    bool announcesLoss = sentChange && !QXInternetConnecter::isBookkeepingAction(action);
    if (request->isCancelled()) {
        // Cancelled with every other request (the screen that sent it closed): the caller's failure
        // path runs, nothing is shown. A change that had gone out may have been stored all the
        // same: the caller hears that the outcome is unknown, never that it failed, and the user is
        // told where to look.
        // The request carries the cancel as its error only when the client had started it.
        bool cancelledAfterStart = request->error() && request->error()->code == qx::HTTPError::Code::Cancelled;
        if (sentChange && cancelledAfterStart) {
            tell(QXOutcome::answerLost());
            if (announcesLoss)
                QXServerNotices::alertWithTitle(QXInternetConnecter::unknownOutcomeTitle);
            return;
        }
        tell(QXOutcome::transportFailed(QXOutcome::Transport::Cancelled));
        return;
    }
    if (request->error() && request->error()->code == qx::HTTPError::Code::AnswerTooLarge) {
        // The server answered, with more than any envelope holds: the answer is unusable, the
        // network is not at fault.
        tell(QXOutcome::unreadableAnswer(request->responseStatusCode()));
        QXServerNotices::alertWithTitle(QXInternetConnecter::unreadableAnswerTitle);
        return;
    }
    // A change is sent once; when its answer is lost on the way (the connection broke, the time ran
    // out) the server may have stored it, and only the refreshed list can tell.
    bool lostOnTheWay = request->error()
        && (request->error()->code == qx::HTTPError::Code::TimedOut || request->error()->code == qx::HTTPError::Code::ConnectionFailure);
    bool answerLost = sentChange && lostOnTheWay;
    tell(answerLost ? QXOutcome::answerLost() : QXOutcome::transportFailed(transportOf(request)));
    qx::HTTPClient::shared().cancelAllRequests();
    QXServerNotices::alertWithTitle(answerLost && announcesLoss ? QXInternetConnecter::unknownOutcomeTitle : QXInternetConnecter::networkFailureTitle);
}

// Sends on the envelope road. However the request ends (answered, failed, given up by the sender,
// replayed after a re-logon), done is called once.
Request sendOnEnvelopeRoad(const std::string& baseUrl, const Value& params, QXInternetConnecter::AnswerBlock done)
{
    Callbacks callbacks;
    if (done) {
        auto once = [pending = std::make_shared<QXInternetConnecter::AnswerBlock>(std::move(done))](
                        const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (auto block = std::exchange(*pending, nullptr))
                block(answer, outcome);
        };
        callbacks.completion = [once](const Request& request) { QXInternetConnecter::request(request, once); };
        callbacks.failed = [once](const Request& request) { endWithoutAnswer(request, once); };
        callbacks.giveUp = [once](const Request&, const QXOutcome& outcome) { endWithout(once, outcome); };
    }
    callbacks.parsesEnvelope = true;
    return build(baseUrl, params, {}, std::move(callbacks));
}

std::string statusTitle(int statusCode)
{
    switch (statusCode / 100) {
    case 1:
        return "临时响应，HTTP状态码：" + std::to_string(statusCode);
    case 2:
        // A 2xx answer that is neither a success nor a message: the server's answer is unusable.
        return QXInternetConnecter::unreadableAnswerTitle;
    case 3:
        return "重定向，HTTP状态码：" + std::to_string(statusCode);
    case 4:
        return "请求错误，HTTP状态码：" + std::to_string(statusCode);
    case 5:
        return "服务器错误，HTTP状态码：" + std::to_string(statusCode);
    default:
        return {};
    }
}

bool isAddressCharacter(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=";
    return allowed.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string QXInternetConnecter::dataEndpoint(std::string_view baseUrl)
{
    return fillFormat(dataEndpointFormat, baseUrl);
}

std::string QXInternetConnecter::logonEndpoint(std::string_view baseUrl)
{
    return fillFormat(logonEndpointFormat, baseUrl);
}

std::string QXInternetConnecter::sessionDataEndpoint()
{
    return dataEndpoint(QXSessionState::shared().baseUrl().stringValue());
}

std::string QXInternetConnecter::escapedAddress(std::string_view address)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(address.size());
    for (size_t i = 0; i < address.size(); ++i) {
        auto c = static_cast<unsigned char>(address[i]);
        bool keepsEscape = c == '%' && i + 2 < address.size() && isHexDigit(address[i + 1]) && isHexDigit(address[i + 2]);
        if (isAddressCharacter(c) || keepsEscape) {
            escaped += static_cast<char>(c);
            continue;
        }
        escaped += '%';
        escaped += hex[c >> 4];
        escaped += hex[c & 15];
    }
    return escaped;
}

namespace {

void sendEnvelope(const std::string& baseUrl, const Value& params, QXInternetConnecter::AnswerBlock done)
{
    // Models built off the main queue (a form's lines asking for their files) send once they are
    // published, from the main queue.
    if (auto* build = qx::BackgroundBuild::holding()) {
        build->hold([baseUrl, params, done = std::move(done)]() mutable { sendEnvelope(baseUrl, params, std::move(done)); });
        return;
    }
    sendOnEnvelopeRoad(baseUrl, params, std::move(done));
}

std::string actionOf(const Value& params)
{
    return params.isDictionary() ? params.get("action").stringValue() : std::string();
}

// An answer of the redirect road: the road neither reads it as an envelope nor logs on again, but
// an answer without an address that carries the server's refusal hands the caller that message. A
// redirect without an address names none; any other answer that is no envelope (a gateway's error
// page, a 500) could not be read, and is told as that rather than as a server that named no address.
QXOutcome redirectOutcome(const Request& request)
{
    if (!request->responseHeaders().get("Location").empty())
        return QXOutcome::succeeded();
    int status = request->responseStatusCode();
    if (status / 100 == 3)
        return QXOutcome::succeeded();
    Value answer = qx::JSONReader::read(request->responseData(), nullptr, request->maximumJSONValues());
    if (!answer.isDictionary())
        return QXOutcome::unreadableAnswer(status);
    auto envelope = std::make_shared<QXNetDataModel>();
    envelope->initWithDicData(answer);
    Value message = envelope->message();
    if (envelope->success().boolValue() || answer.get("success").boolValue() || !QXCommonUtil::checkNotNull(message))
        return QXOutcome::succeeded();
    return QXOutcome::refused(message);
}

} // namespace

void QXInternetConnecter::requestWithBaseUrl(const std::string& baseUrl, const Value& params, AnswerBlock done)
{
    if (!done) {
        qx::Log::error("a request of \"" + actionOf(params) + "\" without a completion was not sent: its caller would never hear how it ended");
        return;
    }
    sendEnvelope(baseUrl, params, std::move(done));
}

void QXInternetConnecter::sendWithoutAwaitingAnswer(const std::string& baseUrl, const Value& params, EndedBlock whenEnded)
{
    std::string action = actionOf(params);
    if (!isBookkeepingAction(action)) {
        qx::Log::error("\"" + action + "\" was not sent without awaiting its answer: its caller must hear how it ended");
        return;
    }
    sendEnvelope(baseUrl, params, [whenEnded = std::move(whenEnded)](const QXEnvelopeAnswer&, const QXOutcome&) {
        if (whenEnded)
            whenEnded();
    });
}

void QXInternetConnecter::redirectRequestWithBaseUrl(const std::string& baseUrl, const Value& params,
    RedirectFinishedBlock finishedBlock)
{
    Callbacks callbacks;
    if (finishedBlock) {
        // However the request ends (answered, failed, given up by the sender), the caller hears once.
        auto finish = [pending = std::make_shared<RedirectFinishedBlock>(std::move(finishedBlock))](
                          const qx::HTTPHeaders& headers, const QXOutcome& outcome) {
            if (auto block = std::exchange(*pending, nullptr))
                block(headers, outcome);
        };
        callbacks.completion = [finish](const Request& request) { finish(request->responseHeaders(), redirectOutcome(request)); };
        callbacks.failed = [finish](const Request& request) { finish({}, outcomeWithoutAnswer(request)); };
        callbacks.giveUp = [finish](const Request&, const QXOutcome& outcome) { finish({}, outcome); };
    }
    build(baseUrl, params, {}, std::move(callbacks));
}

void QXInternetConnecter::uploadFileWithBaseUrl(const std::string& baseUrl, const Value& params,
    const DataParams& dataParams, RequestBlock startedBlock, BytesSentBlock bytesSentBlock, RequestFinishedBlock finishedBlock)
{
    Callbacks callbacks;
    callbacks.started = std::move(startedBlock);
    callbacks.bytesSent = std::move(bytesSentBlock);
    if (finishedBlock) {
        callbacks.completion = [finishedBlock](const Request& request) { finishedBlock(request, QXOutcome::succeeded()); };
        callbacks.failed = [finishedBlock](const Request& request) { finishedBlock(request, outcomeWithoutAnswer(request)); };
        callbacks.giveUp = finishedBlock;
    }
    build(baseUrl, params, dataParams, std::move(callbacks));
}

Request QXInternetConnecter::downloadFileWithUrl(const std::string& url, HeaderReceivedBlock headerReceivedBlock,
    DataReceivedBlock dataReceivedBlock, RequestFinishedBlock finishedBlock)
{
    std::string address;
    address.reserve(url.size());
    for (char c : url) {
        if (c == ' ')
            address += "%20";
        else if (c == '+')
            address += "%2b";
        else
            address += c;
    }
    auto request = qx::HTTPRequest::create(std::move(address));
    request->setTimeOutSeconds(downloadTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(retriesOnTimeout);
    request->setMinimumSpeed(limits().minimumDownloadBytesPerSecond, limits().minimumDownloadSpeedSeconds);
    request->setMaximumAnswerBytes(limits().maximumAnswerBytes);
    request->setShouldContinueWhenAppEntersBackground(true);
    if (headerReceivedBlock)
        request->setHeadersReceivedBlock(
            [block = std::move(headerReceivedBlock)](const Request&, const qx::HTTPHeaders& headers) { block(headers); });
    if (dataReceivedBlock)
        request->setDataReceivedBlock([block = std::move(dataReceivedBlock)](const Request&, std::string_view chunk) { block(chunk); });
    if (finishedBlock) {
        request->setCompletionBlock([finishedBlock](const Request& request) { finishedBlock(request, QXOutcome::succeeded()); });
        request->setFailedBlock([finishedBlock](const Request& request) { finishedBlock(request, outcomeWithoutAnswer(request)); });
    }
    startRequest(request);
    return request;
}

void QXInternetConnecter::startAsynchronousForRequest(const Request& request)
{
    auto& s = state();
    if (s.mobileDataConsent || !qx::Reachability::isInternetReachableViaWWAN()) {
        startRequest(request);
        return;
    }
    s.pendingRequestQueue.push_back(request);
    if (s.pendingRequestQueue.size() != 1)
        return;
    uint64_t generation = s.generation;
    QXServerNotices::ask("温馨提示", "您当前没有连接WiFi，继续访问会产生手机流量，是否继续？", "取消", "继续",
        [generation](int64_t index) {
            auto& s = state();
            if (generation != s.generation)
                return;
            auto waiting = std::move(s.pendingRequestQueue);
            s.pendingRequestQueue.clear();
            if (index == 1) {
                s.mobileDataConsent = true;
                for (auto& request : waiting)
                    startRequest(request);
                return;
            }
            QXServerNotices::hudDismiss();
            // The refused requests still end: each caller hears of it through its failure path.
            for (auto& request : waiting) {
                request->cancel();
                giveUp(request, QXOutcome::transportFailed(QXOutcome::Transport::Cancelled));
            }
        });
}

void QXInternetConnecter::request(const Request& request, const AnswerBlock& done)
{
    auto& s = state();
    s.statusCode = request->responseStatusCode();
    // The HTTP client has parsed the envelope on its network thread; a request that did not ask
    // for that (one built before it started, in a test) is parsed here.
    std::string readError;
    Value answer = request->hasResponseJSON() ? request->responseJSON() : qx::JSONReader::read(request->responseData(), &readError, request->maximumJSONValues());
    s.answerPastBound = false;
    if (!answer.isContainer()) {
        // Why it is none is read again only here, where the answer has failed: refused for its size
        // alone, it is too large rather than unreadable.
        if (request->hasResponseJSON())
            qx::JSONReader::read(request->responseData(), &readError, request->maximumJSONValues());
        s.answerPastBound = qx::jsonRefusedForItsSize(readError);
    }
    if (!answer.isContainer())
        answer = {};
    auto envelope = std::make_shared<QXNetDataModel>();
    envelope->initWithDicData(answer);

    if (envelope->success().boolValue() || answer.get("success").boolValue()) {
        Value params = userInfoCopy<Value>(request, "params");
        std::string action = params.isDictionary() ? params.get("action").stringValue() : std::string();
        AnswerData expected = expectedAnswerData(action);
        // A list answered as null, or left out, has no rows: every caller reads it as the empty list,
        // and one that looks for a record it may not take as proof of absence is told.
        bool listAnsweredNull = expected == AnswerData::List && envelope->data().isNoneOrNull();
        if (listAnsweredNull)
            envelope->setData(Value::array());
        if (!holdsExpectedData(expected, envelope->data())) {
            // A list that is not a list (a text, a number, a dictionary) is no empty list: the caller
            // keeps what it shows, and the user hears that the answer could not be read.
            request->setUserInfo({});
            endWithout(done, QXOutcome::unreadableAnswer(s.statusCode));
            QXServerNotices::alertWithTitle(unreadableAnswerTitle);
            return;
        }
        request->setUserInfo({});
        if (done) {
            // A caller's fault must not stop the sender or the requests after this one.
            try {
                done({ envelope, request->responseData(), listAnsweredNull }, QXOutcome::succeeded());
            } catch (...) {
                qx::Log::caughtException("a request's completion");
            }
        }
        return;
    }

    Value message = envelope->message();
    bool passwordChanged = isSessionUserActive() && isPasswordErrorMessage(message);
    if (QXCommonUtil::checkNotNull(message) && message.stringValue() != sessionExpiredMessage && !passwordChanged)
        endWithout(done, QXOutcome::refused(message));
    getNetDataFaildWithErrorMessage(message, request);
}

void QXInternetConnecter::getNetDataFaildWithErrorMessage(const Value& message, const Request& faildRequest)
{
    auto& s = state();
    bool isRelogon = userInfoCopy<bool>(faildRequest, relogonFlagKey);

    if (QXCommonUtil::checkNotNull(message)) {
        Value params = userInfoCopy<Value>(faildRequest, "params");
        std::string action = params.isDictionary() ? params.get("action").stringValue() : std::string();
        if (message.stringValue() == sessionExpiredMessage && (action == "logOff" || action == "terminalUnRegister")) {
            // The requests of a log-out meet a session that is over already: logging on again would
            // only start it anew after the user has logged out.
            giveUp(faildRequest, QXOutcome::transportFailed(QXOutcome::Transport::SessionEnded));
            return;
        }
        if (message.stringValue() == sessionExpiredMessage && !isRelogon && userInfoCopy<bool>(faildRequest, replayFlagKey)) {
            endSessionThatCannotBeRenewed(faildRequest);
            return;
        }
        if (message.stringValue() == sessionExpiredMessage && !isRelogon) {
            s.relogonRequestQueue.push_back(faildRequest);
            if (!s.relogonInProgress) {
                s.relogonInProgress = true;
                relogon();
            }
            return;
        }
        if (isSessionUserActive() && isPasswordErrorMessage(message)) {
            // The caller was not told the message (the alert below tells the user), but it still
            // hears that its request ended, so a save's completion runs.
            if (!isRelogon)
                giveUp(faildRequest, QXOutcome::transportFailed(QXOutcome::Transport::SessionEnded));
            QXSessionState::shared().endSession([] { QXServerNotices::alertWithTitle("登录密码已被修改"); });
        }
        if (isRelogon)
            endRelogonWithoutSuccess();
        return;
    }

    GiveUpBlock block = userInfoCopy<GiveUpBlock>(faildRequest, giveUpKey);
    faildRequest->setUserInfo({});
    // An answer refused only for its size is told as too large, not as one that cannot be read.
    std::string title = s.answerPastBound ? std::string(answerTooLargeTitle) : statusTitle(s.statusCode);
    if (!title.empty())
        QXServerNotices::alertWithTitle(title);
    // The caller hears that the server answered with something other than the protocol's envelope.
    if (block)
        block(faildRequest, QXOutcome::unreadableAnswer(s.statusCode));
    if (isRelogon)
        endRelogonWithoutSuccess();
}

void QXInternetConnecter::relogon()
{
    auto& session = QXSessionState::shared();
    auto user = session.currentUser();
    Value params = Value::dictionary({ { "action", "logOn" }, { "tenantName", user->tenantLoginName() },
        { "userName", user->userLoginName() } });
    if (QXCommonUtil::checkNotNull(user->password()))
        params.set("password", user->password());

    uint64_t generation = state().generation;
    auto request = sendOnEnvelopeRoad(
        logonEndpoint(session.baseUrl().stringValue()), params,
        [generation](const QXEnvelopeAnswer&, const QXOutcome& outcome) {
            // A refusal ends the re-logon in the sender's own handling of it, whatever the message.
            if (outcome.wasRefused())
                return;
            if (!outcome.success()) {
                endRelogonWithoutSuccess();
                return;
            }
            // The new session cookie is what counts; the server needs a moment before it honours it.
            qx::DispatchQueue::main()->asyncAfter(relogonReplayDelay, [generation] {
                if (generation == state().generation)
                    replayHeldRequests();
            });
        });
    request->setUserInfoValue(relogonFlagKey, true);
}

const QXInternetConnecter::Limits& QXInternetConnecter::limits()
{
    return currentLimits();
}

void QXInternetConnecter::setLimits(Limits limits)
{
    currentLimits() = limits;
}

size_t QXInternetConnecter::maximumAnswerValues(const Value& params)
{
    std::string action = params.isDictionary() ? params.get("action").stringValue() : std::string();
    if (action == "getFileAttachments" || action == "getAttachmentOfArticleById")
        return maximumAttachmentListValues;
    int64_t rows = params.isDictionary() ? params.get("limit").integerValue() : 0;
    size_t bound = qx::JSONReader::defaultMaximumElements;
    if (rows > 0 && static_cast<size_t>(rows) < (bound - maximumEnvelopeValues) / maximumValuesPerRow)
        bound = static_cast<size_t>(rows) * maximumValuesPerRow + maximumEnvelopeValues;
    return bound;
}

QXInternetConnecter::AnswerData QXInternetConnecter::expectedAnswerData(std::string_view action)
{
    static constexpr std::string_view lists[] = { "getDetailToDoList", "getPositionFocus", "getAllMyMessage", "getListArticle",
        "getListFormData", "getListWorkflowData" };
    if (std::find(std::begin(lists), std::end(lists), action) != std::end(lists))
        return AnswerData::List;
    if (action == "getMyMessageCount")
        return AnswerData::Dictionary;
    return AnswerData::Any;
}

bool QXInternetConnecter::holdsExpectedData(AnswerData expected, const Value& data)
{
    switch (expected) {
    case AnswerData::List:
        return data.isArray();
    case AnswerData::Dictionary:
        return data.isDictionary();
    case AnswerData::Any:
        return true;
    }
    return true;
}

bool QXInternetConnecter::isReadAction(std::string_view action)
{
    if (action == "doReportQuery")
        return true;
    for (std::string_view prefix : { "get", "check", "query", "search", "download" }) {
        if (action.substr(0, prefix.size()) == prefix)
            return true;
    }
    return false;
}

bool QXInternetConnecter::isBookkeepingAction(std::string_view action)
{
    for (std::string_view bookkeeping : { "terminalRegister", "terminalUnRegister", "logOff", "updateCommentStatus", "updateMessageStatusByType" }) {
        if (action == bookkeeping)
            return true;
    }
    return false;
}

bool QXInternetConnecter::allowedHTTPRequest()
{
    return qx::Reachability::isInternetReachableViaWiFi()
        || (qx::Reachability::isInternetReachableViaWWAN() && state().mobileDataConsent);
}

const std::string& QXInternetConnecter::objectStorageDomain()
{
    return state().objectStorageDomain;
}

void QXInternetConnecter::setObjectStorageDomain(std::string domain)
{
    state().objectStorageDomain = std::move(domain);
}

bool QXInternetConnecter::mobileDataConsent()
{
    return state().mobileDataConsent;
}

size_t QXInternetConnecter::pendingRequestCount()
{
    return state().pendingRequestQueue.size();
}

size_t QXInternetConnecter::relogonRequestCount()
{
    return state().relogonRequestQueue.size();
}

bool QXInternetConnecter::relogonInProgress()
{
    return state().relogonInProgress;
}

void QXInternetConnecter::endHeldRequests()
{
    auto& s = state();
    // The replay timer and the consent question check the generation: theirs has ended.
    ++s.generation;
    s.relogonInProgress = false;
    auto held = std::move(s.relogonRequestQueue);
    s.relogonRequestQueue.clear();
    auto waiting = std::move(s.pendingRequestQueue);
    s.pendingRequestQueue.clear();
    for (auto& request : waiting) {
        request->cancel();
        giveUp(request, QXOutcome::transportFailed(QXOutcome::Transport::Cancelled));
    }
    for (auto& request : held)
        giveUp(request, QXOutcome::transportFailed(QXOutcome::Transport::Cancelled));
}

void QXInternetConnecter::cancelAllRequests()
{
    endHeldRequests();
    qx::HTTPClient::shared().cancelAllRequests();
}

void QXInternetConnecter::sessionEnded()
{
    state().sessionEnded = true;
}

void QXInternetConnecter::logOffEnded()
{
    auto& s = state();
    if (!s.sessionEnded)
        return;
    s.sessionEnded = false;
    s.cookieOwner.clear();
    qx::HTTPClient::shared().clearCookies();
}

void QXInternetConnecter::willLogOn(const std::string& tenant, const std::string& user)
{
    auto& s = state();
    std::string owner = tenant + "\n" + user;
    if (s.sessionEnded || (!s.cookieOwner.empty() && s.cookieOwner != owner)) {
        s.sessionEnded = false;
        s.cookieOwner.clear();
        qx::HTTPClient::shared().clearCookies();
    }
}

void QXInternetConnecter::didLogOn(const std::string& tenant, const std::string& user)
{
    state().cookieOwner = tenant + "\n" + user;
}

void QXInternetConnecter::resetState()
{
    auto& s = state();
    uint64_t generation = s.generation + 1;
    std::string domain = s.objectStorageDomain;
    s = SenderState();
    s.generation = generation;
    s.objectStorageDomain = std::move(domain);
    currentLimits() = Limits();
}
