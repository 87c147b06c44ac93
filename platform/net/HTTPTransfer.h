#pragma once

// The network thread's side of one request. Only HTTPClient and its network thread use this
// header; it names no libcurl type, so that libcurl's headers stay inside the .cpp files.

#include "platform/base/Value.h"
#include "platform/net/HTTPError.h"
#include "platform/net/HTTPHeaders.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct QXCurlFunctions;

namespace qx {

// What the network thread needs to run a request: a copy taken on the main thread when the request
// starts, so that the two threads never share the request object.
struct HTTPTransferSpec {
    uint64_t id { 0 };
    std::string url;
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::shared_ptr<const std::string> body;
    double timeOutSeconds { 60 };
    int retriesOnTimeout { 0 };
    double overallTimeOutSeconds { 0 };
    uint64_t minimumBytesPerSecond { 0 };
    double minimumSpeedSeconds { 0 };
    uint64_t maximumAnswerBytes { 0 };
    bool sendsOnce { false };
    std::string destinationPath;
    std::string temporaryPath;
    bool allowResume { false };
    // The whole file's length when the caller knows it: an answer that declares another length is
    // not the file, and the download is whole only at this length.
    std::optional<uint64_t> expectedFileSize;
    // An answer of type text/html is an error page, not the file.
    bool refusesPages { false };
    // A whole download stays at the temporary path, unflushed, for the caller to flush and move.
    bool leavesFileAtTemporaryPath { false };
    bool streamsData { false };
    bool reportsBytesReceived { false };
    bool reportsBytesSent { false };
    // The body of a finished answer is parsed as JSON on the network thread.
    bool parsesJSON { false };
    size_t maximumJSONValues { 0 };
    // Shared with the main thread, which cancels by moving it from Running to Cancelled; the network
    // thread moves a download from Running to Committed before the file takes its place, and leaves
    // the files alone once it finds it Cancelled. While the network thread makes the download's
    // folders or opens its file the state is TouchingFiles, and a cancel waits for it to end: a
    // caller that cancels and then deletes the folders finds nothing made again behind it.
    enum RunState { Running, Cancelled, Committed, TouchingFiles };
    std::shared_ptr<std::atomic<int>> runState;
};

// What the network thread reports about a transfer, in the order it happened.
struct HTTPTransferEvent {
    enum class Kind { Started, Restarted, Headers, Redirected, Data, BytesReceived, BytesSent, Finished, Failed };

    Kind kind { Kind::Started };
    uint64_t id { 0 };
    int status { 0 };
    std::string text; // status message, data chunk or body
    HTTPHeaders headers;
    uint64_t first { 0 };
    uint64_t second { 0 };
    HTTPError error;
    // A finished answer's body as JSON, when the request asked for it (none when it is not JSON).
    Value json;
};

using HTTPTransferEventSink = std::function<void(HTTPTransferEvent&&)>;

class HTTPTransfer {
public:
    using SteadyTime = std::chrono::steady_clock::time_point;

    HTTPTransfer(const QXCurlFunctions&, HTTPTransferSpec, void* share, const HTTPTransferEventSink&);
    ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    uint64_t id() const { return m_spec.id; }
    // The libcurl easy handle of the current attempt.
    void* handle() const { return m_easy; }

    // Prepares a fresh attempt. Fails when the address cannot be requested.
    bool begin(HTTPError&);

    enum class Outcome { Done, Retry };
    // Ends the current attempt with libcurl's result code; reports the end unless a retry follows.
    Outcome complete(int curlCode);
    // Ends the current attempt because it made no progress within the time-out.
    Outcome timeOut();
    // Drops the current attempt without a report, keeping what the partial file holds.
    void abandon();

    SteadyTime deadline() const;
    // Progress held back by the report interval goes out once it is due, also when no further
    // bytes arrive (a stalled server): the network thread calls this on every turn and wakes by
    // bytesReportDue().
    void reportDueBytes();
    std::optional<SteadyTime> bytesReportDue() const;
    // Starts the time-out afresh: a transfer that waited for a connection has made no progress yet.
    void restartProgressClock()
    {
        touch();
        startOverallClock();
    }

private:
    enum class BodyMode { Memory, Append, Truncate, AlreadyComplete, Discard, ErrorBody };

    static size_t headerCallback(char*, size_t, size_t, void*);
    static size_t writeCallback(char*, size_t, size_t, void*);
    static int progressCallback(void*, int64_t, int64_t, int64_t, int64_t);

    bool downloadsToFile() const { return !m_spec.destinationPath.empty(); }
    bool isCancelled() const;
    bool commit();
    // Runs the work on the download's folders and file unless the transfer is cancelled; false when
    // it was cancelled, true with what the work returned otherwise.
    template <typename Work> bool touchFilesUnlessCancelled(bool& result, Work&& work);
    bool headersComplete();
    // Opens the partial file for this attempt, locked against every other download of it, and
    // reads how much of it is there; false with the error when it cannot be had.
    bool openPartialFile(HTTPError&);
    bool writeAt(const char* data, size_t length);
    // Hands the bytes written since the last stretch to the disk's write-back once they make a
    // stretch, after waiting for the stretch before.
    void startWriteBack();
    // The bytes in the partial file, from its start.
    std::optional<uint64_t> bytesOnDisk() const;
    // Lets the partial file go (and its lock). A file this attempt made that never got a byte goes.
    bool closeFile();
    // Why the answer cannot be the file, or nothing when it can.
    std::optional<std::string> refusalOf(std::optional<uint64_t> declaredTotal) const;
    void reportBytes(uint64_t count);
    void flushBytesReport();
    void releaseHandle();
    Outcome finishTimedOut();
    void fail(HTTPError::Code, std::string message, int systemCode = 0, bool reachedServer = true);
    void startOverallClock();
    bool isPastOverallDeadline() const;
    void touch() { m_lastActivity = std::chrono::steady_clock::now(); }

    const QXCurlFunctions& m_curl;
    HTTPTransferSpec m_spec;
    void* m_share;
    const HTTPTransferEventSink& m_sink;
    void* m_easy { nullptr };
    void* m_headerList { nullptr };
    char m_errorBuffer[256] {};
    int m_attemptsLeft { 0 };

    SteadyTime m_lastActivity;
    std::optional<SteadyTime> m_overallDeadline;
    int m_status { 0 };
    std::string m_statusMessage;
    HTTPHeaders m_headers;
    bool m_headersDone { false };
    BodyMode m_mode { BodyMode::Memory };
    std::string m_body;
    // The partial file, held open and locked (flock) from the start of an attempt to its end: no
    // two downloads ever write it at once, and every byte goes at the offset it belongs at.
    int m_fd { -1 };
    bool m_createdFile { false };
    uint64_t m_writeOffset { 0 };
    // Where this attempt's bytes begin in the partial file.
    uint64_t m_attemptStart { 0 };
    // The bytes before m_writeBackFrom have been handed to the disk's write-back, and those before
    // m_writeBackWaitedTo have reached the disk.
    uint64_t m_writeBackFrom { 0 };
    uint64_t m_writeBackWaitedTo { 0 };
    uint64_t m_resumeFrom { 0 };
    // The length the whole file has by what the server declared (Content-Range's total, or the
    // part's Content-Length after what the partial file holds); none when it declared nothing.
    std::optional<uint64_t> m_declaredFileSize;
    bool m_firstBytesReport { true };
    // Bytes received but not yet reported: reports go to the main thread at most every
    // bytesReportInterval, so a fast download costs the main thread a few tasks a second instead of
    // one per chunk.
    uint64_t m_unreportedBytes { 0 };
    SteadyTime m_lastBytesReport;
    uint64_t m_lastUploaded { 0 };
    bool m_timedOut { false };
    // A failure found inside a callback, reported when libcurl ends the attempt.
    std::optional<HTTPError> m_pendingError;
};

} // namespace qx
