#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace devserver {

// Ends a connection and closes its descriptor. The connection is shut down first: a process started
// while it was open (a web page's process beside a test's server, a child that draws a picture) holds
// a copy of the descriptor, and closing this one alone would leave the connection open in the copy,
// with nobody to read or answer the client's next request on it.
void endConnection(int socket);

// How long and how much a client may take. A connection waits in the gate, holding no worker, while
// it has no request under way (`idle`), while its request's header arrives (`header`, from the
// header's first byte) and while its body arrives (`body` from the header's end, each wait for more
// of it at most `bodyPause`). A body is at most `maximumBody` bytes whether its length is declared or
// chunked. At most `maximumWaiting` connections wait: a new one closes the one that has waited longest.
// The bodies that wait take at most `maximumWaitingBodies` bytes together, a declared length counted
// whole from the header's end: a body that finds no room is refused.
struct ConnectionLimits {
    std::chrono::milliseconds idle { 5000 };
    std::chrono::milliseconds header { 5000 };
    std::chrono::milliseconds body { 120000 };
    std::chrono::milliseconds bodyPause { 2000 };
    size_t maximumWaiting { 4096 };
    size_t maximumBody { 64 * 1024 * 1024 };
    size_t maximumWaitingBodies { size_t(1) << 30 };
};

// Why the gate refuses a request without handing it to be read: a first line that is no request line
// as the gate reads one (a method, a target and the protocol, each after one space, and CRLF); a
// header past its bound by its whole
// size, however many lines it is spread over (the HTTP library bounds each line alone); a header
// line that ends in a bare line feed (the HTTP library skips such a line and would wait for one
// that ends as it reads lines); a body whose length the gate cannot read as the HTTP library reads
// it (an empty, escaped or signed length, two lengths that differ, a length beside a transfer
// coding, an empty coding); a transfer coding other than "chunked" alone, which the server does not
// read; chunks that the gate does not read as the HTTP library reads them, or that add up past the
// largest body, a declared length past it, and a body that lasts until the client closes past it;
// a body that finds the room for waiting bodies taken. Handed over, each of these would have the
// HTTP library read on at the client's pace, or wait for bytes the gate took for the request's end.
enum class GateRefusal {
    None,
    UnreadableRequestLine,
    HeaderTooLarge,
    BareLineFeed,
    UnclearLength,
    UnreadCoding,
    MalformedChunks,
    BodyTooLarge,
    GateFull,
};

// A request as it arrived at the gate: the bytes taken off its connection (its header and body whole,
// and whatever the client sent after them), and why it is to be refused unread, if it is. A worker
// reads nothing more off the connection: what the request needs is in the bytes.
struct ArrivedRequest {
    int socket { -1 };
    std::string bytes;
    GateRefusal refusal { GateRefusal::None };
};

// Holds the server's connections between requests and hands one to a worker only once its next
// request has arrived whole, header and body, so that idle connections and clients that send slowly
// hold no worker and never keep others from being served. A connection whose request does not arrive
// within the limits is closed.
//
// The gate reads what arrives into memory, and reads a request's framing as the HTTP library reads
// it, or refuses it: where the two read one request apart, the library would wait at the client's
// pace for bytes that the gate took for the request's end. A worker gets only a request whose header
// and body the gate has read whole, or one marked to be refused unread, at once: a first line that
// is no request line as the gate reads one (the library reads blanks and tabs around its words that
// the gate does not; an HTTP/0.9 request), a header that does not end within 64 KB, a header line
// that ends in a bare line feed, a body length that is unclear or past the limit, a transfer coding
// the server does not read, chunks that do not read as chunks or add up past the limit, and a body
// that finds no room among the bodies that wait (maximumWaitingBodies), so that slow clients cannot
// grow the server without bound.
class ConnectionGate {
public:
    static constexpr size_t maximumHeaderBytes = 64 * 1024;

    // Called, on the gate's thread, with a connection whose request has arrived; the callee owns the
    // descriptor from then on.
    using Dispatch = std::function<void(ArrivedRequest)>;

    explicit ConnectionGate(Dispatch);
    ~ConnectionGate();
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    void setLimits(const ConnectionLimits&);
    ConnectionLimits limits() const;

    // Takes a connection that waits for its next request, with the bytes of it already read (what a
    // client sent after the request just answered). After close() it is closed at once.
    void park(int socket, std::string arrived = {});
    // Closes every waiting connection and stops the gate; later parks close their connections.
    void close();
    size_t waitingCount() const;

private:
    // What the gate waits for: the header, a body of a declared length, chunks, or (a body with
    // neither) the client's closing of its side.
    enum class Phase {
        Header,
        Body,
        Chunks,
        UntilClose,
    };
    // Where the reading of a chunked body stands.
    enum class ChunkPart {
        Size,
        Data,
        DataEnd,
        LastLineEnd,
    };
    enum class Progress {
        NeedsMore,
        Arrived,
    };
    struct Waiting {
        // The order of parking: the connection of the lowest goes first when too many wait.
        uint64_t order { 0 };
        std::chrono::steady_clock::time_point since;
        std::chrono::steady_clock::time_point firstByte;
        std::chrono::steady_clock::time_point headerEnd;
        std::chrono::steady_clock::time_point lastByte;
        std::string bytes;
        Phase phase { Phase::Header };
        // How far the header's end was looked for, and where it is once found.
        size_t headerSearched { 0 };
        bool requestLineRead { false };
        // How far the header's line ends were checked for bare line feeds.
        size_t lineEndsChecked { 0 };
        GateRefusal refusal { GateRefusal::None };
        size_t headerLength { 0 };
        // The declared body's length, or the chunked body's bytes so far.
        uint64_t bodyLength { 0 };
        ChunkPart chunkPart { ChunkPart::Size };
        size_t chunkAt { 0 };
        uint64_t chunkLeft { 0 };
        // What the body takes of the room for waiting bodies: a declared length whole, chunks and a
        // body that lasts until the close as they arrive.
        uint64_t claimed { 0 };
    };
    struct Parked {
        int socket;
        std::string arrived;
    };

    void run();
    // Takes the connections parked since the last round into the gate's own table.
    void adoptParked(std::chrono::steady_clock::time_point now, std::vector<int>& toLook);
    // Reads what has arrived on the connection and answers whether its request is whole (or is to
    // go to a worker marked to be refused); false with the connection dropped when the client went
    // away.
    bool readArrived(int socket, Waiting&, std::chrono::steady_clock::time_point now, bool& arrived);
    Progress progress(int socket, Waiting&);
    // Reads the header's framing: its body's length or chunks, and takes a declared length's room;
    // Arrived when the request goes to a worker with its body whole (none, or one that came with the
    // header) or marked to be refused.
    Progress readFraming(int socket, Waiting&);
    Progress readChunks(Waiting&);
    // Sets what the connection's body takes of the room for waiting bodies.
    void claim(Waiting&, uint64_t bytes);
    void drop(int socket);
    void closeEverything();

    Dispatch m_dispatch;
    int m_epoll { -1 };
    int m_wake { -1 };
    mutable std::mutex m_mutex;
    std::vector<Parked> m_parked;
    ConnectionLimits m_limits;
    bool m_closed { false };
    // Owned by the gate's thread: the connections, the bytes they hold, and the limits of the round.
    std::map<int, Waiting> m_waiting;
    // The bytes the waiting bodies take (their claims).
    uint64_t m_bodyBytes { 0 };
    uint64_t m_nextOrder { 0 };
    ConnectionLimits m_roundLimits;
    std::atomic<size_t> m_waitingCount { 0 };
    std::thread m_thread;
};

} // namespace devserver
