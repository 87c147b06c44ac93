#pragma once

#include "platform/base/JSONReader.h"
#include "platform/base/Value.h"
#include "platform/net/HTTPError.h"
#include "platform/net/HTTPHeaders.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

class HTTPClient;

// One HTTP request and, once it has run, its answer. A plain request is a GET; HTTPFormRequest
// posts a form. Requests are made, started, cancelled and read on the main thread; they run on an
// HTTPClient's network thread and every callback arrives on the main run loop with the request
// itself as first argument.
//
// Redirects are never followed: a 3xx answer is the answer, announced through the redirected
// callback before the completion callback.
//
// A request runs once. Callbacks are released after the last one has been called, so a callback
// may hold the request without keeping it alive for ever.
class HTTPRequest : public std::enable_shared_from_this<HTTPRequest> {
public:
    using Pointer = std::shared_ptr<HTTPRequest>;
    using RequestBlock = std::function<void(const Pointer&)>;
    using HeadersBlock = std::function<void(const Pointer&, const HTTPHeaders&)>;
    using DataBlock = std::function<void(const Pointer&, std::string_view chunk)>;
    using BytesReceivedBlock = std::function<void(const Pointer&, uint64_t count)>;
    using BytesSentBlock = std::function<void(const Pointer&, uint64_t sent, uint64_t total)>;
    // Whatever the caller wants the request to carry to its callbacks.
    using UserInfo = std::map<std::string, std::any, std::less<>>;

    static Pointer create(std::string url);
    virtual ~HTTPRequest();

    const std::string& url() const { return m_url; }
    virtual std::string requestMethod() const { return "GET"; }
    const HTTPHeaders& requestHeaders() const { return m_requestHeaders; }
    // Line breaks are taken out of names and values, so that no text can add a header of its own.
    void addRequestHeader(std::string_view name, std::string_view value);

    // Seconds without any progress after which an attempt is given up.
    double timeOutSeconds() const { return m_timeOutSeconds; }
    void setTimeOutSeconds(double seconds) { m_timeOutSeconds = seconds; }
    // How many more attempts follow an attempt that timed out.
    int numberOfTimesToRetryOnTimeout() const { return m_retriesOnTimeout; }
    void setNumberOfTimesToRetryOnTimeout(int count) { m_retriesOnTimeout = count; }
    // Seconds from the start after which the request fails as timed out, whatever its progress and
    // however many attempts are left; 0 sets no such deadline. A server that drips a byte now and
    // then never trips the time-out above, but trips this.
    double overallTimeOutSeconds() const { return m_overallTimeOutSeconds; }
    void setOverallTimeOutSeconds(double seconds) { m_overallTimeOutSeconds = seconds; }
    // A download into a file or a streamed body that stays below this many bytes a second for
    // minimumSpeedSeconds fails as timed out; 0 sets no such rule.
    uint64_t minimumBytesPerSecond() const { return m_minimumBytesPerSecond; }
    double minimumSpeedSeconds() const { return m_minimumSpeedSeconds; }
    void setMinimumSpeed(uint64_t bytesPerSecond, double seconds)
    {
        m_minimumBytesPerSecond = bytesPerSecond;
        m_minimumSpeedSeconds = seconds;
    }
    // The most bytes an answer kept in memory may hold, counted after any content encoding has been
    // undone, so neither an endless answer nor a small compressed one that inflates to gigabytes can
    // exhaust the memory. Past it the request fails with AnswerTooLarge. Downloads into a file and
    // streamed bodies keep nothing in memory and are not bounded by it.
    static constexpr uint64_t defaultMaximumAnswerBytes = 32ull << 20;
    uint64_t maximumAnswerBytes() const { return m_maximumAnswerBytes; }
    void setMaximumAnswerBytes(uint64_t bytes) { m_maximumAnswerBytes = bytes; }
    // A request that changes the server's data goes out once: no attempt follows a time-out, and it
    // always opens a fresh connection, so that the network library never sends it again after a
    // kept-alive connection broke. Whether the server stored it is then the caller's question.
    bool sendsOnce() const { return m_sendsOnce; }
    void setSendsOnce(bool value) { m_sendsOnce = value; }
    // Kept for callers that ask for it: the desktop process never moves to the background, so every
    // request goes on regardless.
    bool shouldContinueWhenAppEntersBackground() const { return m_continuesInBackground; }
    void setShouldContinueWhenAppEntersBackground(bool value) { m_continuesInBackground = value; }

    // Downloads into a file. The body is written to the temporary path while it arrives (the
    // destination plus ".partial" unless set) and moved to the destination, replacing any file
    // there, once the answer is complete. With resuming allowed, a partial file already at the
    // temporary path is continued by asking only for the missing bytes; the partial file stays
    // when the request fails or is cancelled.
    const std::string& downloadDestinationPath() const { return m_destinationPath; }
    void setDownloadDestinationPath(std::string path) { m_destinationPath = std::move(path); }
    std::string temporaryFileDownloadPath() const;
    void setTemporaryFileDownloadPath(std::string path) { m_temporaryPath = std::move(path); }
    bool allowResumeForFileDownloads() const { return m_allowResume; }
    void setAllowResumeForFileDownloads(bool value) { m_allowResume = value; }
    // The file's length where the caller knows it: an answer that declares another length is not
    // the file (the partial file stays untouched), and the download is whole only at this length.
    std::optional<uint64_t> expectedFileSize() const { return m_expectedFileSize; }
    void setExpectedFileSize(std::optional<uint64_t> size) { m_expectedFileSize = size; }
    // An answer of type text/html is taken for an error page, never for the file.
    bool refusesPageAnswers() const { return m_refusesPageAnswers; }
    void setRefusesPageAnswers(bool value) { m_refusesPageAnswers = value; }
    // The finished file's bytes reach the disk before it is moved to the destination, and the
    // destination's folder after the move, so that the move outlives a loss of power. A caller that
    // finishes many files flushes and moves them itself, many at a time: with this set, a download
    // that is whole stays at the temporary path as written, its bytes not yet flushed and its file
    // unlocked, and the request finishes. Until the caller has flushed and moved it, the file is a
    // partial file that holds every byte (a resume asks for none and finds it whole).
    bool leavesFileAtTemporaryPath() const { return m_leavesFileAtTemporaryPath; }
    void setLeavesFileAtTemporaryPath(bool value) { m_leavesFileAtTemporaryPath = value; }

    void setStartedBlock(RequestBlock block) { m_startedBlock = std::move(block); }
    void setHeadersReceivedBlock(HeadersBlock block) { m_headersReceivedBlock = std::move(block); }
    // Each chunk of the body as it arrives. With this callback set the request keeps no copy of the
    // body, so responseData() stays empty.
    void setDataReceivedBlock(DataBlock block) { m_dataReceivedBlock = std::move(block); }
    // Progress of the answer. The first report counts every byte held so far, a resumed partial
    // file included; each later report counts the bytes that arrived since the one before.
    void setBytesReceivedBlock(BytesReceivedBlock block) { m_bytesReceivedBlock = std::move(block); }
    // Progress of the body: bytes sent since the previous report, and the body's whole length.
    void setBytesSentBlock(BytesSentBlock block) { m_bytesSentBlock = std::move(block); }
    void setRedirectedBlock(RequestBlock block) { m_redirectedBlock = std::move(block); }
    void setCompletionBlock(RequestBlock block) { m_completionBlock = std::move(block); }
    void setFailedBlock(RequestBlock block) { m_failedBlock = std::move(block); }

    const UserInfo& userInfo() const { return m_userInfo; }
    void setUserInfo(UserInfo info) { m_userInfo = std::move(info); }
    void setUserInfoValue(std::string_view key, std::any value);
    // The value under the key when there is one and it holds a T, otherwise null.
    template<typename T> const T* userInfoValue(std::string_view key) const
    {
        auto it = m_userInfo.find(key);
        return it == m_userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
    }

    // Starts the request on the application's shared client.
    void startAsynchronous();
    // Stops a running request; its caller hears of it once, through the failed callback with a
    // Cancelled error. A request that is not running is only marked as cancelled. A download whose
    // file has already been moved into place is past cancelling: its completion follows.
    void cancel();
    // Cancels without telling the caller: every callback is dropped first.
    void clearCallbacksAndCancel();
    // A request that is silent when cancelled drops its callbacks on any cancel, its own or the
    // client's cancelling of all requests.
    bool isSilentWhenCancelled() const { return m_silentWhenCancelled; }
    void setSilentWhenCancelled(bool value) { m_silentWhenCancelled = value; }

    bool isExecuting() const { return m_state == State::Executing; }
    bool isFinished() const { return m_state == State::Finished || m_state == State::Failed; }
    bool isCancelled() const { return m_cancelled; }

    // The answer. The status is 0 until headers have arrived.
    int responseStatusCode() const { return m_statusCode; }
    const std::string& responseStatusMessage() const { return m_statusMessage; }
    const HTTPHeaders& responseHeaders() const { return m_responseHeaders; }
    const std::string& responseData() const { return m_responseData; }
    // An answer that is a JSON document can be parsed on the network thread, so that a large one
    // does not hold up the main run loop: with this set before the request starts, a finished
    // request's responseJSON() is its body parsed (none when the body is not JSON). Streamed and
    // downloaded bodies are not parsed.
    bool parsesJSONAnswer() const { return m_parsesJSONAnswer; }
    void setParsesJSONAnswer(bool value) { m_parsesJSONAnswer = value; }
    // How many values (arrays, dictionaries and what they hold) the parsed answer may have; one with
    // more is no JSON to the caller. Each kind of answer has its own bound, so that a short text of
    // millions of empty records cannot take memory many times its size.
    size_t maximumJSONValues() const { return m_maximumJSONValues; }
    void setMaximumJSONValues(size_t count) { m_maximumJSONValues = count; }
    bool hasResponseJSON() const { return m_hasResponseJSON; }
    const Value& responseJSON() const { return m_responseJSON; }
    // Set once the request has failed.
    const std::optional<HTTPError>& error() const { return m_error; }

protected:
    explicit HTTPRequest(std::string url);

    // The body to send and its content type; a plain request has none.
    virtual bool hasBody() const { return false; }
    virtual void buildBody(std::string& body, std::string& contentType) const { }

private:
    friend class HTTPClient;
    enum class State { Ready, Executing, Finished, Failed };

    // Called by the client on the main thread as the network thread reports.
    void prepareToRun(std::function<bool()> canceller);
    void didStart();
    void didRestart();
    void didReceiveHeaders(int status, std::string statusMessage, HTTPHeaders);
    void didReceiveData(std::string_view chunk);
    void didReceiveBytes(uint64_t count);
    void didSendBytes(uint64_t sent, uint64_t total);
    void didRedirect();
    void didFinish(std::string body, Value json);
    void didFail(HTTPError, std::string body);
    void releaseCallbacks();

    std::string m_url;
    HTTPHeaders m_requestHeaders;
    double m_timeOutSeconds { 60 };
    int m_retriesOnTimeout { 0 };
    double m_overallTimeOutSeconds { 0 };
    uint64_t m_minimumBytesPerSecond { 0 };
    double m_minimumSpeedSeconds { 0 };
    uint64_t m_maximumAnswerBytes { defaultMaximumAnswerBytes };
    bool m_sendsOnce { false };
    bool m_continuesInBackground { false };
    std::string m_destinationPath;
    std::string m_temporaryPath;
    bool m_allowResume { false };
    std::optional<uint64_t> m_expectedFileSize;
    bool m_refusesPageAnswers { false };
    bool m_leavesFileAtTemporaryPath { false };

    RequestBlock m_startedBlock;
    HeadersBlock m_headersReceivedBlock;
    DataBlock m_dataReceivedBlock;
    BytesReceivedBlock m_bytesReceivedBlock;
    BytesSentBlock m_bytesSentBlock;
    RequestBlock m_redirectedBlock;
    RequestBlock m_completionBlock;
    RequestBlock m_failedBlock;
    UserInfo m_userInfo;

    State m_state { State::Ready };
    bool m_cancelled { false };
    bool m_silentWhenCancelled { false };
    std::function<bool()> m_canceller;
    int m_statusCode { 0 };
    std::string m_statusMessage;
    HTTPHeaders m_responseHeaders;
    std::string m_responseData;
    bool m_parsesJSONAnswer { false };
    size_t m_maximumJSONValues { JSONReader::defaultMaximumElements };
    bool m_jsonParsedOnNetworkThread { false };
    bool m_hasResponseJSON { false };
    Value m_responseJSON;
    std::optional<HTTPError> m_error;
};

} // namespace qx
