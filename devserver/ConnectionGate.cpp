#include "devserver/ConnectionGate.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devserver {

namespace {

// How often waiting connections are checked against their limits when nothing arrives.
constexpr int tickMilliseconds = 50;
// The most read off a connection at a time.
constexpr size_t readPiece = 64 * 1024;
// A chunk's size line longer than this, its line end included, is not read as one.
constexpr size_t maximumChunkLine = 4096;
// What the HTTP library writes for a request that asks whether to send its body.
constexpr std::string_view continueAnswer = "HTTP/1.1 100 Continue\r\n\r\n";

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string lowered(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// The HTTP library reads a body for these methods only; any other request ends with its header.
bool methodHasBody(std::string_view method)
{
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE" || method == "PRI";
}

// Whether a request's first line, with its line end, reads as a request line: a method the HTTP
// library serves, one space, a target of visible characters, one space, "HTTP/1.1" or "HTTP/1.0" and
// CRLF. The library reads blanks and tabs before, between and after these words too (" POST / HTTP/1.1",
// "POST / HTTP/1.1\t"), and then its header at the client's pace; the gate reads no such line, and
// refuses it, as it does an HTTP/0.9 request ("GET /" and CRLF, which has no header after it).
bool isRequestLine(std::string_view line)
{
    static constexpr std::string_view methods[] = { "GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI" };
    if (!line.ends_with("\r\n"))
        return false;
    line.remove_suffix(2);
    if (!line.ends_with(" HTTP/1.1") && !line.ends_with(" HTTP/1.0"))
        return false;
    line.remove_suffix(std::string_view(" HTTP/1.1").size());
    size_t space = line.find(' ');
    if (space == std::string_view::npos || std::find(std::begin(methods), std::end(methods), line.substr(0, space)) == std::end(methods))
        return false;
    std::string_view target = line.substr(space + 1);
    return !target.empty() && std::all_of(target.begin(), target.end(), [](char c) { return static_cast<unsigned char>(c) > ' ' && c != '\x7f'; });
}

// The size a chunk's size line gives (its line end included), or none for a line that is no size
// as the HTTP library reads sizes: hexadecimal digits, at most 15 of them, then nothing but blanks
// and an extension after ";", and the line's end. The library reads a size with strtoul, which
// would also take blanks before it, a sign or a "0x" prefix, where the gate would read a size of
// its own (the "0" of "0x10" as the last chunk); such lines are refused, as are line ends without
// their carriage return.
std::optional<uint64_t> chunkSize(std::string_view line)
{
    if (!line.ends_with("\r\n"))
        return std::nullopt;
    line.remove_suffix(2);
    size_t digits = 0;
    while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits])))
        ++digits;
    if (digits == 0 || digits > 15)
        return std::nullopt;
    std::string_view rest = line.substr(digits);
    size_t blanks = rest.find_first_not_of(" \t");
    if (blanks != std::string_view::npos && rest[blanks] != ';')
        return std::nullopt;
    if (rest.find('\r') != std::string_view::npos)
        return std::nullopt;
    uint64_t size = 0;
    for (char digit : line.substr(0, digits))
        size = size * 16 + static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(digit)) ? digit - '0' : std::tolower(static_cast<unsigned char>(digit)) - 'a' + 10);
    return size;
}

} // namespace

void endConnection(int socket)
{
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

ConnectionGate::ConnectionGate(Dispatch dispatch)
    : m_dispatch(std::move(dispatch))
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.fd = m_wake;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event);
    m_thread = std::thread([this] { run(); });
}

ConnectionGate::~ConnectionGate()
{
    close();
    ::close(m_wake);
    ::close(m_epoll);
}

void ConnectionGate::setLimits(const ConnectionLimits& limits)
{
    std::lock_guard lock(m_mutex);
    m_limits = limits;
}

ConnectionLimits ConnectionGate::limits() const
{
    std::lock_guard lock(m_mutex);
    return m_limits;
}

size_t ConnectionGate::waitingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_waitingCount + m_parked.size();
}

void ConnectionGate::park(int socket, std::string arrived)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_closed) {
            m_parked.push_back({ socket, std::move(arrived) });
            socket = -1;
        }
    }
    if (socket >= 0) {
        endConnection(socket);
        return;
    }
    uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(m_wake, &one, sizeof one);
}

void ConnectionGate::close()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        m_closed = true;
    }
    uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(m_wake, &one, sizeof one);
    if (m_thread.joinable())
        m_thread.join();
}

void ConnectionGate::claim(Waiting& waiting, uint64_t bytes)
{
    m_bodyBytes = m_bodyBytes - waiting.claimed + bytes;
    waiting.claimed = bytes;
}

void ConnectionGate::drop(int socket)
{
    auto found = m_waiting.find(socket);
    if (found != m_waiting.end()) {
        claim(found->second, 0);
        m_waiting.erase(found);
    }
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, socket, nullptr);
    endConnection(socket);
    m_waitingCount = m_waiting.size();
}

void ConnectionGate::closeEverything()
{
    while (!m_waiting.empty())
        drop(m_waiting.begin()->first);
    std::lock_guard lock(m_mutex);
    for (auto& parked : m_parked)
        endConnection(parked.socket);
    m_parked.clear();
}

void ConnectionGate::adoptParked(std::chrono::steady_clock::time_point now, std::vector<int>& toLook)
{
    std::lock_guard lock(m_mutex);
    m_roundLimits = m_limits;
    for (auto& parked : m_parked) {
        // Room for one more: the connection that has waited longest goes.
        while (!m_waiting.empty() && m_waiting.size() >= m_roundLimits.maximumWaiting) {
            auto oldest = std::min_element(m_waiting.begin(), m_waiting.end(), [](auto& a, auto& b) { return a.second.order < b.second.order; });
            drop(oldest->first);
        }
        Waiting waiting;
        waiting.order = m_nextOrder++;
        waiting.since = now;
        waiting.firstByte = now;
        waiting.bytes = std::move(parked.arrived);
        // Edge-triggered: an event comes with every arrival of bytes (and at once for bytes already
        // there), so a request that is still incomplete is looked at again only when more of it comes.
        epoll_event event {};
        event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        event.data.fd = parked.socket;
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, parked.socket, &event) != 0) {
            endConnection(parked.socket);
            continue;
        }
        // Bytes that came with the connection may hold a whole request, and no event will say so.
        if (!waiting.bytes.empty())
            toLook.push_back(parked.socket);
        m_waiting[parked.socket] = std::move(waiting);
    }
    m_parked.clear();
    m_waitingCount = m_waiting.size();
}

ConnectionGate::Progress ConnectionGate::readFraming(int socket, Waiting& waiting)
{
    std::string_view header(waiting.bytes.data(), waiting.headerLength);
    size_t lineEnd = header.find("\r\n");
    std::string_view method = header.substr(0, std::min(header.find(' '), lineEnd));
    if (!methodHasBody(method))
        return Progress::Arrived;

    // The HTTP library reads a header line's value from after the colon and its blanks to the last
    // byte that is no blank, leaves out a header whose value is empty, and unescapes the value
    // ("%31" reads "1"). A framing header whose value it would read otherwise than as written, or
    // not at all, is refused: a length or a coding the two readers would take apart.
    std::optional<uint64_t> length;
    bool unclear = false;
    size_t codings = 0;
    bool chunked = false;
    bool asksToContinue = false;
    for (size_t lineStart = lineEnd + 2; lineStart < header.size();) {
        lineEnd = header.find("\r\n", lineStart);
        if (lineEnd == std::string_view::npos || lineEnd == lineStart)
            break;
        std::string_view line = header.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view name = line.substr(0, colon);
        std::string_view value = trimmed(line.substr(colon + 1));
        if (sameName(name, "Content-Length")) {
            if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string_view::npos) {
                unclear = true;
                continue;
            }
            uint64_t declared = std::stoull(std::string(value));
            unclear = unclear || (length && *length != declared);
            length = declared;
        } else if (sameName(name, "Transfer-Encoding")) {
            ++codings;
            unclear = unclear || value.empty();
            chunked = lowered(value) == "chunked";
        } else if (sameName(name, "Expect")) {
            // The expectation's word is read in any case, and only as written: the HTTP library
            // unescapes it, and would tell "%3100-continue" to go on.
            asksToContinue = sameName(value, "100-continue");
        }
    }
    // A body the server does not read is refused unread: a length that is unclear, beside an
    // encoding or too large, and a transfer coding other than "chunked" alone.
    bool encoded = codings > 0;
    bool readsChunks = codings == 1 && chunked;
    if (unclear || (length && encoded)) {
        waiting.refusal = GateRefusal::UnclearLength;
        return Progress::Arrived;
    }
    if (encoded && !readsChunks) {
        waiting.refusal = GateRefusal::UnreadCoding;
        return Progress::Arrived;
    }
    if (length && *length > m_roundLimits.maximumBody) {
        waiting.refusal = GateRefusal::BodyTooLarge;
        return Progress::Arrived;
    }
    if (readsChunks)
        waiting.phase = Phase::Chunks;
    else if (length)
        waiting.phase = Phase::Body;
    else
        waiting.phase = Phase::UntilClose;
    waiting.bodyLength = length.value_or(0);
    waiting.chunkAt = waiting.headerLength;
    waiting.headerEnd = std::chrono::steady_clock::now();
    waiting.lastByte = waiting.headerEnd;
    if (progress(socket, waiting) == Progress::Arrived)
        return Progress::Arrived;
    // A declared length takes its room whole before any more of it is read; a body that has arrived
    // whole is in memory already and goes on.
    if (waiting.phase == Phase::Body) {
        uint64_t room = m_roundLimits.maximumWaitingBodies > m_bodyBytes ? m_roundLimits.maximumWaitingBodies - m_bodyBytes : 0;
        if (waiting.bodyLength > room) {
            waiting.refusal = GateRefusal::GateFull;
            return Progress::Arrived;
        }
        claim(waiting, waiting.bodyLength);
        // The body is read into a buffer of its size, not one grown by doubling.
        waiting.bytes.reserve(static_cast<size_t>(waiting.headerLength + waiting.bodyLength));
    }
    // A client that asks whether to send its body is told to by the gate alone, once: the worker
    // leaves out the HTTP library's own telling.
    if (asksToContinue)
        ::send(socket, continueAnswer.data(), continueAnswer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return Progress::NeedsMore;
}

ConnectionGate::Progress ConnectionGate::readChunks(Waiting& waiting)
{
    const std::string& bytes = waiting.bytes;
    auto refuse = [&waiting](GateRefusal refusal) {
        waiting.refusal = refusal;
        return Progress::Arrived;
    };
    for (;;) {
        switch (waiting.chunkPart) {
        case ChunkPart::Size: {
            // The HTTP library reads a size line up to its first line feed, whatever came before it.
            size_t lineEnd = bytes.find('\n', waiting.chunkAt);
            size_t lineLength = (lineEnd == std::string::npos ? bytes.size() : lineEnd + 1) - waiting.chunkAt;
            if (lineLength > maximumChunkLine)
                return refuse(GateRefusal::MalformedChunks);
            if (lineEnd == std::string::npos)
                return Progress::NeedsMore;
            std::string_view line(bytes.data() + waiting.chunkAt, lineLength);
            waiting.chunkAt = lineEnd + 1;
            auto size = chunkSize(line);
            if (!size)
                return refuse(GateRefusal::MalformedChunks);
            waiting.bodyLength += *size;
            if (waiting.bodyLength > m_roundLimits.maximumBody)
                return refuse(GateRefusal::BodyTooLarge);
            waiting.chunkLeft = *size;
            waiting.chunkPart = *size ? ChunkPart::Data : ChunkPart::LastLineEnd;
            continue;
        }
        case ChunkPart::Data: {
            uint64_t taken = std::min<uint64_t>(waiting.chunkLeft, bytes.size() - waiting.chunkAt);
            waiting.chunkAt += taken;
            waiting.chunkLeft -= taken;
            if (waiting.chunkLeft)
                return Progress::NeedsMore;
            waiting.chunkPart = ChunkPart::DataEnd;
            continue;
        }
        case ChunkPart::DataEnd:
        case ChunkPart::LastLineEnd:
            // A chunk's data ends with its line end, and the last chunk with an empty line: the HTTP
            // library reads no trailer fields, and takes a chunk whose data runs on for the body's
            // end.
            if (bytes.size() - waiting.chunkAt < 2)
                return Progress::NeedsMore;
            if (bytes.compare(waiting.chunkAt, 2, "\r\n") != 0)
                return refuse(GateRefusal::MalformedChunks);
            waiting.chunkAt += 2;
            if (waiting.chunkPart == ChunkPart::LastLineEnd)
                return Progress::Arrived;
            waiting.chunkPart = ChunkPart::Size;
            continue;
        }
    }
}

ConnectionGate::Progress ConnectionGate::progress(int socket, Waiting& waiting)
{
    if (waiting.phase == Phase::Header) {
        // A line of the header that ends in a bare line feed is refused at once. The HTTP library
        // skips such a line and would wait for the header's end as it reads lines; servers that
        // read a bare line feed as a line's end differ from it on where the header ends.
        size_t headerEnd = waiting.bytes.find("\r\n\r\n", waiting.lineEndsChecked > 3 ? waiting.lineEndsChecked - 3 : 0);
        size_t checkedTo = std::min(headerEnd == std::string::npos ? waiting.bytes.size() : headerEnd + 4, maximumHeaderBytes);
        for (size_t at = waiting.bytes.find('\n', waiting.lineEndsChecked); at < checkedTo; at = waiting.bytes.find('\n', at + 1)) {
            if (at == 0 || waiting.bytes[at - 1] != '\r') {
                waiting.refusal = GateRefusal::BareLineFeed;
                return Progress::Arrived;
            }
        }
        waiting.lineEndsChecked = std::max(waiting.lineEndsChecked, checkedTo);
        if (!waiting.requestLineRead) {
            size_t lineEnd = waiting.bytes.find('\n', waiting.headerSearched);
            if (lineEnd != std::string::npos) {
                waiting.requestLineRead = true;
                if (!isRequestLine(std::string_view(waiting.bytes).substr(0, lineEnd + 1))) {
                    waiting.refusal = GateRefusal::UnreadableRequestLine;
                    return Progress::Arrived;
                }
            }
        }
        // The empty line may have begun in the bytes looked at before.
        size_t end = waiting.bytes.find("\r\n\r\n", waiting.headerSearched > 3 ? waiting.headerSearched - 3 : 0);
        if (end == std::string::npos || end + 4 > maximumHeaderBytes) {
            waiting.headerSearched = waiting.bytes.size();
            if (waiting.bytes.size() < maximumHeaderBytes)
                return Progress::NeedsMore;
            waiting.refusal = GateRefusal::HeaderTooLarge;
            return Progress::Arrived;
        }
        waiting.headerLength = end + 4;
        if (readFraming(socket, waiting) == Progress::Arrived)
            return Progress::Arrived;
    }
    switch (waiting.phase) {
    case Phase::Header:
        break;
    case Phase::Body:
        return waiting.bytes.size() >= waiting.headerLength + waiting.bodyLength ? Progress::Arrived : Progress::NeedsMore;
    case Phase::Chunks:
        // Chunks of a byte or two cost more in framing than in body: past twice the largest body
        // and a header's worth, the request is refused without reading the rest.
        if (waiting.bytes.size() - waiting.headerLength > 2 * m_roundLimits.maximumBody + maximumHeaderBytes) {
            waiting.refusal = GateRefusal::BodyTooLarge;
            return Progress::Arrived;
        }
        return readChunks(waiting);
    case Phase::UntilClose:
        if (waiting.bytes.size() - waiting.headerLength > m_roundLimits.maximumBody) {
            waiting.refusal = GateRefusal::BodyTooLarge;
            return Progress::Arrived;
        }
        return Progress::NeedsMore;
    }
    return Progress::Arrived;
}

bool ConnectionGate::readArrived(int socket, Waiting& waiting, std::chrono::steady_clock::time_point now, bool& arrived)
{
    for (;;) {
        if (progress(socket, waiting) == Progress::Arrived) {
            arrived = true;
            return true;
        }
        size_t before = waiting.bytes.size();
        size_t wanted = readPiece;
        if (waiting.phase == Phase::Header)
            wanted = maximumHeaderBytes - before;
        else if (waiting.phase == Phase::Body)
            wanted = static_cast<size_t>(waiting.headerLength + waiting.bodyLength - before);
        else {
            // Chunks and a body that lasts until the close take room as they arrive; once there is
            // none, the request is refused.
            claim(waiting, before - waiting.headerLength);
            uint64_t room = m_roundLimits.maximumWaitingBodies > m_bodyBytes ? m_roundLimits.maximumWaitingBodies - m_bodyBytes : 0;
            if (room == 0) {
                waiting.refusal = GateRefusal::GateFull;
                arrived = true;
                return true;
            }
            wanted = static_cast<size_t>(std::min<uint64_t>(wanted, room));
        }
        wanted = std::min(wanted, readPiece);
        waiting.bytes.resize(before + wanted);
        ssize_t count = ::recv(socket, waiting.bytes.data() + before, wanted, MSG_DONTWAIT);
        waiting.bytes.resize(before + static_cast<size_t>(std::max<ssize_t>(count, 0)));
        if (count > 0) {
            if (before == 0 && waiting.phase == Phase::Header)
                waiting.firstByte = now;
            waiting.lastByte = now;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            arrived = false;
            return true;
        }
        // The client closed its side: a body that lasts until then is whole, anything else is lost.
        if (count == 0 && waiting.phase == Phase::UntilClose) {
            arrived = true;
            return true;
        }
        return false;
    }
}

void ConnectionGate::run()
{
    epoll_event events[256];
    for (;;) {
        int count = ::epoll_wait(m_epoll, events, 256, tickMilliseconds);
        {
            std::lock_guard lock(m_mutex);
            if (m_closed)
                break;
        }
        auto now = std::chrono::steady_clock::now();
        std::vector<int> toLook;
        for (int i = 0; i < count; ++i) {
            if (events[i].data.fd == m_wake) {
                uint64_t value;
                [[maybe_unused]] auto read = ::read(m_wake, &value, sizeof value);
            } else {
                toLook.push_back(events[i].data.fd);
            }
        }
        adoptParked(now, toLook);

        std::vector<ArrivedRequest> ready;
        for (int socket : toLook) {
            auto found = m_waiting.find(socket);
            if (found == m_waiting.end())
                continue;
            bool arrived = false;
            if (!readArrived(socket, found->second, now, arrived)) {
                drop(socket);
                continue;
            }
            if (!arrived)
                continue;
            ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, socket, nullptr);
            auto& waiting = found->second;
            claim(waiting, 0);
            ready.push_back({ socket, std::move(waiting.bytes), waiting.refusal });
            m_waiting.erase(found);
            m_waitingCount = m_waiting.size();
        }

        // A request that takes too long to arrive, or a connection that waits too long for its next
        // request, is closed.
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            auto& waiting = it->second;
            bool late;
            if (waiting.phase != Phase::Header)
                late = now - waiting.headerEnd > m_roundLimits.body || now - waiting.lastByte > m_roundLimits.bodyPause;
            else if (waiting.bytes.empty())
                late = now - waiting.since > m_roundLimits.idle;
            else
                late = now - waiting.firstByte > m_roundLimits.header;
            int socket = it->first;
            ++it;
            if (late)
                drop(socket);
        }

        for (auto& request : ready)
            m_dispatch(std::move(request));
    }
    closeEverything();
}

} // namespace devserver
