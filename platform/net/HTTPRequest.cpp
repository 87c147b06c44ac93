/*
 * Holds one request's settings, state, answer and blocks. startAsynchronous hands the request to
 * the shared HTTPClient; prepareToRun marks it as executing and stores the canceller; the did...
 * methods then record the transfer's news and call the matching block. A request ends through
 * didFinish, didFail or cancel, and each end lets go of the blocks so that they no longer keep
 * their captures alive.
 */
#include "platform/net/HTTPRequest.h"

#include "platform/net/HTTPClient.h"
#include "platform/runtime/RunLoop.h"

namespace qx {

namespace {

// Drops CR and LF, since a line break would end the header field early: "a\r\nb" becomes "ab".
std::string withoutLineBreaks(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c != '\r' && c != '\n')
            result += c;
    }
    return result;
}

} // namespace

// The request belongs to a shared pointer from the start, which shared_from_this needs in
// startAsynchronous and the did... methods.
HTTPRequest::Pointer HTTPRequest::create(std::string url)
{
    return Pointer(new HTTPRequest(std::move(url)));
}

HTTPRequest::HTTPRequest(std::string url)
    : m_url(std::move(url))
{
}

HTTPRequest::~HTTPRequest() = default;

// Goes through set, so a second call with the same name replaces the value rather than joining to
// it.
void HTTPRequest::addRequestHeader(std::string_view name, std::string_view value)
{
    m_requestHeaders.set(withoutLineBreaks(name), withoutLineBreaks(value));
}

// A path that was set wins. Otherwise "/a/b.zip" gives "/a/b.zip.partial", and without a
// destination the result is empty.
std::string HTTPRequest::temporaryFileDownloadPath() const
{
    if (!m_temporaryPath.empty() || m_destinationPath.empty())
        return m_temporaryPath;
    return m_destinationPath + ".partial";
}

void HTTPRequest::setUserInfoValue(std::string_view key, std::any value)
{
    auto it = m_userInfo.find(key);
    if (it == m_userInfo.end())
        m_userInfo.emplace(std::string(key), std::move(value));
    else
        it->second = std::move(value);
}

void HTTPRequest::startAsynchronous()
{
    HTTPClient::shared().start(shared_from_this());
}

void HTTPRequest::prepareToRun(std::function<bool()> canceller)
{
    m_state = State::Executing;
    m_canceller = std::move(canceller);
}

void HTTPRequest::cancel()
{
    if (m_cancelled || isFinished())
        return;
    // Before the request executes there is nothing to stop: only the mark is set, and neither the
    // state nor the blocks change here.
    if (m_state != State::Executing) {
        m_cancelled = true;
        return;
    }
    // A canceller that answers false ends the cancel here, with state and blocks untouched, so
    // didFinish or didFail can still report the end.
    if (m_canceller && !m_canceller())
        return;
    m_canceller = nullptr;
    m_cancelled = true;
    m_state = State::Failed;
    m_error = HTTPError { HTTPError::Code::Cancelled, "The request was cancelled." };
    if (m_silentWhenCancelled) {
        releaseCallbacks();
        return;
    }
    // The caller hears of the cancel from the run loop, never from inside its own call to cancel:
    // a caller that cancels while walking its own list of requests finds that list unchanged.
    RunLoop::main().post([self = shared_from_this()] {
        // The block is taken out before it is called, so it runs once at most. If
        // clearCallbacksAndCancel comes before the run loop gets here, there is no block left to
        // call.
        if (auto failed = std::exchange(self->m_failedBlock, nullptr))
            failed(self);
        self->releaseCallbacks();
    });
}

// The blocks go first and the silent mark is set before cancel, so no failure is posted to the run
// loop.
void HTTPRequest::clearCallbacksAndCancel()
{
    releaseCallbacks();
    m_silentWhenCancelled = true;
    cancel();
}

void HTTPRequest::releaseCallbacks()
{
    m_startedBlock = nullptr;
    m_headersReceivedBlock = nullptr;
    m_dataReceivedBlock = nullptr;
    m_bytesReceivedBlock = nullptr;
    m_bytesSentBlock = nullptr;
    m_redirectedBlock = nullptr;
    m_completionBlock = nullptr;
    m_failedBlock = nullptr;
}

void HTTPRequest::didStart()
{
    if (m_startedBlock)
        m_startedBlock(shared_from_this());
}

// Clears what the first attempt had received, so the new answer does not mix with it.
void HTTPRequest::didRestart()
{
    m_statusCode = 0;
    m_statusMessage.clear();
    m_responseHeaders.clear();
    m_responseData.clear();
}

void HTTPRequest::didReceiveHeaders(int status, std::string statusMessage, HTTPHeaders headers)
{
    // The answer is stored before the block runs, so the block can also read it from the request.
    m_statusCode = status;
    m_statusMessage = std::move(statusMessage);
    m_responseHeaders = std::move(headers);
    if (m_headersReceivedBlock)
        m_headersReceivedBlock(shared_from_this(), m_responseHeaders);
}

void HTTPRequest::didReceiveData(std::string_view chunk)
{
    if (m_dataReceivedBlock)
        m_dataReceivedBlock(shared_from_this(), chunk);
}

void HTTPRequest::didReceiveBytes(uint64_t count)
{
    if (m_bytesReceivedBlock)
        m_bytesReceivedBlock(shared_from_this(), count);
}

void HTTPRequest::didSendBytes(uint64_t sent, uint64_t total)
{
    if (m_bytesSentBlock)
        m_bytesSentBlock(shared_from_this(), sent, total);
}

void HTTPRequest::didRedirect()
{
    if (m_redirectedBlock)
        m_redirectedBlock(shared_from_this());
}

void HTTPRequest::didFinish(std::string body, Value json)
{
    m_state = State::Finished;
    m_canceller = nullptr;
    m_responseData = std::move(body);
    // Whether there is JSON is told by the flag, not by looking at the value.
    m_hasResponseJSON = m_jsonParsedOnNetworkThread;
    m_responseJSON = std::move(json);
    // Keeps the request alive if the block drops the last other reference to it. State and answer
    // are already set, so the block sees the finished request.
    auto self = shared_from_this();
    if (auto completion = std::exchange(m_completionBlock, nullptr))
        completion(self);
    releaseCallbacks();
}

void HTTPRequest::didFail(HTTPError error, std::string body)
{
    m_state = State::Failed;
    m_canceller = nullptr;
    m_error = std::move(error);
    // An empty body leaves the response data as it was.
    if (!body.empty())
        m_responseData = std::move(body);
    auto self = shared_from_this();
    if (auto failed = std::exchange(m_failedBlock, nullptr))
        failed(self);
    releaseCallbacks();
}

} // namespace qx
