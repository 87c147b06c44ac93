#include "devserver/ConnectionGate.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devserver {

namespace {

// The most of a waiting request that is looked at; a header that does not end within it goes to a
// worker, which refuses it as too long.
constexpr size_t peekBytes = 64 * 1024;
// How often waiting connections are checked against their limits when nothing arrives.
constexpr int tickMilliseconds = 50;

} // namespace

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
    return m_waiting.size();
}

bool ConnectionGate::holdsWholeHeader(const char* bytes, size_t length)
{
    return std::string_view(bytes, length).find("\r\n\r\n") != std::string_view::npos;
}

void ConnectionGate::park(int socket)
{
    std::lock_guard lock(m_mutex);
    if (m_closed) {
        ::close(socket);
        return;
    }
    // Room for one more: the connection that has waited longest goes.
    while (!m_waiting.empty() && m_waiting.size() >= m_limits.maximumWaiting) {
        auto oldest = std::min_element(m_waiting.begin(), m_waiting.end(), [](auto& a, auto& b) { return a.second.since < b.second.since; });
        drop(oldest->first);
    }
    m_waiting[socket] = Waiting { std::chrono::steady_clock::now(), {}, false };
    // Edge-triggered: an event comes with every arrival of bytes (and at once for bytes already
    // there), so a header that is still incomplete is looked at again only when more of it comes.
    epoll_event event {};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    event.data.fd = socket;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, socket, &event) != 0) {
        m_waiting.erase(socket);
        ::close(socket);
    }
}

void ConnectionGate::drop(int socket)
{
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, socket, nullptr);
    m_waiting.erase(socket);
    ::close(socket);
}

void ConnectionGate::close()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        m_closed = true;
        while (!m_waiting.empty())
            drop(m_waiting.begin()->first);
    }
    uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(m_wake, &one, sizeof one);
    if (m_thread.joinable())
        m_thread.join();
}

void ConnectionGate::run()
{
    std::vector<char> peeked(peekBytes);
    epoll_event events[256];
    for (;;) {
        int count = ::epoll_wait(m_epoll, events, 256, tickMilliseconds);
        std::vector<int> ready;
        {
            std::lock_guard lock(m_mutex);
            if (m_closed)
                return;
            auto now = std::chrono::steady_clock::now();
            for (int i = 0; i < count; ++i) {
                int socket = events[i].data.fd;
                auto found = m_waiting.find(socket);
                if (socket == m_wake || found == m_waiting.end())
                    continue;
                ssize_t length = ::recv(socket, peeked.data(), peeked.size(), MSG_PEEK | MSG_DONTWAIT);
                if (length == 0 || (length < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    drop(socket);
                    continue;
                }
                if (length < 0)
                    continue;
                if (holdsWholeHeader(peeked.data(), static_cast<size_t>(length)) || static_cast<size_t>(length) == peeked.size()) {
                    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, socket, nullptr);
                    m_waiting.erase(found);
                    ready.push_back(socket);
                    continue;
                }
                if (!found->second.started) {
                    found->second.started = true;
                    found->second.firstByte = now;
                }
            }
            // A header that takes too long, or a connection that waits too long for its next
            // request, is closed.
            for (auto it = m_waiting.begin(); it != m_waiting.end();) {
                auto& waiting = it->second;
                bool late = waiting.started ? now - waiting.firstByte > m_limits.header : now - waiting.since > m_limits.idle;
                int socket = it->first;
                ++it;
                if (late)
                    drop(socket);
            }
        }
        for (int socket : ready)
            m_dispatch(socket);
    }
}

} // namespace devserver
