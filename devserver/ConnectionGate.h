#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devserver {

// How long and how much a client may take. A connection waits in the gate, holding no worker, while
// it has no request under way (`idle`) and while its request's header arrives (`header`, from the
// header's first byte); a worker then reads the body, for at most `body`, of at most `maximumBody`
// bytes whether its length is declared or chunked, and gives up on a body whose next bytes do not come
// within `bodyPause`. At most `maximumWaiting` connections wait: a new
// one closes the one that has waited longest.
struct ConnectionLimits {
    std::chrono::milliseconds idle { 5000 };
    std::chrono::milliseconds header { 5000 };
    std::chrono::milliseconds body { 120000 };
    std::chrono::milliseconds bodyPause { 2000 };
    size_t maximumWaiting { 4096 };
    size_t maximumBody { 64 * 1024 * 1024 };
};

// Holds the server's connections between requests and hands one to a worker only once the whole
// header of its next request has arrived, so that idle connections and clients that send their
// header slowly hold no worker and never keep others from being served. A connection whose header
// does not arrive within the limits is closed.
class ConnectionGate {
public:
    // Called, off the gate's lock, with a connection whose request header has arrived; the callee
    // owns the descriptor from then on.
    using Dispatch = std::function<void(int socket)>;

    explicit ConnectionGate(Dispatch);
    ~ConnectionGate();
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    void setLimits(const ConnectionLimits&);
    ConnectionLimits limits() const;

    // Takes a connection that waits for its next request. After close() it is closed at once.
    void park(int socket);
    // Closes every waiting connection and stops the gate; later parks close their connections.
    void close();
    size_t waitingCount() const;

    // Whether the bytes hold a whole request header (a request line and headers ending in an empty
    // line).
    static bool holdsWholeHeader(const char* bytes, size_t length);

private:
    struct Waiting {
        std::chrono::steady_clock::time_point since;
        std::chrono::steady_clock::time_point firstByte;
        bool started { false };
    };

    void run();
    // Forgets a connection and closes it. Called under the lock.
    void drop(int socket);

    Dispatch m_dispatch;
    int m_epoll { -1 };
    int m_wake { -1 };
    mutable std::mutex m_mutex;
    std::map<int, Waiting> m_waiting;
    ConnectionLimits m_limits;
    bool m_closed { false };
    std::thread m_thread;
};

} // namespace devserver
