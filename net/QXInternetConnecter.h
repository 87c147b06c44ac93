#pragma once

#include "net/QXEnvelopeAnswer.h"
#include "net/QXOutcome.h"
#include "platform/base/Value.h"
#include "platform/net/HTTPRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QXNetDataModel;

// The one HTTP sender of the system. Every server call goes through it on one of four roads:
//
// - the envelope road posts a parameter dictionary and judges the JSON answer by its envelope: the
//   caller hears success, the server's message, or a transport failure; the sender shows the
//   generic failures itself, logs on again and replays when the session has expired;
// - the redirect road posts and hands the unfollowed redirect's headers to the caller;
// - the upload road posts a file with progress and hands the finished request back unjudged;
// - the download road fetches a full address chunk by chunk.
//
// Each road ends once for its caller, with a QXOutcome (beside the road's own result: the envelope,
// the headers, the finished request).
//
// Every POST passes the mobile-data gate: on mobile data the user is asked once whether to go on,
// and the requests wait for the answer. Every request that is given up (the question refused, all
// requests cancelled, the re-logon failed) reaches its caller's failure path, so that no screen
// waits for an answer that will never come.
//
// Class operations only, all on the main thread; the class-wide state lasts for the process.
class QXInternetConnecter {
public:
    using Request = qx::HTTPRequest::Pointer;
    // The one completion of the envelope road. Every request ends there exactly once, with its
    // answer and its outcome, so that no caller can leave out what happens when it fails.
    using AnswerBlock = std::function<void(const QXEnvelopeAnswer&, const QXOutcome&)>;
    // Runs once a request sent without awaiting its answer has ended, however it ended.
    using EndedBlock = std::function<void()>;
    using RequestBlock = std::function<void(const Request&)>;
    using HeaderReceivedBlock = std::function<void(const qx::HTTPHeaders&)>;
    using DataReceivedBlock = std::function<void(std::string_view chunk)>;
    using BytesSentBlock = std::function<void(uint64_t sent, uint64_t total)>;
    // How a request of the upload or download road ended, with the request: succeeded when an
    // answer arrived (its status and bytes are the caller's to judge); otherwise the failure: a
    // transport failure, a lost answer of an upload that had gone out, an answer past its limit.
    using RequestFinishedBlock = std::function<void(const Request&, const QXOutcome&)>;
    // How a request of the redirect road ended: succeeded with the answer's headers (a redirect's
    // "Location" among them, for the caller to judge) when an answer arrived; refused, with the
    // headers and the server's message, when the answer names no "Location" and is an envelope that
    // refuses (an ended session's "请登录"), so that the caller can tell why no address came;
    // otherwise no headers and the failure, as for the upload road.
    using RedirectFinishedBlock = std::function<void(const qx::HTTPHeaders& headers, const QXOutcome&)>;
    // Whether a thing is followed (known only when the outcome succeeded), and how the check ended.
    using FocusCheckBlock = std::function<void(bool followed, const QXOutcome&)>;
    // How a follow change ended; a change that the check found already made succeeds unsent, and one
    // whose answer was lost succeeds where the check made again finds it made.
    using FocusDoneBlock = std::function<void(const QXOutcome&)>;
    // Parameters whose values are raw bytes: each becomes the file part, named by its key.
    using DataParams = std::vector<std::pair<std::string, std::string>>;

    // The endpoints, filled with the base address.
    static constexpr const char* dataEndpointFormat = "%@/BPMService/BPMAsyncServiceHandler.ashx";
    static constexpr const char* logonEndpointFormat = "%@/BPMService/BPMServiceHandler.ashx";
    static std::string dataEndpoint(std::string_view baseUrl);
    static std::string logonEndpoint(std::string_view baseUrl);
    // The data endpoint of the session's server.
    static std::string sessionDataEndpoint();

    static constexpr const char* sessionExpiredMessage = "请登录";
    static constexpr const char* networkFailureTitle = "网络访问好像出了点问题！\n请稍候再试...";
    static constexpr const char* unreadableAnswerTitle = "服务器返回的数据无法识别";
    // A well-formed answer refused only for its size: more JSON values than its kind may hold. (An
    // answer past the byte limit, which may never end, stays unreadable.)
    static constexpr const char* answerTooLargeTitle = "服务器返回的数据过多，无法显示";
    // A change (a save, a submission, a workflow action) went out and its answer was lost: the
    // server may have stored it, so the user is sent to the list rather than to a second try.
    static constexpr const char* unknownOutcomeTitle = "提交结果未知，请刷新后确认";
    static constexpr double relogonReplayDelay = 5.0;
    static constexpr double postTimeOutSeconds = 120;
    static constexpr double downloadTimeOutSeconds = 60;
    static constexpr int retriesOnTimeout = 2;
    // However slowly a server answers or drips its answer, an envelope ends by this deadline and a
    // download that stays below the minimum speed for that long fails: both with the network text.
    static constexpr double defaultEnvelopeDeadlineSeconds = 60;
    static constexpr uint64_t defaultMinimumDownloadBytesPerSecond = 512;
    static constexpr double defaultMinimumDownloadSpeedSeconds = 30;
    struct Limits {
        double envelopeDeadlineSeconds { defaultEnvelopeDeadlineSeconds };
        uint64_t minimumDownloadBytesPerSecond { defaultMinimumDownloadBytesPerSecond };
        double minimumDownloadSpeedSeconds { defaultMinimumDownloadSpeedSeconds };
        uint64_t maximumAnswerBytes { qx::HTTPRequest::defaultMaximumAnswerBytes };
    };
    static const Limits& limits();
    static void setLimits(Limits);
    // How many JSON values an envelope may hold, by the kind of answer the request asks for; an answer
    // with more is unreadable. A page of rows (a request that names its "limit" of rows) holds at most
    // maximumValuesPerRow a row, an attachment list maximumAttachmentListValues, any other answer (a
    // template, a menu, an option list) the JSON reader's default. A short text of millions of empty
    // records or zeros then costs memory within a small multiple of what the kind needs.
    static constexpr size_t maximumValuesPerRow = 2000;
    static constexpr size_t maximumEnvelopeValues = 1000;
    static constexpr size_t maximumAttachmentListValues = 50000;
    static size_t maximumAnswerValues(const qx::Value& params);
    // Whether the action only reads the server's data. Only reads are retried after a time-out; a
    // request that changes data (saves, submits, deletes, workflow actions, uploads, follow changes,
    // log-on) goes out once, because its answer may be lost after the server stored it.
    static bool isReadAction(std::string_view action);
    // What the data of a successful answer must be for the action's caller to read it: the lists
    // (to-do items, followed items, reminders, articles, form and workflow instances) an array,
    // empty or not, the message counts a dictionary. A list whose data is null or absent has no
    // rows, and reaches its caller as the empty array. A success whose data is another thing (a
    // text, a number, a dictionary where a list belongs; anything but a dictionary for the counts)
    // is an unreadable answer, told as such, never an empty list.
    enum class AnswerData {
        Any,
        List,
        Dictionary,
    };
    static AnswerData expectedAnswerData(std::string_view action);
    static bool holdsExpectedData(AnswerData, const qx::Value& data);
    // Whether the action is a change the app makes on its own to keep the server's records of this
    // device, of the session and of what the user has read (registering the device, logging off,
    // marking messages and comments read). Its lost answer reaches its caller as for any change, but
    // the user, who asked for nothing, is not told that a submission may be stored.
    static bool isBookkeepingAction(std::string_view action);

    QXInternetConnecter() = delete;

    // The envelope road. done hears the answer once the request succeeded, or else how it ended:
    // the server's refusal with its message (not for an expired session or a changed password,
    // which the sender handles itself), a transport failure, a lost answer of a change, an
    // unreadable answer. A request without done is not sent (and the fault is logged): a request
    // whose answer nobody awaits goes through sendWithoutAwaitingAnswer.
    static void requestWithBaseUrl(const std::string& baseUrl, const qx::Value& params, AnswerBlock done);
    // Sends one of the records the app keeps on its own (isBookkeepingAction: the device, the
    // log-off, what the user has read), whose answer nobody reads and whose failure nobody is told
    // of but by the sender's own notices. whenEnded, when given, runs once the request has ended,
    // however. Any other action is not sent (and the fault is logged): its caller must hear how it
    // ended, through requestWithBaseUrl.
    static void sendWithoutAwaitingAnswer(const std::string& baseUrl, const qx::Value& params, EndedBlock whenEnded = {});
    // The redirect road: finishedBlock is called once.
    static void redirectRequestWithBaseUrl(const std::string& baseUrl, const qx::Value& params,
        RedirectFinishedBlock finishedBlock);
    // The upload road: the bytes of dataParams travel as the file part.
    static void uploadFileWithBaseUrl(const std::string& baseUrl, const qx::Value& params, const DataParams& dataParams,
        RequestBlock startedBlock, BytesSentBlock bytesSentBlock, RequestFinishedBlock finishedBlock);
    // The download road: a GET started at once, outside the mobile-data gate.
    static Request downloadFileWithUrl(const std::string& url, HeaderReceivedBlock headerReceivedBlock,
        DataReceivedBlock dataReceivedBlock, RequestFinishedBlock finishedBlock);

    // The mobile-data gate.
    static void startAsynchronousForRequest(const Request&);
    // Judges a finished answer of the envelope road: success reaches done with the answer; the
    // server's refusal reaches it as QXOutcome::refused with its message (not an expired session or
    // a changed password, which the sender handles itself); the rest is the sender's own handling.
    static void request(const Request&, const AnswerBlock& done);
    // The sender's own handling of a failed answer: re-logon, password change, status alerts.
    static void getNetDataFaildWithErrorMessage(const qx::Value& message, const Request& faildRequest);
    static void relogon();
    // YES on Wi-Fi, or on mobile data once the user has agreed to use it.
    static bool allowedHTTPRequest();

    // Follow operations: whether a thing is followed, following it and giving it up. A change asks
    // first whether it is needed; every request that fails, the check's included, reaches the block
    // with its outcome after the operation's own alert. A change whose answer was lost asks again,
    // and reaches the block as a success (with the change's own notice) where the thing now stands
    // as asked, else with the lost outcome. Without a template id nothing is sent and the block is
    // not called.
    static void checkIsFocusWithTplType(const qx::Value& tplType, const qx::Value& tplId, const qx::Value& instanceId,
        const qx::Value& graphId, FocusCheckBlock checkDoneBlokc);
    static void addPositionFocusWithTplType(const qx::Value& tplType, const qx::Value& tplId, const qx::Value& instanceId,
        const qx::Value& graphId, FocusDoneBlock addDoneBlock);
    static void removePositionFocusWithTplType(const qx::Value& tplType, const qx::Value& tplId,
        const qx::Value& instanceId, const qx::Value& graphId, FocusDoneBlock addDoneBlock);

    // The domain name of the object-storage service, whose uploads carry their own multipart type.
    static const std::string& objectStorageDomain();
    static void setObjectStorageDomain(std::string);

    // Ends every request of the session, as a log-out does: those held for a re-logon or for the
    // consent to mobile data end at their callers' failure paths, a re-logon's replay and an open
    // consent question no longer start anything, and the HTTP client's requests are cancelled.
    // Nothing sent before stays to be answered into the next user's log-on.
    static void cancelAllRequests();
    // Ends only the requests the sender holds (for a re-logon or for the consent to mobile data) at
    // their callers' failure paths, and makes the pending replay and the open consent question start
    // nothing; requests already on their way are left to finish.
    static void endHeldRequests();

    // The cookie store holds one user's session at a time. A log-out ends it: the store is cleared
    // once the log-out's requests have ended, unless a log-on went out meanwhile, and in any case
    // before the next log-on is sent. A log-on of another user than the last one that logged on
    // clears it first too, so that no request of the next user carries the last user's session.
    // A user is named by tenant and login name.
    static void sessionEnded();
    static void logOffEnded();
    static void willLogOn(const std::string& tenant, const std::string& user);
    static void didLogOn(const std::string& tenant, const std::string& user);

    // State for diagnostics and tests.
    static bool mobileDataConsent();
    static size_t pendingRequestCount();
    static size_t relogonRequestCount();
    static bool relogonInProgress();
    // Forgets the class-wide state (between tests).
    static void resetState();

    // The address text percent-escaped as an address: characters that may not stand in an
    // address become %XX; reserved characters and existing escapes stay.
    static std::string escapedAddress(std::string_view);
};
