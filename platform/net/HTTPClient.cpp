#include "platform/net/HTTPClient.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/net/CurlLibrary.h"
#include "platform/net/HTTPNetworkThread.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"

#include <algorithm>
#include <deque>

#include <atomic>
#include <map>
#include <thread>

namespace qx {

// The main thread's side of the client: the running requests by their transfer id. The network
// thread's reports find their request here; a report for a request that has left (cancelled) finds
// nothing and is dropped, which is how no callback follows a cancel.
struct HTTPClient::Core {
    struct Running {
        HTTPRequest::Pointer request;
        std::shared_ptr<std::atomic<int>> runState;
    };
    std::map<uint64_t, Running> running;
    uint64_t nextId { 1 };
    std::string cookieJarPath;
    HTTPNetworkThread* thread { nullptr };
    // When received bytes were reported and how many, oldest first, for the bandwidth figure.
    std::deque<std::pair<double, uint64_t>> received;

    void countReceived(uint64_t bytes);
    void forgetOldReceived(double now);
    void apply(HTTPTransferEvent&&);
    // False when the transfer had already committed its download, so that its completion follows.
    bool cancel(uint64_t id);
};

void HTTPClient::Core::apply(HTTPTransferEvent&& event)
{
    auto it = running.find(event.id);
    if (it == running.end())
        return;
    HTTPRequest::Pointer request = it->second.request;
    using Kind = HTTPTransferEvent::Kind;
    switch (event.kind) {
    case Kind::Started:
        request->didStart();
        break;
    case Kind::Restarted:
        request->didRestart();
        break;
    case Kind::Headers:
        request->didReceiveHeaders(event.status, std::move(event.text), std::move(event.headers));
        break;
    case Kind::Redirected:
        request->didRedirect();
        break;
    case Kind::Data:
        request->didReceiveData(event.text);
        break;
    case Kind::BytesReceived:
        countReceived(event.first);
        request->didReceiveBytes(event.first);
        break;
    case Kind::BytesSent:
        request->didSendBytes(event.first, event.second);
        break;
    case Kind::Finished:
        running.erase(it);
        request->didFinish(std::move(event.text), std::move(event.json));
        break;
    case Kind::Failed:
        running.erase(it);
        request->didFail(std::move(event.error), std::move(event.text));
        break;
    }
}

void HTTPClient::Core::forgetOldReceived(double now)
{
    while (!received.empty() && received.front().first <= now - bandwidthWindowSeconds)
        received.pop_front();
}

void HTTPClient::Core::countReceived(uint64_t bytes)
{
    double now = Clock::current().now();
    forgetOldReceived(now);
    received.emplace_back(now, bytes);
}

uint64_t HTTPClient::averageBandwidthUsedPerSecond() const
{
    double now = Clock::current().now();
    m_core->forgetOldReceived(now);
    if (m_core->received.empty())
        return 0;
    uint64_t total = 0;
    for (auto& sample : m_core->received)
        total += sample.second;
    double span = std::clamp(now - m_core->received.front().first, 1.0, bandwidthWindowSeconds);
    return static_cast<uint64_t>(static_cast<double>(total) / span);
}

bool HTTPClient::Core::cancel(uint64_t id)
{
    auto it = running.find(id);
    if (it == running.end())
        return true;
    // The network thread holds the state at TouchingFiles only while it makes folders or opens a
    // file, a matter of microseconds; the cancel waits for that to end.
    int expected = HTTPTransferSpec::Running;
    while (!it->second.runState->compare_exchange_weak(expected, HTTPTransferSpec::Cancelled)) {
        if (expected == HTTPTransferSpec::Committed)
            return false;
        if (expected == HTTPTransferSpec::Cancelled)
            break;
        if (expected == HTTPTransferSpec::TouchingFiles)
            std::this_thread::yield();
        expected = HTTPTransferSpec::Running;
    }
    running.erase(it);
    if (thread)
        thread->cancel(id);
    return true;
}

HTTPClient& HTTPClient::shared()
{
    static HTTPClient client(FileSystem::documentsPath(defaultCookieJarName));
    return client;
}

HTTPClient::HTTPClient(std::string cookieJarPath)
    : m_core(std::make_shared<Core>())
{
    // The run loop is made first, so that it outlives the shared client at exit.
    RunLoop::main();
    m_core->cookieJarPath = std::move(cookieJarPath);
}

HTTPNetworkThread* HTTPClient::networkThread()
{
    if (m_thread)
        return m_thread.get();
    auto* curl = CurlLibrary::functions();
    if (!curl)
        return nullptr;
    std::weak_ptr<Core> weakCore = m_core;
    m_thread = std::make_unique<HTTPNetworkThread>(
        *curl,
        [weakCore](HTTPTransferEvent&& event) {
            RunLoop::main().post([weakCore, event = std::move(event)]() mutable {
                if (auto core = weakCore.lock())
                    core->apply(std::move(event));
            });
        },
        m_core->cookieJarPath);
    m_core->thread = m_thread.get();
    return m_thread.get();
}

HTTPClient::~HTTPClient()
{
    for (auto& request : operations())
        request->clearCallbacksAndCancel();
    m_core->thread = nullptr;
    m_thread.reset();
}

void HTTPClient::start(const HTTPRequest::Pointer& request)
{
    if (!request)
        return;
    if (!RunLoop::main().isMainThread()) {
        RunLoop::main().post([this, request] { start(request); });
        return;
    }
    if (request->m_state != HTTPRequest::State::Ready || request->m_cancelled)
        return;

    HTTPTransferSpec spec;
    spec.id = m_core->nextId++;
    spec.url = request->url();
    spec.method = request->requestMethod();
    bool hasBody = request->hasBody();
    std::string contentType;
    if (hasBody) {
        auto body = std::make_shared<std::string>();
        request->buildBody(*body, contentType);
        spec.body = std::move(body);
    }
    for (auto& [name, value] : request->requestHeaders().entries()) {
        if (hasBody && HTTPHeaders::namesEqual(name, "Content-Type"))
            continue;
        spec.headers.emplace_back(name, value);
    }
    if (hasBody)
        spec.headers.emplace_back("Content-Type", contentType);
    spec.timeOutSeconds = request->timeOutSeconds();
    spec.retriesOnTimeout = request->sendsOnce() ? 0 : request->numberOfTimesToRetryOnTimeout();
    spec.overallTimeOutSeconds = request->overallTimeOutSeconds();
    spec.minimumBytesPerSecond = request->minimumBytesPerSecond();
    spec.minimumSpeedSeconds = request->minimumSpeedSeconds();
    spec.maximumAnswerBytes = request->maximumAnswerBytes();
    spec.sendsOnce = request->sendsOnce();
    spec.destinationPath = request->downloadDestinationPath();
    if (!spec.destinationPath.empty())
        spec.temporaryPath = request->temporaryFileDownloadPath();
    spec.allowResume = request->allowResumeForFileDownloads();
    spec.expectedFileSize = request->expectedFileSize();
    spec.refusesPages = request->refusesPageAnswers();
    spec.leavesFileAtTemporaryPath = request->leavesFileAtTemporaryPath();
    spec.streamsData = static_cast<bool>(request->m_dataReceivedBlock);
    spec.reportsBytesReceived = static_cast<bool>(request->m_bytesReceivedBlock);
    spec.reportsBytesSent = static_cast<bool>(request->m_bytesSentBlock);
    spec.parsesJSON = request->parsesJSONAnswer() && !spec.streamsData && spec.destinationPath.empty();
    spec.maximumJSONValues = request->maximumJSONValues();
    request->m_jsonParsedOnNetworkThread = spec.parsesJSON;

    uint64_t id = spec.id;
    spec.runState = std::make_shared<std::atomic<int>>(HTTPTransferSpec::Running);
    m_core->running[id] = { request, spec.runState };
    std::weak_ptr<Core> weakCore = m_core;
    request->prepareToRun([weakCore, id] {
        auto core = weakCore.lock();
        return !core || core->cancel(id);
    });
    if (auto* thread = networkThread()) {
        thread->add(std::move(spec));
        return;
    }
    // Without libcurl nothing can be sent; the caller hears so as from a connection that failed,
    // later on the run loop as every answer comes.
    HTTPTransferEvent failure { HTTPTransferEvent::Kind::Failed, id };
    failure.error = { HTTPError::Code::ConnectionFailure, "The network library could not be loaded: " + CurlLibrary::loadError() };
    RunLoop::main().post([weakCore, failure = std::move(failure)]() mutable {
        if (auto core = weakCore.lock())
            core->apply(std::move(failure));
    });
}

void HTTPClient::cancelAllRequests()
{
    for (auto& request : operations())
        request->cancel();
}

size_t HTTPClient::operationCount() const
{
    return m_core->running.size();
}

std::vector<HTTPRequest::Pointer> HTTPClient::operations() const
{
    std::vector<HTTPRequest::Pointer> requests;
    requests.reserve(m_core->running.size());
    for (auto& [id, running] : m_core->running)
        requests.push_back(running.request);
    return requests;
}

const std::string& HTTPClient::cookieJarPath() const
{
    return m_core->cookieJarPath;
}

void HTTPClient::setCookieJarPath(std::string path)
{
    m_core->cookieJarPath = path;
    // A client that has not started its thread yet holds no cookies; the thread reads the jar
    // when it starts.
    if (m_thread)
        m_thread->setCookieJarPath(std::move(path));
}

void HTTPClient::clearCookies()
{
    if (m_thread) {
        m_thread->clearCookies();
        return;
    }
    // Without a thread the cookies are only in the jar, which the thread would read when it starts.
    if (!m_core->cookieJarPath.empty() && FileSystem::exists(m_core->cookieJarPath)) {
        std::string error;
        if (!FileSystem::writeAtomically(m_core->cookieJarPath, "# Netscape HTTP Cookie File\n", &error))
            Log::warning("The cookies could not be cleared from " + m_core->cookieJarPath + ": " + error);
    }
}

void HTTPClient::flushCookies()
{
    if (m_thread)
        m_thread->flushCookies();
}

} // namespace qx
