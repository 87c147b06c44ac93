// The server under clients that try to stall it: connections that send nothing, headers sent a byte
// at a time, chunked bodies beyond the size a declared length may have, and unclear lengths. Each
// loop here is bounded and stops by itself; every socket is on loopback.

#include "DevServerTestSupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using devserver::ConnectionLimits;
using devserver::DevServer;

// A raw loopback connection to the server, closed with the object.
class RawConnection {
public:
    explicit RawConnection(uint16_t port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_socket >= 0 && ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_socket);
            m_socket = -1;
        }
    }
    ~RawConnection()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    RawConnection(RawConnection&& other) noexcept
        : m_socket(std::exchange(other.m_socket, -1))
    {
    }
    RawConnection(const RawConnection&) = delete;

    bool connected() const { return m_socket >= 0; }
    bool send(const std::string& bytes) { return ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()); }

    // Whether the server closed the connection, waiting at most the time for it to say so.
    bool closedWithin(std::chrono::milliseconds wait)
    {
        pollfd ready { m_socket, POLLIN | POLLRDHUP, 0 };
        if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0)
            return false;
        char byte;
        ssize_t count = ::recv(m_socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return count == 0 || (count < 0 && errno != EAGAIN);
    }

    // Whether the server closed the connection within the wait, reading and dropping whatever it sent
    // before (an answer).
    bool closedAfterAnswersWithin(std::chrono::milliseconds wait)
    {
        auto until = std::chrono::steady_clock::now() + wait;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd ready { m_socket, POLLIN | POLLRDHUP, 0 };
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buffer[4096];
            ssize_t count = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
            if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR))
                return true;
        }
    }

    // Everything the server sent when it closed the connection within the wait, or none when it kept
    // the connection open.
    std::optional<std::string> textUntilClosed(std::chrono::milliseconds wait)
    {
        std::string text;
        auto until = std::chrono::steady_clock::now() + wait;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd ready { m_socket, POLLIN | POLLRDHUP, 0 };
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char buffer[4096];
            ssize_t count = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
            if (count > 0)
                text.append(buffer, static_cast<size_t>(count));
            else if (count == 0 || (errno != EAGAIN && errno != EINTR))
                return text;
        }
    }

    // The answer's protocol and status code ("HTTP/1.1 413"), read until the status line's end or the
    // server's close (at most two minutes, for a loaded machine).
    std::string statusLine()
    {
        std::string text;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (text.find("\r\n") == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd ready { m_socket, POLLIN, 0 };
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[512];
            ssize_t count = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            text.append(buffer, static_cast<size_t>(count));
        }
        return text.substr(0, std::min(text.find("\r\n"), std::string("HTTP/1.1 200").size()));
    }

    // Everything the server sends until the text holds `count` status lines or the server closes (at
    // most two minutes, for a loaded machine).
    std::string answers(size_t count)
    {
        std::string text;
        auto lines = [&text] {
            size_t found = 0;
            for (size_t at = text.find("HTTP/1.1 "); at != std::string::npos; at = text.find("HTTP/1.1 ", at + 1))
                ++found;
            return found;
        };
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (lines() < count && std::chrono::steady_clock::now() < until) {
            pollfd ready { m_socket, POLLIN, 0 };
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[4096];
            ssize_t received = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (received <= 0)
                break;
            text.append(buffer, static_cast<size_t>(received));
        }
        return text;
    }

    // Sends a body in pieces, stopping early once the server has answered (it refuses large bodies
    // before their end).
    void sendUntilAnswered(const std::string& bytes)
    {
        for (size_t offset = 0; offset < bytes.size(); offset += 64 * 1024) {
            pollfd ready { m_socket, POLLIN, 0 };
            if (::poll(&ready, 1, 0) > 0)
                return;
            std::string piece = bytes.substr(offset, 64 * 1024);
            if (::send(m_socket, piece.data(), piece.size(), MSG_NOSIGNAL) <= 0)
                return;
        }
    }

private:
    int m_socket { -1 };
};

// A child process that holds a copy of every descriptor of this one until the object goes, as a
// process started while connections are open does: the window's web pages run in such processes,
// and a picture may be drawn in a child.
class DescriptorCopies {
public:
    DescriptorCopies()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            // Only what is safe in the child of a process with threads: it waits until the test lets
            // it go, by closing its end of the pipe, or ends.
            ::close(ends[1]);
            char byte;
            while (::read(ends[0], &byte, 1) < 0 && errno == EINTR) { }
            ::_exit(0);
        }
        ::close(ends[0]);
        m_release = ends[1];
    }
    ~DescriptorCopies()
    {
        ::close(m_release);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }
    DescriptorCopies(const DescriptorCopies&) = delete;
    DescriptorCopies& operator=(const DescriptorCopies&) = delete;

    bool held() const { return m_child > 0; }

private:
    pid_t m_child { -1 };
    int m_release { -1 };
};

class DevServerHostileClientTest : public DevServerTest {
protected:
    // A plain client's request with a session, which must be answered while others stall: within ten
    // seconds, where a server held up by them took fourteen or never answered.
    bool servedPromptly()
    {
        httplib::Client client(m_server.baseUrl());
        client.set_connection_timeout(60);
        client.set_read_timeout(60);
        auto started = std::chrono::steady_clock::now();
        auto result = client.Post((std::string(actionPath) + "?action=getServerTime").c_str(), cookieHeaders(), "", "application/x-www-form-urlencoded");
        return result && result->status == 200 && std::chrono::steady_clock::now() - started < std::chrono::seconds(10);
    }

    // How long a logged-on client beside hostile connections may wait for an answer. On a quiet
    // machine it waits milliseconds; a worker held by a hostile connection holds it until that
    // connection ends (minutes in these tests), past the client's own limit of 10 s. The bound lies
    // between, so that a machine loaded with other builds and tests does not fail the test.
    static constexpr std::chrono::seconds servedBesideThem { 5 };

    // The longest of `count` requests of a logged-on client in a row, each on a connection of its
    // own; a request that fails counts as one that waited longer than any test allows.
    std::chrono::milliseconds longestWait(int count)
    {
        std::chrono::milliseconds longest { 0 };
        for (int i = 0; i < count; ++i) {
            httplib::Client client(m_server.baseUrl());
            client.set_connection_timeout(10);
            client.set_read_timeout(10);
            auto started = std::chrono::steady_clock::now();
            auto result = client.Post((std::string(actionPath) + "?action=getServerTime").c_str(), cookieHeaders(), "", "application/x-www-form-urlencoded");
            auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            if (!result || result->status != 200)
                waited = std::chrono::hours(1);
            longest = std::max(longest, waited);
        }
        return longest;
    }

    // Sets how long a connection may wait for its next request, and for the end of its header.
    void setWaitLimits(std::chrono::milliseconds wait)
    {
        ConnectionLimits limits;
        limits.idle = wait;
        limits.header = wait;
        m_server.setConnectionLimits(limits);
    }

    uint16_t port() const { return static_cast<uint16_t>(std::stoi(m_server.baseUrl().substr(m_server.baseUrl().rfind(':') + 1))); }

    // Sends the bytes on 66 connections at once, more than the server's workers, with what follows
    // them never coming, and checks that a logged-on client's longest wait beside them stays short
    // (`servedBesideThem`) and that each connection is answered with `status`: a refusal then closes
    // its connection, a request served keeps it. Call it under ASSERT_NO_FATAL_FAILURE.
    void sendBesideTheClient(const std::string& bytes, const std::string& status)
    {
        constexpr size_t connections = 66;
        std::vector<RawConnection> hostile;
        for (size_t i = 0; i < connections; ++i) {
            hostile.emplace_back(port());
            ASSERT_TRUE(hostile.back().connected());
            ASSERT_TRUE(hostile.back().send(bytes));
        }
        // The server takes connections in the order they came: the client's requests come after
        // every hostile one.
        EXPECT_LT(longestWait(5), servedBesideThem);
        for (auto& connection : hostile) {
            auto text = status.ends_with("200") ? std::optional(connection.statusLine()) : connection.textUntilClosed(std::chrono::seconds(120));
            ASSERT_TRUE(text) << "the connection stayed open";
            ASSERT_EQ(text->substr(0, 12), status) << *text;
        }
    }

    static std::string request(const std::string& extraHeaders, const std::string& body)
    {
        return std::string("POST ") + actionPath + "?action=getServerTime HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" + extraHeaders
            + "\r\n" + body;
    }
};

// 200 connections that send their headers a byte at a time and 1,000 that send nothing hold no
// worker: a client is answered at once all along.
TEST_F(DevServerHostileClientTest, AClientIsServedWhileSlowAndIdleConnectionsAreOpen)
{
    constexpr size_t slowCount = 200;
    constexpr size_t idleCount = 1000;
    rlimit files {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    // Each connection takes a descriptor at each end, both in this process.
    rlim_t needed = 2 * (slowCount + idleCount) + 512;
    if (files.rlim_cur < needed && files.rlim_max >= needed) {
        files.rlim_cur = needed;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
    }
    if (files.rlim_cur < needed)
        GTEST_SKIP() << "the process may open only " << files.rlim_cur << " files";
    // Limits far beyond the test's length, so that every stalling connection stays open throughout
    // however slowly a loaded machine runs it.
    ConnectionLimits limits;
    limits.idle = std::chrono::seconds(120);
    limits.header = std::chrono::seconds(120);
    m_server.setConnectionLimits(limits);
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());

    std::vector<RawConnection> idle;
    std::vector<RawConnection> slow;
    for (size_t i = 0; i < idleCount; ++i) {
        idle.emplace_back(port());
        ASSERT_TRUE(idle.back().connected());
    }
    const std::string header = request("Content-Length: 0\r\n", "");
    for (size_t i = 0; i < slowCount; ++i) {
        slow.emplace_back(port());
        ASSERT_TRUE(slow.back().connected());
        ASSERT_TRUE(slow.back().send(header.substr(0, 1)));
    }
    // Each round the slow clients send one more byte of their header, and a client asks.
    for (size_t round = 1; round <= 8; ++round) {
        for (auto& connection : slow)
            connection.send(header.substr(round, 1));
        ASSERT_TRUE(servedPromptly()) << "round " << round;
    }
    EXPECT_GE(m_server.waitingConnectionCount(), slowCount + idleCount) << "the stalling connections stay open while within their limits";
}

// 150 connections that send their bodies a byte at a time hold no worker either, whatever the limits
// allow them: a client is answered at once all along, and each slow body, once whole, is answered.
// (With a worker reading each body, the workers were all held and the client waited for as long as
// the bodies took.)
TEST_F(DevServerHostileClientTest, AClientIsServedWhileManyBodiesTrickleIn)
{
    constexpr size_t slowCount = 150;
    ConnectionLimits limits;
    limits.body = std::chrono::minutes(10);
    limits.bodyPause = std::chrono::minutes(10);
    m_server.setConnectionLimits(limits);
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());

    const std::string body = "a=1&b=2&c=3";
    const std::string head = request(std::string("Cookie: ") + DevServer::sessionCookieName + "=" + m_cookie + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n", "");
    std::vector<RawConnection> slow;
    for (size_t i = 0; i < slowCount; ++i) {
        slow.emplace_back(port());
        ASSERT_TRUE(slow.back().connected());
        ASSERT_TRUE(slow.back().send(head + body.substr(0, 1)));
    }
    for (size_t sent = 1; sent < body.size(); ++sent) {
        ASSERT_TRUE(servedPromptly()) << "after " << sent << " bytes of each body";
        for (int tries = 0; tries < 12000 && m_server.waitingConnectionCount() < slowCount; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(m_server.waitingConnectionCount(), slowCount) << "every slow body waits outside the workers";
        for (auto& connection : slow)
            ASSERT_TRUE(connection.send(body.substr(sent, 1)));
    }
    for (auto& connection : slow)
        EXPECT_EQ(connection.statusLine(), "HTTP/1.1 200");
    EXPECT_EQ(m_server.requestsForAction("getServerTime").size(), slowCount + body.size() - 1);
}

// A header sent a byte at a time is cut off once it takes longer than the header limit, and a
// connection that sends nothing once it waits longer than the idle limit, however often the
// slow one sends.
TEST_F(DevServerHostileClientTest, SlowHeadersAndIdleConnectionsAreClosedAtTheirLimits)
{
    setWaitLimits(std::chrono::milliseconds(300));

    RawConnection idle(port());
    RawConnection slow(port());
    ASSERT_TRUE(idle.connected() && slow.connected());
    const std::string header = request("Content-Length: 0\r\n", "");
    bool slowClosed = false;
    // A byte every 50 ms would keep a per-read time-out from ever firing; at most 200 bytes (10 s).
    for (size_t i = 0; i < 200 && i < header.size() - 4 && !slowClosed; ++i) {
        slow.send(header.substr(i, 1));
        slowClosed = slow.closedWithin(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(slowClosed) << "the slow header was never cut off";
    EXPECT_TRUE(idle.closedWithin(std::chrono::seconds(120))) << "the idle connection was never closed";
    EXPECT_TRUE(servedPromptly());
}

// A connection the server closes ends for its client even while another process holds a copy of its
// descriptor, so that a client never sends its next request on a connection that nobody reads: a
// kept-alive connection at the idle limit, a header that does not end at the header limit, and a
// connection whose answer closes it. (Closing the descriptor alone left the connection open in the
// copy: a client that reused it waited for an answer until its own deadline.)
TEST_F(DevServerHostileClientTest, ConnectionsTheServerClosesEndWhileAnotherProcessHoldsThem)
{
    // Limits far beyond the test's length until every connection has a copy in the child process.
    setWaitLimits(std::chrono::seconds(120));
    RawConnection keptAlive(port());
    RawConnection slowHeader(port());
    RawConnection closing(port());
    ASSERT_TRUE(keptAlive.connected() && slowHeader.connected() && closing.connected());
    const std::string answered = request("Content-Length: 0\r\n", "");
    ASSERT_TRUE(keptAlive.send(answered));
    ASSERT_EQ(keptAlive.statusLine(), "HTTP/1.1 200");
    ASSERT_TRUE(slowHeader.send(answered.substr(0, 10)));
    // The server has taken all three connections when all three wait for their next bytes.
    for (int tries = 0; tries < 12000 && m_server.waitingConnectionCount() < 3; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(m_server.waitingConnectionCount(), 3u);

    DescriptorCopies copies;
    ASSERT_TRUE(copies.held());
    ASSERT_TRUE(closing.send(request("Connection: close\r\nContent-Length: 0\r\n", "")));
    EXPECT_TRUE(closing.closedAfterAnswersWithin(std::chrono::seconds(120))) << "the connection the answer closed stayed open";
    setWaitLimits(std::chrono::milliseconds(300));
    EXPECT_TRUE(keptAlive.closedAfterAnswersWithin(std::chrono::seconds(120))) << "the idle kept-alive connection stayed open";
    EXPECT_TRUE(slowHeader.closedAfterAnswersWithin(std::chrono::seconds(120))) << "the unfinished header's connection stayed open";
    EXPECT_TRUE(servedPromptly());
}

// Beyond the most connections that may wait, the one that has waited longest is closed.
TEST_F(DevServerHostileClientTest, TheWaitingConnectionsAreBounded)
{
    ConnectionLimits limits;
    limits.maximumWaiting = 10;
    limits.idle = std::chrono::seconds(60);
    m_server.setConnectionLimits(limits);
    std::vector<RawConnection> connections;
    for (int i = 0; i < 20; ++i) {
        connections.emplace_back(port());
        ASSERT_TRUE(connections.back().connected());
        // One at a time, so that the order of waiting is the order of connecting.
        for (int tries = 0; tries < 1000 && m_server.waitingConnectionCount() < static_cast<size_t>(std::min(i + 1, 10)); ++tries)
            connections.back().closedWithin(std::chrono::milliseconds(5));
    }
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(connections[static_cast<size_t>(i)].closedWithin(std::chrono::seconds(120))) << i;
    for (int i = 10; i < 20; ++i)
        EXPECT_FALSE(connections[static_cast<size_t>(i)].closedWithin(std::chrono::milliseconds(0))) << i;
    EXPECT_EQ(m_server.waitingConnectionCount(), 10u);
}

// A chunked body has the bound of a body whose length is declared (413), and a body within it is
// taken either way.
TEST_F(DevServerHostileClientTest, ChunkedBodiesHaveTheBoundOfDeclaredLengths)
{
    ConnectionLimits limits;
    limits.maximumBody = 1024 * 1024;
    m_server.setConnectionLimits(limits);
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    std::string cookie = "Cookie: " + std::string(DevServer::sessionCookieName) + "=" + m_cookie + "\r\n";
    auto chunked = [](size_t size) {
        std::string body;
        std::string piece = "a=" + std::string(32 * 1024 - 2, 'x');
        for (size_t sent = 0; sent < size; sent += piece.size()) {
            char length[32];
            std::snprintf(length, sizeof length, "%zx\r\n", piece.size());
            body += length + piece + "\r\n";
        }
        return body + "0\r\n\r\n";
    };
    struct Case {
        const char* name;
        bool isChunked;
        size_t size;
        const char* status;
    } cases[] = {
        { "a chunked body over the bound", true, 2 * 1024 * 1024, "HTTP/1.1 413" },
        { "a declared length over the bound", false, 2 * 1024 * 1024, "HTTP/1.1 413" },
        { "a chunked body within the bound", true, 256 * 1024, "HTTP/1.1 200" },
        { "a declared length within the bound", false, 256 * 1024, "HTTP/1.1 200" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(port());
        ASSERT_TRUE(connection.connected());
        std::string body = c.isChunked ? chunked(c.size) : "a=" + std::string(c.size - 2, 'x');
        std::string head = request(cookie + (c.isChunked ? std::string("Transfer-Encoding: chunked\r\n") : "Content-Length: " + std::to_string(body.size()) + "\r\n"), "");
        ASSERT_TRUE(connection.send(head));
        connection.sendUntilAnswered(body);
        EXPECT_EQ(connection.statusLine(), c.status);
    }
    EXPECT_TRUE(servedPromptly());
}

// A request whose body length is unclear is refused unread: two different Content-Length headers,
// a list of lengths, a length that is no number, or a length beside a chunked body. The same length
// twice is one length.
TEST_F(DevServerHostileClientTest, UnclearBodyLengthsAreRefused)
{
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    struct Case {
        const char* headers;
        const char* status;
    } cases[] = {
        { "Content-Length: 3\r\nContent-Length: 7\r\n", "HTTP/1.1 400" },
        { "Content-Length: 3, 7\r\n", "HTTP/1.1 400" },
        { "Content-Length: three\r\n", "HTTP/1.1 400" },
        { "Content-Length: 7\r\nTransfer-Encoding: chunked\r\n", "HTTP/1.1 400" },
        { "Content-Length: 7\r\ncontent-length: 7\r\n", "HTTP/1.1 200" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.headers);
        RawConnection connection(port());
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.send(request(std::string("Cookie: ") + DevServer::sessionCookieName + "=" + m_cookie + "\r\n" + c.headers, "a=1&b=2")));
        EXPECT_EQ(connection.statusLine(), c.status);
    }
    EXPECT_TRUE(servedPromptly());
}

// A request the server refuses without reading it whole is answered and its connection closed with
// the answer, which says so once: a header past 64 KB, in one line or spread over many, a request
// line without a protocol (HTTP/0.9, with or without an empty line after it), a body over the bound
// and an unclear length, whether or not the client asked for the close itself. The idle limit is far
// beyond the test's length, so only the answer can close the connection. (The first two were left
// open until the idle limit; the 413 said "Connection: close" twice; a strict HTTP/0.9 request, its
// line alone, got no answer until the header's limit closed it; a header of many short lines was
// read whatever its size, answered 404 at 80 KB with the connection kept, and took seconds of the
// server's processor at 1 MB.)
TEST_F(DevServerHostileClientTest, RefusedRequestsCloseTheirConnectionWithTheAnswer)
{
    ConnectionLimits limits;
    limits.idle = std::chrono::minutes(10);
    limits.header = std::chrono::minutes(10);
    limits.maximumBody = 1024 * 1024;
    m_server.setConnectionLimits(limits);
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    std::string cookie = "Cookie: " + std::string(DevServer::sessionCookieName) + "=" + m_cookie + "\r\n";
    std::string longHeader = "X-Filler: " + std::string(70 * 1024, 'x') + "\r\n";
    std::string largeBody = "a=" + std::string(2 * 1024 * 1024, 'x');
    auto manyLines = [](size_t bytes) {
        std::string lines;
        for (size_t i = 0; lines.size() < bytes; ++i)
            lines += "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'x') + "\r\n";
        return lines;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* status;
    } cases[] = {
        { "a header of 70 KB", request(cookie + longHeader + "Content-Length: 0\r\n", ""), "HTTP/1.1 400" },
        { "a header of 70 KB that asks for the close", request(cookie + "Connection: close\r\n" + longHeader + "Content-Length: 0\r\n", ""), "HTTP/1.1 400" },
        { "an HTTP/0.9 request line", "GET /BPMService/Files/1/a.txt\r\n\r\n", "HTTP/1.1 400" },
        { "a strict HTTP/0.9 request, its line alone", "GET /\r\n", "HTTP/1.1 400" },
        { "a header of 80 KB in lines of 1 KB", request(cookie + manyLines(80 * 1024) + "Content-Length: 0\r\n", ""), "HTTP/1.1 400" },
        { "a header of 1 MB in lines of 1 KB", request(cookie + manyLines(1024 * 1024) + "Content-Length: 0\r\n", ""), "HTTP/1.1 400" },
        { "a body over the bound", request(cookie + "Content-Length: " + std::to_string(largeBody.size()) + "\r\n", largeBody), "HTTP/1.1 413" },
        { "a body over the bound that asks for the close",
            request(cookie + "Connection: close\r\nContent-Length: " + std::to_string(largeBody.size()) + "\r\n", largeBody), "HTTP/1.1 413" },
        { "an unclear length that asks for the close", request(cookie + "Connection: close\r\nContent-Length: 3\r\nContent-Length: 7\r\n", "a=1&b=2"),
            "HTTP/1.1 400" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(port());
        ASSERT_TRUE(connection.connected());
        connection.sendUntilAnswered(c.bytes);
        auto text = connection.textUntilClosed(std::chrono::seconds(120));
        ASSERT_TRUE(text) << "the connection stayed open after its answer";
        EXPECT_EQ(text->substr(0, std::string(c.status).size()), c.status) << *text;
        std::string head = text->substr(0, text->find("\r\n\r\n"));
        size_t closes = 0;
        for (size_t at = head.find("Connection: close"); at != std::string::npos; at = head.find("Connection: close", at + 1))
            ++closes;
        EXPECT_EQ(closes, 1u) << head;
    }
    EXPECT_TRUE(servedPromptly());
}

// A body in a transfer coding the server does not read (anything but "chunked" alone) is refused at
// once, 501 with the connection closed, before any of it is read: 80 such connections, each with a
// byte of its body sent and the rest never coming, get their answers while a logged-on client is served as usual,
// and "chunked" in any case is still read. The body limits are far beyond the test's length, so only
// the refusal can answer them. (Such a body went to a worker that waited for it until the body's
// deadline: 64 of them held every worker, and a normal request waited for as long.)
TEST_F(DevServerHostileClientTest, UnreadTransferCodingsAreRefusedAtOnce)
{
    constexpr size_t hostileCount = 80;
    ConnectionLimits limits;
    limits.body = std::chrono::minutes(10);
    limits.bodyPause = std::chrono::minutes(10);
    m_server.setConnectionLimits(limits);
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    std::string cookie = "Cookie: " + std::string(DevServer::sessionCookieName) + "=" + m_cookie + "\r\n";
    const char* codings[] = { "gzip", "gzip, chunked", "chunked, gzip", "identity", "deflate" };
    std::vector<RawConnection> hostile;
    for (size_t i = 0; i < hostileCount; ++i) {
        hostile.emplace_back(port());
        ASSERT_TRUE(hostile.back().connected());
        ASSERT_TRUE(hostile.back().send(request(cookie + "Transfer-Encoding: " + codings[i % std::size(codings)] + "\r\n", "a")));
    }
    EXPECT_TRUE(servedPromptly());
    for (size_t i = 0; i < hostileCount; ++i) {
        SCOPED_TRACE(codings[i % std::size(codings)]);
        auto text = hostile[i].textUntilClosed(std::chrono::seconds(120));
        ASSERT_TRUE(text) << "the connection stayed open";
        EXPECT_EQ(text->substr(0, 12), "HTTP/1.1 501") << *text;
    }
    EXPECT_TRUE(m_server.requestsForAction("getServerTime").size() == 1) << "a refused body reached the action";

    // Two codings named in two headers are refused too; the chunked coding alone is read.
    struct Case {
        const char* headers;
        const char* status;
    } cases[] = {
        { "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n", "HTTP/1.1 501" },
        { "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", "HTTP/1.1 501" },
        { "Transfer-Encoding: Chunked\r\n", "HTTP/1.1 200" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.headers);
        RawConnection connection(port());
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.send(request(cookie + c.headers, "3\r\na=1\r\n0\r\n\r\n")));
        EXPECT_EQ(connection.statusLine(), c.status);
    }
    EXPECT_TRUE(servedPromptly());
}

// A request the server would otherwise read at the client's pace is refused as soon as it can tell:
// a header whose lines end in a bare line feed (400), a chunk's size line past its bound or chunks
// past the largest body (400, 413), a declared length past the largest body (413, without reading
// it). No client sends the rest; the header and body limits are far beyond the test's length, so only the refusal can answer them, and a logged-on client is served meanwhile.
// (Bare line feeds waited for the header's limit and were closed with no answer; a declared length
// past the bound and chunk lines past theirs were read to their end at the client's pace.)
TEST_F(DevServerHostileClientTest, UnreadableRequestsAreRefusedAtOnce)
{
    ConnectionLimits limits;
    limits.header = std::chrono::minutes(10);
    limits.body = std::chrono::minutes(10);
    limits.bodyPause = std::chrono::minutes(10);
    limits.maximumBody = 1024 * 1024;
    m_server.setConnectionLimits(limits);
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    std::string cookie = "Cookie: " + std::string(DevServer::sessionCookieName) + "=" + m_cookie + "\r\n";
    std::string path = std::string(actionPath) + "?action=getServerTime";
    struct Case {
        const char* name;
        std::string bytes;
        const char* status;
    } cases[] = {
        { "header lines ending in a bare line feed", "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\nContent-Length: 3\n\na=1", "HTTP/1.1 400" },
        { "every line ending in a bare line feed", "POST " + path + " HTTP/1.1\nHost: 127.0.0.1\nContent-Length: 3\n\na=1", "HTTP/1.1 400" },
        { "a header ended by a bare line feed", "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\na=1", "HTTP/1.1 400" },
        { "a bare line feed in a header that has not ended", "GET /pages/a.html HTTP/1.1\r\nHost: 127.0.0.1\nAccept: */*", "HTTP/1.1 400" },
        { "a chunk's size line past its bound", request(cookie + "Transfer-Encoding: chunked\r\n", std::string(5000, '1')), "HTTP/1.1 400" },
        { "a chunk's size that is no number", request(cookie + "Transfer-Encoding: chunked\r\n", "zz\r\n"), "HTTP/1.1 400" },
        { "chunks past the largest body", request(cookie + "Transfer-Encoding: chunked\r\n", "200000\r\naaaa"), "HTTP/1.1 413" },
        { "a declared length past the largest body", request(cookie + "Content-Length: 2000000\r\n", "a=1"), "HTTP/1.1 413" },
    };
    std::vector<RawConnection> connections;
    for (auto& c : cases) {
        connections.emplace_back(port());
        ASSERT_TRUE(connections.back().connected());
        ASSERT_TRUE(connections.back().send(c.bytes));
    }
    EXPECT_TRUE(servedPromptly());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto text = connections[i].textUntilClosed(std::chrono::seconds(120));
        ASSERT_TRUE(text) << "the connection stayed open";
        EXPECT_EQ(text->substr(0, 12), cases[i].status) << *text;
    }
    EXPECT_TRUE(servedPromptly());
}

// A request whose framing the gate would read apart from the HTTP library is refused at once,
// before a worker reads it: the library reads a request line with blanks and tabs around its words
// (the gate handed such a line over unread, and the library waited for its header at the client's
// pace), a chunk's size with strtoul ("0x10" is 16, where the gate read its "0" as the last chunk
// and handed the request over with its body still to come), a size line of any length, unescaped
// header values ("%31%30" is 10) and no header whose value is empty (a POST without a length is
// read until the client closes). Each row is sent on 66 connections beside a logged-on client
// (`sendBesideTheClient`), with the rest of its body never coming; the body limits are far beyond
// the test's length, so only a refusal answers them. (Each of these held a worker for as long as
// the client kept its connection: 66 held every worker, and a logged-on user waited 15 to 19 s.)
// Framings that both read alike (an extension after the size, blanks before the line end) are
// taken as they were.
TEST_F(DevServerHostileClientTest, FramingsTheHttpLibraryReadsApartAreRefusedAtOnce)
{
    ConnectionLimits limits;
    limits.header = std::chrono::minutes(10);
    limits.body = std::chrono::minutes(10);
    limits.bodyPause = std::chrono::minutes(10);
    m_server.setConnectionLimits(limits);
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    std::string cookie = "Cookie: " + std::string(DevServer::sessionCookieName) + "=" + m_cookie + "\r\n";
    std::string chunked = cookie + "Transfer-Encoding: chunked\r\n";
    std::string target = std::string(actionPath) + "?action=getServerTime";
    // A request line as the library reads it, then the start of a header whose rest never comes.
    auto lineThenHeader = [&](const std::string& line) { return line + "\r\nHost: 127.0.0.1\r\n" + cookie + "Content-Le"; };
    struct Case {
        const char* name;
        std::string bytes;
        const char* status;
    } cases[] = {
        { "a blank before the request line, its header to come", lineThenHeader(" POST " + target + " HTTP/1.1"), "HTTP/1.1 400" },
        { "a tab before the request line, its header to come", lineThenHeader("\tGET " + target + " HTTP/1.1"), "HTTP/1.1 400" },
        { "a blank after the protocol, its header to come", lineThenHeader("POST " + target + " HTTP/1.1 "), "HTTP/1.1 400" },
        { "a tab after the protocol, its header to come", lineThenHeader("POST " + target + " HTTP/1.1\t"), "HTTP/1.1 400" },
        { "two blanks between the words, its header to come", lineThenHeader("POST  " + target + "  HTTP/1.0"), "HTTP/1.1 400" },
        { "a chunk size with a 0x prefix, its data to come", request(chunked, "0x10\r\n\r\na=1"), "HTTP/1.1 400" },
        { "a chunk size with a sign", request(chunked, "+10\r\na=1"), "HTTP/1.1 400" },
        { "a chunk size after blanks", request(chunked, " 10\r\na=1"), "HTTP/1.1 400" },
        { "a chunk size ended by a bare line feed", request(chunked, "10\na=1"), "HTTP/1.1 400" },
        { "a chunk size line past 4 KB in one piece", request(chunked, "3;" + std::string(5000, 'x') + "\r\na=1\r\n0\r\n\r\n"), "HTTP/1.1 400" },
        { "a trailer field after the last chunk", request(chunked, "3\r\na=1\r\n0\r\nX-Check: 1\r\n\r\n"), "HTTP/1.1 400" },
        { "an empty length, the body to come", request(cookie + "Content-Length:\r\n", "a=1"), "HTTP/1.1 400" },
        { "an escaped length, the body to come", request(cookie + "Content-Length: %31%30\r\n", "a=1"), "HTTP/1.1 400" },
        { "an empty transfer coding, the body to come", request(cookie + "Transfer-Encoding:\r\n", "a=1"), "HTTP/1.1 400" },
        { "an escaped chunked coding, its chunks to come", request(cookie + "Transfer-Encoding: %63hunked\r\n", "10\r\na=1"), "HTTP/1.1 501" },
        { "a chunk extension", request(chunked, "3;name=value\r\na=1\r\n0\r\n\r\n"), "HTTP/1.1 200" },
        { "blanks after a chunk size", request(chunked, "3 \t\r\na=1\r\n0\r\n\r\n"), "HTTP/1.1 200" },
    };
    size_t atRest = m_server.waitingConnectionCount();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The connections of the row before, kept alive after their answers, are gone.
        for (int tries = 0; tries < 12000 && m_server.waitingConnectionCount() > atRest; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_NO_FATAL_FAILURE(sendBesideTheClient(c.bytes, c.status));
    }
}

// Once the bodies that wait take all their room, a request whose body is still to come is refused
// at once with 503, a declared length, chunks or a body that lasts until the close alike, while one
// whose body has come whole is served. The room is 1 MB here, taken by one body that the gate told
// to go on (so that it has taken its room) and whose last byte never comes. Each row is sent on 66
// connections beside a logged-on client (`sendBesideTheClient`). (Once the bodies that waited held
// their most, every new request went to a worker unread: 66 held every worker, and a logged-on
// user waited for as long as they kept their connections.)
TEST_F(DevServerHostileClientTest, BodiesThatFindNoRoomAreRefusedAtOnce)
{
    constexpr size_t room = 1024 * 1024;
    ConnectionLimits limits;
    limits.header = std::chrono::minutes(10);
    limits.body = std::chrono::minutes(10);
    limits.bodyPause = std::chrono::minutes(10);
    limits.maximumWaitingBodies = room;
    m_server.setConnectionLimits(limits);
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    std::string cookie = "Cookie: " + std::string(DevServer::sessionCookieName) + "=" + m_cookie + "\r\n";
    RawConnection filler(port());
    ASSERT_TRUE(filler.connected());
    ASSERT_TRUE(filler.send(request(cookie + "Expect: 100-continue\r\nContent-Length: " + std::to_string(room) + "\r\n", "")));
    ASSERT_EQ(filler.statusLine(), "HTTP/1.1 100");
    ASSERT_TRUE(filler.send(std::string(room - 1, 'a')));

    struct Case {
        const char* name;
        std::string bytes;
        const char* status;
    } cases[] = {
        { "a declared length, the body to come", request(cookie + "Content-Length: 7\r\n", "a=1"), "HTTP/1.1 503" },
        { "chunks, the rest to come", request(cookie + "Transfer-Encoding: chunked\r\n", "7\r\na=1"), "HTTP/1.1 503" },
        { "a body that lasts until the close", request(cookie, "a=1"), "HTTP/1.1 503" },
        { "a body that has come whole", request(cookie + "Content-Length: 3\r\n", "a=1"), "HTTP/1.1 200" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(sendBesideTheClient(c.bytes, c.status));
    }
    EXPECT_FALSE(filler.closedWithin(std::chrono::milliseconds(0))) << "the body that took the room still waits";
}

// A client is told to go on sending its body ("100 Continue") when it asks for it with the
// expectation as written, in any case, once; an expectation that is not "100-continue" as written
// gets no such answer. (The HTTP library unescapes header values, and told "%3100-continue" to go
// on.)
TEST_F(DevServerHostileClientTest, OnlyAWellFormedExpectationIsToldToGoOn)
{
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    std::string cookie = "Cookie: " + std::string(DevServer::sessionCookieName) + "=" + m_cookie + "\r\n";
    struct Case {
        const char* expectation;
        bool toldToGoOn;
    } cases[] = {
        { "100-continue", true },
        { "100-Continue", true },
        { "%3100-continue", false },
        { "100-continue%00", false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.expectation);
        RawConnection connection(port());
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.send(request(cookie + "Expect: " + c.expectation + "\r\nContent-Length: 3\r\n", "")));
        if (c.toldToGoOn) {
            ASSERT_EQ(connection.statusLine(), "HTTP/1.1 100");
        }
        ASSERT_TRUE(connection.send("a=1"));
        std::string text = connection.answers(1);
        EXPECT_EQ(text.substr(0, 12), "HTTP/1.1 200") << text;
        EXPECT_EQ(text.find("100 Continue"), std::string::npos) << text;
    }
}

// A post's form holds at most maximumFormFields fields, URL-encoded or multipart, or it is refused
// with 413 and says why, before any action sees it; a form at the bound is served. (63 MB of "a=&"
// grew the server by 2.2 GB as fields.)
TEST_F(DevServerHostileClientTest, FormsPastTheMostFieldsAreRefused)
{
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    auto encoded = [](size_t fields) {
        std::string body;
        for (size_t i = 0; i < fields; ++i)
            body += "a=&";
        return body;
    };
    auto multipart = [](size_t fields) {
        std::string body;
        for (size_t i = 0; i < fields; ++i)
            body += "--cut\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n\r\n";
        return body + "--cut--\r\n";
    };
    constexpr size_t most = DevServer::maximumFormFields;
    struct Case {
        const char* name;
        const char* contentType;
        std::string body;
        int status;
    } cases[] = {
        { "URL-encoded, one past the most", "application/x-www-form-urlencoded", encoded(most + 1), 413 },
        { "URL-encoded, empty pieces between the fields", "application/x-www-form-urlencoded", encoded(most) + "&&&", 200 },
        { "multipart, one past the most", "multipart/form-data; boundary=cut", multipart(most + 1), 413 },
        { "multipart, the most", "multipart/form-data; boundary=cut", multipart(most), 200 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.clearRequests();
        auto result = m_client->Post((std::string(actionPath) + "?action=getServerTime").c_str(), cookieHeaders(), c.body, c.contentType);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        if (c.status == 413) {
            EXPECT_NE(result->body.find("表单字段过多"), std::string::npos) << result->body;
            EXPECT_TRUE(m_server.requestsForAction("getServerTime").empty()) << "a refused form reached the action";
        } else {
            ASSERT_EQ(m_server.requestsForAction("getServerTime").size(), 1u);
            EXPECT_EQ(m_server.requestsForAction("getServerTime")[0].fields.size(), most);
        }
    }
    EXPECT_TRUE(servedPromptly());
}

// Requests sent back to back in one write on one connection are each answered: a request's header is
// taken off the connection up to its empty line, its body and the next request left in place.
TEST_F(DevServerHostileClientTest, RequestsSentTogetherAreEachAnswered)
{
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    std::string cookie = std::string("Cookie: ") + DevServer::sessionCookieName + "=" + m_cookie + "\r\n";
    std::string withBody = request(cookie + "Content-Length: 7\r\n", "a=1&b=2");
    std::string withoutBody = request(cookie + "Content-Length: 0\r\n", "");
    RawConnection connection(port());
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.send(withBody + withoutBody + withBody));
    std::string text = connection.answers(3);
    size_t answered = 0;
    for (size_t at = text.find("HTTP/1.1 200"); at != std::string::npos; at = text.find("HTTP/1.1 200", at + 1))
        ++answered;
    EXPECT_EQ(answered, 3u) << text;
    EXPECT_EQ(text.find("HTTP/1.1 4"), std::string::npos) << text;
}

} // namespace
