#pragma once

#include "devserver/CannedAnswer.h"
#include "devserver/ConnectionGate.h"
#include "devserver/FaultKind.h"
#include "devserver/FaultRule.h"
#include "devserver/LoggedRequest.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

// A local server that speaks the BPM protocol on 127.0.0.1, for tests and for trying the app: the
// log-on endpoint with its session cookie, the action endpoint with the "dto" envelope, captcha
// images, attachment redirects and ranged file downloads. It serves the demonstration tenant of a data
// folder and keeps every change in memory for as long as the object lives: each new server begins
// from the folder's data, and a stop and a later start go on with the tenant and the sessions as
// they were, as a start does with what was set before it (changePassword, setServerTime), which
// the command-line server and the tests set up that way.
//
// Faults are switched on from a test or the command line. Every request is logged before any fault
// applies, so a test can check what the client sent even when the answer never came.
class DevServer {
public:
    // The demonstration log-on of the shipped data set.
    static constexpr const char* demoTenant = "qxdemo";
    static constexpr const char* demoUser = "zhangwei";
    static constexpr const char* demoPassword = "qx2026";

    // The server's own messages, which the client's localized texts for these cases must equal.
    static constexpr const char* sessionExpiredMessage = "请登录";
    static constexpr const char* passwordErrorMessage = "用户名或密码错误！";
    // "changePassword" refused: the current password sent is not the user's.
    static constexpr const char* currentPasswordErrorMessage = "当前密码不正确！";
    // "changePassword" refused while the reuse rule is on: the new password is the current one.
    static constexpr const char* passwordReuseMessage = "新密码不能与当前密码相同！";
    static constexpr const char* checkCodeErrorMessage = "验证码错误！";

    static constexpr const char* sessionCookieName = "QXBPMSession";

    // The number of password failures after which a user's log-on needs the captcha text.
    static constexpr int captchaAfterFailures = 3;
    // What the gzip bomb inflates to.
    static constexpr size_t gzipBombBytes = 256u << 20;
    // Sessions kept at most by default; when a new one needs room, expired sessions go first and then
    // the one idle longest, so a flood of log-ons cannot grow the server nor end sessions in use.
    static constexpr size_t defaultMaximumSessions = 4096;
    // The request log keeps this many of the newest requests unless told otherwise, so that a long
    // load run does not grow the server without bound (a logged request takes about 1.3 KB).
    static constexpr size_t defaultRequestLogLimit = 10000;
    // The request log holds at most this many bytes of memory, the oldest requests going first; each
    // value or file is cut to maximumLoggedPartBytes in the log (the handler sees it whole), so a few
    // huge posts cannot grow the server either. What a request holds in the log is counted whole
    // (RequestLogEntry), and a large one gives its memory back to the system when it goes.
    static constexpr size_t defaultRequestLogByteLimit = 256u << 20;
    static constexpr size_t maximumLoggedPartBytes = 8u << 20;
    // A post's form holds at most this many fields (URL-encoded pairs or multipart parts), or it is
    // refused with 413: each field costs its own memory beside its bytes, so that 64 MB of "a=&"
    // would take gigabytes as fields where the bytes alone take 64 MB.
    static constexpr size_t maximumFormFields = 10000;

    // The data folder of the source tree (devserver/data).
    static std::string defaultDataDirectory();

    explicit DevServer(std::string dataDirectory = defaultDataDirectory());
    ~DevServer();

    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Loads the data set, when this server has not yet, and starts listening on 127.0.0.1. Port 0
    // picks a free port. Fails with a reason when the data set cannot be read or the port cannot be
    // bound.
    bool start(uint16_t port = 0, std::string* error = nullptr);
    void stop();
    bool isRunning() const;

    uint16_t port() const;
    // "http://127.0.0.1:<port>", the base address the client is given.
    std::string baseUrl() const;

    // Fault switches. A rule applies to the requests whose action (or, for requests without one, whose
    // path) equals its target, or to every request when the target is empty; it stays on for `count`
    // requests, or until it is cleared when the count is negative.
    void setFault(FaultKind, FaultRule = {});
    void clearFault(FaultKind);
    void clearFaults();
    // Answers now every request that a Delay rule holds back, so a test can hold answers for as long
    // as its steps need instead of racing a fixed time.
    void releaseHeldAnswers();

    // Answers the matching requests with a fixed answer instead of the server's own, after the log and
    // the fault switches. Several can be set; the earliest that matches answers.
    void setCannedAnswer(CannedAnswer);
    void clearCannedAnswers();

    // Ends every session: the next request with an earlier cookie is answered "请登录".
    void expireSessions();
    // Sessions older than this are answered "请登录"; none means they never expire.
    void setSessionLifetime(std::optional<std::chrono::seconds>);
    void setMaximumSessions(size_t);
    size_t sessionCount() const;
    // While on, every log-on is refused with the wrong-password message.
    void setRefusePassword(bool);
    // Changes a user's password as if it had been changed elsewhere: the user's open sessions are
    // answered with the wrong-password message and only the new password logs on. False when the
    // tenant has no such user.
    bool changePassword(const std::string& userName, const std::string& newPassword);
    // While on, "changePassword" refuses a new password equal to the current one with
    // passwordReuseMessage, once the current password has been found right, and changes nothing.
    void setRefusePasswordReuse(bool);
    // While on, every log-on needs the captcha text, not only after repeated password failures.
    void setRequireCaptcha(bool);
    // Every captcha image shows this text instead of a random one, so that a scripted walk, which
    // cannot read the image, can type it; none goes back to random texts.
    void setCaptchaText(std::optional<std::string>);
    // The text of the captcha image served last, for tests that type it in.
    std::string lastCaptchaText() const;
    // Pins the time that "getServerTime" answers ("yyyy/MM/dd HH:mm:ss"); none answers the local time.
    void setServerTime(std::optional<std::string>);
    // A moment as the server's clock writes it into CreateTime and answers "getServerTime": the
    // local time, "yyyy/MM/dd HH:mm:ss".
    static std::string clockText(std::time_t);
    // The tenant's map service ("baidu", the data set's, or "amap"): later log-ons hand it to the
    // client, and the attendance fences are answered in its datum.
    void setGISProvider(const std::string&);

    // File download switches, for tests that stop a download half-way or feed the client a server
    // that misbehaves. A rate limit slows every file answer to about that many bytes a second (none
    // for full speed). With ranges ignored, a Range request is answered 200 with the whole file.
    // A length lie announces a whole file's Content-Length that many bytes off: more than are sent
    // (the connection closes early) or fewer (the answer ends there, the rest of the file unsent).
    void setDownloadRateLimit(std::optional<uint64_t> bytesPerSecond);
    // While held, every file answer stops after its first slice until the hold is let go, so a test
    // can keep a download under way for as long as its steps need instead of racing its speed. The
    // second holds only the answers of one attachment's file, by the attachment's id.
    void setDownloadsHeld(bool);
    void setDownloadHeld(const std::string& attachmentId, bool);
    void setIgnoreRanges(bool);
    void setContentLengthLie(int64_t bytes);

    // Photo uploads: "getFileUploadRequest" hands out object-storage tickets (posted to
    // objectStoragePath on this server) when on, tokens for "UploadFormAttachment" when off (the
    // default). A ServerError fault with the target "UploadFormAttachment" or objectStoragePath and
    // a count makes that road answer 500 for the next N posts.
    void setObjectStorageUploads(bool);

    // The comment threads (data/comments.json). The demonstration thread with a few hundred
    // messages of every kind is that of the purchase request "办公家具采购", the empty one that of
    // the leave request "年假申请（3天）".
    static constexpr const char* commentThreadTplId = "0af182eb-5fc9-5753-b019-5d6cb3107e33";
    static constexpr const char* commentThreadInstanceId = "wfi-purchase-1";
    static constexpr const char* emptyThreadTplId = "c98703df-ae5a-50a8-9de6-64ec248d0157";
    static constexpr const char* emptyThreadInstanceId = "wfi-leave-1";
    // Appends text messages from a user to a thread as if each had been sent; the messages of a
    // thread so far; the newest "OrderIndex" a user has marked read there ("updateCommentStatus").
    void addCommentMessages(const std::string& objTplId, const std::string& objInstanceId, int count, const std::string& userName);
    // Appends one message of any type (unknown codes too) and content, with a file of that name and
    // bytes in its attachment field when a name is given: what a careless or hostile peer may send.
    struct CommentMessage {
        std::string userName;
        int messageType { 1 };
        std::string content;
        std::string fileName;
        std::string fileBytes;
        int recordDuration { 0 };
    };
    void addCommentMessage(const std::string& objTplId, const std::string& objInstanceId, const CommentMessage&);
    size_t commentMessageCount(const std::string& objInstanceId) const;
    int64_t commentReadIndex(const std::string& userName, const std::string& objInstanceId) const;
    // The log-on name of the user a device's push token ("terminalRegister") stands for, none for a
    // token that is not registered.
    std::optional<std::string> terminalUser(const std::string& token) const;

    // The request log, oldest first. It keeps only the newest `requestLogLimit()` requests; older ones
    // are dropped as new ones arrive, so these return what is still kept.
    std::vector<LoggedRequest> requests() const;
    std::vector<LoggedRequest> requestsForAction(const std::string& action) const;
    void clearRequests();
    // Sets how many requests the log keeps (at least one); the oldest beyond it are dropped at once.
    void setRequestLogLimit(size_t);
    size_t requestLogLimit() const;
    // Sets how many bytes of memory the log holds (defaultRequestLogByteLimit unless told otherwise);
    // the newest request stays whatever its size.
    void setRequestLogByteLimit(size_t);
    // Every request logged since the start or the last clearRequests, the dropped ones included.
    size_t requestsLogged() const;
    // Waits until at least `count` requests were logged since the start or the last clearRequests,
    // counting those the log has dropped since; false when the time ran out first.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;

    // What a client may take: how long a connection waits for its next request and for its header,
    // how long and how large a body may be, and how many connections may wait (ConnectionGate.h).
    // Set before start() or between requests.
    void setConnectionLimits(const ConnectionLimits&);
    ConnectionLimits connectionLimits() const;
    // The connections that wait for their next request, holding no worker.
    size_t waitingConnectionCount() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace devserver
