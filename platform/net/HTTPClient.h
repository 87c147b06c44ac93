#pragma once

#include "platform/net/HTTPRequest.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace qx {

class HTTPNetworkThread;

// Runs HTTP requests on one network thread and reports back on the main run loop. The client is
// the queue of its running requests: it keeps each one alive until its last callback, counts them,
// and cancels them all at once.
//
// Cookies live in one store shared by every request of the client, and are written to the cookie jar
// file whenever they change, so that the next start of the application (or a new client on the same
// file) sends them again. Without a jar path the cookies stay in memory.
//
// Made, used and destroyed on the main thread.
class HTTPClient {
public:
    // The application's client, shared by every request that does not name another. Its cookie jar
    // is the file "Cookies" in the Documents folder as it stands when the client is first used; the
    // application sets the Documents folder before that, and tests that move it set the jar again.
    static HTTPClient& shared();
    static constexpr const char* defaultCookieJarName = "Cookies";

    explicit HTTPClient(std::string cookieJarPath = {});
    // Cancels every running request without telling its caller.
    ~HTTPClient();
    HTTPClient(const HTTPClient&) = delete;
    HTTPClient& operator=(const HTTPClient&) = delete;

    // A request runs once; starting it again, or after it was cancelled, does nothing.
    void start(const HTTPRequest::Pointer&);
    // Cancels every running request, in the order they were started.
    void cancelAllRequests();
    // The requests started and not yet ended.
    size_t operationCount() const;
    std::vector<HTTPRequest::Pointer> operations() const;

    // Bytes per second that all of the client's downloads received together over the last
    // bandwidthWindowSeconds (over less while the first bytes are younger, but at least a second).
    // Only requests that report received bytes (the file downloads) count.
    uint64_t averageBandwidthUsedPerSecond() const;
    static constexpr double bandwidthWindowSeconds = 5;

    const std::string& cookieJarPath() const;
    // Forgets the cookies in memory and takes those of the file at the path.
    void setCookieJarPath(std::string);
    // Blocks until the cookies in memory are in the jar file.
    void flushCookies();
    // Forgets every cookie, in memory and in the jar file, before any request started after this
    // call is sent: a session of one user never goes with the requests of the next.
    void clearCookies();

private:
    // The network thread, started with the first request, which loads libcurl: a program that sends
    // nothing loads none of it. Null when libcurl cannot be loaded.
    HTTPNetworkThread* networkThread();

    struct Core;
    std::shared_ptr<Core> m_core;
    std::unique_ptr<HTTPNetworkThread> m_thread;
};

} // namespace qx
