#include "devserver/DevServer.h"

#include "devserver/CaptchaImage.h"
#include "devserver/ConnectionGate.h"
#include "devserver/DemoTenant.h"
#include "devserver/DemoFiles.h"
#include "devserver/FaultSwitches.h"
#include "devserver/HeadPicture.h"
#include "devserver/RequestLogEntry.h"
#include "devserver/UploadActions.h"
#include "devserver/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <condition_variable>
#include <dirent.h>
#include <fstream>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <set>
#include <sstream>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <zlib.h>

namespace devserver {

namespace {

constexpr const char* logonPath = "/BPMService/BPMServiceHandler.ashx";
constexpr const char* actionPath = "/BPMService/BPMAsyncServiceHandler.ashx";
constexpr const char* captchaPath = "/checkCode.ashx";
constexpr const char* filesPrefix = "/BPMService/Files/";
constexpr const char* pagesPrefix = "/pages/";
// The first page fetches its head pictures from an object-storage host; pointed at this server, it
// finds them here.
constexpr const char* headPicturePrefix = "/images/logion/logion";

// The client opens some six connections to a host at once, and tests and walks run several clients
// side by side. A worker holds a connection only while it answers a request that has arrived whole
// (connections wait in the gate between requests and while their requests arrive), so that the pool
// answers all of them at once; the queue of connections not yet accepted is as long as the system
// allows. The workers start as requests come, so a server that answers a few questions starts a few
// threads.
constexpr size_t workerCount = 64;

constexpr const char* serverErrorPage = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>服务器错误</title></head>"
                                        "<body><h1>500 - 服务器内部错误。</h1><p>您查找的资源存在问题，因而无法显示。</p></body></html>\n";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes a component of a URL-encoded form: "+" is a space and "%XX" a byte. A "%" without two hex
// digits stays as it is.
std::string formDecoded(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            result.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            result.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            result.push_back(c);
        }
    }
    return result;
}

// The fields of a URL-encoded form: its pieces between "&" that are not empty.
size_t formFieldCount(std::string_view text)
{
    size_t count = 0;
    for (size_t start = 0; start <= text.size();) {
        size_t end = std::min(text.find('&', start), text.size());
        count += end > start;
        start = end + 1;
    }
    return count;
}

FormFields parseForm(std::string_view text)
{
    FormFields fields;
    fields.reserve(formFieldCount(text));
    while (!text.empty()) {
        size_t end = text.find('&');
        std::string_view pair = text.substr(0, end);
        if (!pair.empty()) {
            size_t equals = pair.find('=');
            if (equals == std::string_view::npos)
                fields.emplace_back(formDecoded(pair), std::string());
            else
                fields.emplace_back(formDecoded(pair.substr(0, equals)), formDecoded(pair.substr(equals + 1)));
        }
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return fields;
}

std::map<std::string, std::string> parseCookies(const std::string& header)
{
    std::map<std::string, std::string> cookies;
    std::string_view text(header);
    while (!text.empty()) {
        size_t end = text.find(';');
        std::string_view pair = text.substr(0, end);
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        size_t equals = pair.find('=');
        if (equals != std::string_view::npos)
            cookies.emplace(std::string(pair.substr(0, equals)), std::string(pair.substr(equals + 1)));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return cookies;
}

std::optional<std::string> readFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return std::nullopt;
    std::stringstream buffer;
    buffer << stream.rdbuf();
    return buffer.str();
}

// Whether the bytes are well-formed UTF-8: no stray continuation byte, cut sequence, overlong form,
// surrogate or code point past U+10FFFF.
bool isUTF8(std::string_view bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (lead < 0xC2 || lead > 0xF4 || at + length > bytes.size())
            return false;
        uint32_t codePoint = lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) {
            auto next = static_cast<unsigned char>(bytes[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = codePoint << 6 | (next & 0x3F);
        }
        uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        at += length;
    }
    return true;
}

// The content type of a file by its name. A text file names the charset its bytes are in where the
// server can tell: UTF-8, with or without a byte order mark, or UTF-16 with its mark; bytes in
// another encoding (GB18030, Shift_JIS) name none, rather than a charset they are not in.
std::string contentTypeForName(const std::string& name, const std::string* bytes)
{
    auto dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "png")
        return "image/png";
    if (extension == "jpg" || extension == "jpeg")
        return "image/jpeg";
    if (extension == "amr")
        return "audio/amr";
    if (extension == "wav")
        return "audio/wav";
    if (extension == "txt") {
        if (bytes && (bytes->starts_with("\xFF\xFE") || bytes->starts_with("\xFE\xFF")))
            return "text/plain; charset=utf-16";
        return bytes && isUTF8(*bytes) ? "text/plain; charset=utf-8" : "text/plain";
    }
    if (extension == "html" || extension == "htm")
        return "text/html; charset=utf-8";
    if (extension == "pdf")
        return "application/pdf";
    return "application/octet-stream";
}

// Closes the connection that carries a request without answering it. The HTTP library does not hand
// handlers their socket, so the socket is found among the process's descriptors by its two ends.
void dropConnection(const httplib::Request& request)
{
    DIR* directory = opendir("/proc/self/fd");
    if (!directory)
        return;
    while (dirent* entry = readdir(directory)) {
        int fd = std::atoi(entry->d_name);
        if (fd <= 2)
            continue;
        sockaddr_in local {};
        sockaddr_in peer {};
        socklen_t localLength = sizeof(local);
        socklen_t peerLength = sizeof(peer);
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) || local.sin_family != AF_INET)
            continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) || peer.sin_family != AF_INET)
            continue;
        if (ntohs(local.sin_port) == request.local_port && ntohs(peer.sin_port) == request.remote_port) {
            shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    closedir(directory);
}

// The HTTP library listens with a queue of five connections, and a client that opens more at once
// waits a second or more for the kernel to retry the others. Listening again on a listening socket
// only sets its queue's length, so the server's socket, found among the process's descriptors by its
// port, gets the longest queue the system allows.
void lengthenListenQueue(uint16_t port)
{
    DIR* directory = opendir("/proc/self/fd");
    if (!directory)
        return;
    while (dirent* entry = readdir(directory)) {
        int fd = std::atoi(entry->d_name);
        if (fd <= 2)
            continue;
        int listening = 0;
        socklen_t length = sizeof(listening);
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) || !listening)
            continue;
        sockaddr_in local {};
        socklen_t localLength = sizeof(local);
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) || local.sin_family != AF_INET || ntohs(local.sin_port) != port)
            continue;
        ::listen(fd, SOMAXCONN);
        break;
    }
    closedir(directory);
}

// A gzip member of zeros that inflates to gzipBombBytes: some 256 KB on the wire. Made once, on
// first use, by zlib itself.
const std::string& gzipBomb()
{
    static const std::string bomb = [] {
        std::string out;
        z_stream stream {};
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
        std::string zeros(1 << 20, '\0');
        std::string buffer(1 << 16, '\0');
        for (size_t fed = 0; fed < DevServer::gzipBombBytes; fed += zeros.size()) {
            bool last = fed + zeros.size() >= DevServer::gzipBombBytes;
            stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
            stream.avail_in = static_cast<uInt>(zeros.size());
            do {
                stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
                stream.avail_out = static_cast<uInt>(buffer.size());
                deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
                out.append(buffer.data(), buffer.size() - stream.avail_out);
            } while (stream.avail_out == 0);
        }
        deflateEnd(&stream);
        return out;
    }();
    return bomb;
}

// Whether the connection of the request that a worker serves is to be closed after its answer (a
// refused request whose body was not read). Set by the handlers, read by GatedServer::serve.
bool& closeAfterAnswer()
{
    thread_local bool close = false;
    return close;
}

// Whether the request that a worker serves was read far enough to be routed: the HTTP library
// refuses a request line or a header it cannot read (400, 414) before routing, and whatever of the
// request is left on the connection is no start of a next one.
bool& requestRouted()
{
    thread_local bool routed = false;
    return routed;
}

// Closes the connection with the answer and tells the client so, once: the HTTP library adds its own
// "Connection: close" to the answer of a request that asked for it.
void closeWithAnswer(const httplib::Request& request, httplib::Response& response)
{
    closeAfterAnswer() = true;
    if (request.get_header_value("Connection") != "close" && !response.has_header("Connection"))
        response.set_header("Connection", "close");
}

// A connection as the HTTP library reads and writes it: the library reads the bytes of the request
// that the gate read (its header and body whole, and whatever came after), and nothing off the
// connection itself, so that no client holds a worker at its own pace. A request the library reads
// past those bytes (one the gate read otherwise than the library) finds their end there; writing is
// bounded per wait by the write time-out.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(ArrivedRequest arrived, std::chrono::milliseconds writeTimeout)
        : m_socket(arrived.socket)
        , m_arrived(std::move(arrived.bytes))
        , m_writeTimeout(writeTimeout)
    {
    }

    // The bytes the gate read that the request did not use: the start of the next one.
    std::string unread() const { return m_arrived.substr(m_arrivedRead); }
    // Whether the library read on past the bytes the gate read: what is left on the connection is
    // no start of a next request.
    bool readPastArrived() const { return m_readPast; }
    // Lets go of the bytes the library has read (a body it has read into a buffer of its own),
    // keeping those that follow.
    void releaseRead()
    {
        m_arrived.erase(0, m_arrivedRead);
        m_arrived.shrink_to_fit();
        m_arrivedRead = 0;
    }

    bool is_readable() const override { return m_arrivedRead < m_arrived.size(); }
    bool is_writable() const override { return wait(POLLOUT, m_writeTimeout); }
    ssize_t read(char* bytes, size_t size) override
    {
        if (m_arrivedRead == m_arrived.size()) {
            m_readPast = m_readPast || size > 0;
            return 0;
        }
        size_t count = std::min(size, m_arrived.size() - m_arrivedRead);
        std::memcpy(bytes, m_arrived.data() + m_arrivedRead, count);
        m_arrivedRead += count;
        return static_cast<ssize_t>(count);
    }
    ssize_t write(const char* bytes, size_t size) override
    {
        // The gate told a client that asked whether to send its body, and only one whose expectation
        // it read as written; the library's own telling (of an expectation it read unescaped, or of a
        // body that had already come) is left out.
        if (std::string_view(bytes, size) == "HTTP/1.1 100 Continue\r\n\r\n")
            return static_cast<ssize_t>(size);
        if (!is_writable())
            return -1;
        ssize_t count;
        do
            count = ::send(m_socket, bytes, size, MSG_NOSIGNAL);
        while (count < 0 && errno == EINTR);
        return count;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
    socket_t socket() const override { return m_socket; }

private:
    bool wait(short what, std::chrono::milliseconds timeout) const
    {
        pollfd ready { m_socket, what, 0 };
        int count;
        do
            count = ::poll(&ready, 1, static_cast<int>(timeout.count()));
        while (count < 0 && errno == EINTR);
        return count > 0 && (ready.revents & what) && !(ready.revents & (POLLERR | POLLNVAL)) && (what == POLLIN || !(ready.revents & POLLHUP));
    }
    void address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const
    {
        sockaddr_in address {};
        socklen_t length = sizeof(address);
        if (get(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET)
            return;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
        ip = text;
        port = ntohs(address.sin_port);
    }

    int m_socket;
    std::string m_arrived;
    size_t m_arrivedRead { 0 };
    bool m_readPast { false };
    std::chrono::milliseconds m_writeTimeout;
};

// The connection whose request the worker serves, for the post handler to let go of a body's bytes
// once it has read them.
ConnectionStream*& servedStream()
{
    thread_local ConnectionStream* stream = nullptr;
    return stream;
}

// The HTTP server whose connections wait in a ConnectionGate between requests: a worker serves one
// request that has arrived, then hands the connection back to the gate. Idle connections, slow headers
// and slow bodies thus hold no worker.
class GatedServer final : public httplib::Server {
public:
    void setGate(ConnectionGate* gate) { m_gate = gate; }

    void serve(ArrivedRequest arrived)
    {
        closeAfterAnswer() = false;
        requestRouted() = false;
        int socket = arrived.socket;
        switch (arrived.refusal) {
        case GateRefusal::None:
            break;
        case GateRefusal::UnreadableRequestLine:
            refuseUnread(socket, 400, "Bad Request", "请求行无法读取");
            return;
        case GateRefusal::HeaderTooLarge:
            refuseUnread(socket, 400, "Bad Request", "请求头过大");
            return;
        case GateRefusal::BareLineFeed:
            refuseUnread(socket, 400, "Bad Request", "请求头的行须以回车换行结束");
            return;
        case GateRefusal::UnclearLength:
            refuseUnread(socket, 400, "Bad Request", "请求的内容长度不明确");
            return;
        case GateRefusal::UnreadCoding:
            refuseUnread(socket, 501, "Not Implemented", "不支持的传输编码");
            return;
        case GateRefusal::MalformedChunks:
            refuseUnread(socket, 400, "Bad Request", "请求内容的分块格式不正确");
            return;
        case GateRefusal::BodyTooLarge:
            refuseUnread(socket, 413, "Payload Too Large", "请求内容过大");
            return;
        case GateRefusal::GateFull:
            refuseUnread(socket, 503, "Service Unavailable", "服务器正忙，请稍后再试");
            return;
        }
        ConnectionStream stream(std::move(arrived), std::chrono::seconds(5));
        servedStream() = &stream;
        bool closed = false;
        bool answered = process_request(stream, false, closed, nullptr);
        servedStream() = nullptr;
        if (answered && !closed && !closeAfterAnswer() && !stream.readPastArrived()) {
            m_gate->park(socket, stream.unread());
            return;
        }
        if (closeAfterAnswer())
            lingeringClose(socket);
        else
            endConnection(socket);
    }

private:
    bool process_and_close_socket(socket_t socket) override
    {
        // Answers go out at once: with Nagle's algorithm a small answer waits for the client's
        // delayed acknowledgement, some 40 ms a request on loopback.
        int yes = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        m_gate->park(socket);
        return true;
    }

    // Refuses a request that the gate marked as one the server does not read (GateRefusal), without
    // reading more of it: the HTTP library would read on at the client's pace. The connection
    // closes with the answer.
    static void refuseUnread(int socket, int status, std::string_view statusText, std::string_view body)
    {
        std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + std::string(statusText)
            + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size())
            + "\r\nConnection: close\r\n\r\n" + std::string(body);
        size_t sent = 0;
        while (sent < answer.size()) {
            pollfd ready { socket, POLLOUT, 0 };
            if (::poll(&ready, 1, 5000) <= 0)
                break;
            ssize_t count = ::send(socket, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            sent += static_cast<size_t>(count);
        }
        lingeringClose(socket);
    }

    // Closes a connection whose request body was refused unread: the answer goes first, then what
    // the client still sends is read and dropped for a moment, so that the close does not reset the
    // connection before the client has read the answer.
    static void lingeringClose(int socket)
    {
        ::shutdown(socket, SHUT_WR);
        char buffer[64 * 1024];
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        size_t drained = 0;
        while (std::chrono::steady_clock::now() < until && drained < 16 * 1024 * 1024) {
            pollfd ready { socket, POLLIN, 0 };
            if (::poll(&ready, 1, 100) <= 0)
                break;
            ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            drained += static_cast<size_t>(count);
        }
        endConnection(socket);
    }

    ConnectionGate* m_gate { nullptr };
};

// The ranges of a Range header as they lie in a file of `size` bytes, first and last byte each, in the
// order asked; none when one starts past the end or two share a byte. A range is first and last byte
// as the HTTP library reads them, -1 for a number left out: "N-" runs to the end, "-N" is the last N
// bytes, and a last byte past the end stands for the end.
std::optional<httplib::Ranges> rangesWithin(const httplib::Ranges& ranges, uint64_t size)
{
    httplib::Ranges within;
    auto end = static_cast<ssize_t>(size) - 1;
    for (auto [first, last] : ranges) {
        ssize_t from = first;
        ssize_t to = last < 0 ? end : std::min(last, end);
        if (first < 0) {
            from = last < 0 ? 0 : std::max<ssize_t>(0, static_cast<ssize_t>(size) - last);
            to = end;
        }
        if (from > end || to < from)
            return std::nullopt;
        within.emplace_back(from, to);
    }
    auto ordered = within;
    std::sort(ordered.begin(), ordered.end());
    for (size_t i = 1; i < ordered.size(); ++i) {
        if (ordered[i].first <= ordered[i - 1].second)
            return std::nullopt;
    }
    return within;
}

// Hands the HTTP library the ranges of a Range request for an answer of `size` bytes as they lie in
// it. The library cuts the answer by the ranges as it read them, and takes a last byte past the end as
// it stands and ranges that overlap as they come, announcing bytes the answer does not have or the
// answer many times over. A request whose range starts past the end, or whose ranges overlap, is
// answered 416 (false). An answer that cannot be sent in parts is sent whole for several ranges, as
// a server may answer any Range request. The request is the library's own, made for this one answer.
bool fitRanges(const httplib::Request& request, httplib::Response& response, uint64_t size, bool partsServed)
{
    if (request.ranges.empty())
        return true;
    auto within = rangesWithin(request.ranges, size);
    if (!within) {
        response.status = 416;
        response.set_header("Content-Range", "bytes */" + std::to_string(size));
        response.set_content("", "text/plain");
        return false;
    }
    if (within->size() > 1 && !partsServed)
        within->clear();
    const_cast<httplib::Request&>(request).ranges = std::move(*within);
    return true;
}

// Whether a Transfer-Encoding value names the chunked coding alone, the only one the server reads.
bool isChunkedAlone(std::string value)
{
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t") + 1);
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value == "chunked";
}

// Refuses a request whose body the server does not read, before reading any of it, so that no
// client holds a worker at its own pace: a transfer coding other than "chunked" alone (501, the
// server does not implement it), a body length that cannot be told for sure (two Content-Length
// headers that differ, one that is not a number, or one beside a chunked body: 400) and a declared
// length past the largest body (413; the HTTP library would read and drop all of it first). The
// connection closes after the answer. The gate refuses these before a worker sees them; this is the
// same refusal as the library reads the header, should the two ever read one apart.
httplib::Server::HandlerResponse refuseUnreadBodies(const httplib::Request& request, httplib::Response& response, size_t maximumBody)
{
    requestRouted() = true;
    auto codings = request.headers.equal_range("Transfer-Encoding");
    size_t codingCount = static_cast<size_t>(std::distance(codings.first, codings.second));
    if (codingCount > 1 || (codingCount == 1 && !isChunkedAlone(codings.first->second))) {
        response.status = 501;
        closeWithAnswer(request, response);
        response.set_content("不支持的传输编码", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    }
    std::optional<std::string> length;
    bool unclear = false;
    auto range = request.headers.equal_range("Content-Length");
    for (auto it = range.first; it != range.second; ++it) {
        std::string value = it->second;
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t") + 1);
        value.erase(0, std::min(value.find_first_not_of('0'), value.size() ? value.size() - 1 : 0));
        if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || (length && *length != value))
            unclear = true;
        length = value;
    }
    std::string encoding = request.get_header_value("Transfer-Encoding");
    std::transform(encoding.begin(), encoding.end(), encoding.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (length && encoding.find("chunked") != std::string::npos)
        unclear = true;
    if (unclear) {
        response.status = 400;
        closeWithAnswer(request, response);
        response.set_content("请求的内容长度不明确", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    }
    if (length && (length->size() > 19 || std::stoull(*length) > maximumBody)) {
        response.status = 413;
        closeWithAnswer(request, response);
        response.set_content("请求内容过大", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

} // namespace

class DevServer::Impl {
public:
    struct Session {
        std::string userName;
        int passwordVersion { 0 };
        std::chrono::steady_clock::time_point created;
        std::string captcha;
        // When a request last named the session; the session idle longest is the one dropped.
        std::chrono::steady_clock::time_point lastUsed { created };
    };

    explicit Impl(std::string dataDirectory)
        : m_dataDirectory(std::move(dataDirectory))
        , m_random(std::random_device {}())
    {
    }

    // Loads the data set once; later starts keep the changes made in memory.
    bool loadTenant(std::string* error);
    bool start(uint16_t port, std::string* error);
    void stop();

    void route();
    // A post's fields and files come read (multipart parts in the order they came), and are taken.
    void handle(const httplib::Request&, httplib::Response&, FormFields* postedFields = nullptr, std::vector<UploadedFile>* postedFiles = nullptr);
    Answer answer(const httplib::Request&, const LoggedRequest&, const std::string& baseUrl);
    Answer logOn(const LoggedRequest&, const std::string& sessionToken, const std::string& baseUrl);
    Answer action(const LoggedRequest&, const std::string& sessionToken, const std::string& baseUrl);
    Answer captcha(const std::string& sessionToken);
    // A file answer with its switches: ranges, reduced pictures, rate limit and length lies.
    void serveFile(const httplib::Request&, httplib::Response&);
    // Waits for the time, or less when the server stops; false once it stops.
    bool pause(std::chrono::milliseconds);
    // Waits while a test holds the file answers, all of them or those of the attachment with that
    // id; false once the server stops.
    bool waitWhileDownloadsHeld(const std::string& attachmentId);
    Answer headPicture(const std::string& path);
    Session* validSession(const std::string& token);
    // Keeps a new session, letting the oldest go when the server holds its most.
    void addSession(const std::string& token, Session);
    bool isStopping()
    {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    }
    std::optional<CannedAnswer> takeCannedAnswer(const LoggedRequest&);
    std::string newToken();

    std::string m_dataDirectory;
    std::unique_ptr<DemoTenant> m_tenant;
    std::unique_ptr<GatedServer> m_server;
    // Made before the server and gone after it: the workers hand their connections back to it.
    std::unique_ptr<ConnectionGate> m_gate;
    std::atomic<WorkerPool*> m_pool { nullptr };
    ConnectionLimits m_limits;
    std::thread m_thread;
    uint16_t m_port { 0 };

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stopping { false };
    // Grows with every releaseHeldAnswers(); a held answer goes once it differs from when it was held.
    uint64_t m_releases { 0 };
    std::mt19937_64 m_random;
    std::map<std::string, Session> m_sessions;
    std::optional<std::chrono::seconds> m_sessionLifetime;
    size_t m_maximumSessions { DevServer::defaultMaximumSessions };
    FaultSwitches m_faults;
    std::vector<CannedAnswer> m_cannedAnswers;
    bool m_refusePassword { false };
    bool m_requireCaptcha { false };
    std::string m_lastCaptcha;
    std::optional<std::string> m_captchaText;
    std::deque<RequestLogEntry> m_log;
    // The memory m_log holds, in bytes.
    size_t m_logBytes { 0 };
    size_t m_logByteLimit { DevServer::defaultRequestLogByteLimit };
    void appendToLog(const LoggedRequest&);
    void trimLog();
    size_t m_logLimit { DevServer::defaultRequestLogLimit };
    size_t m_logged { 0 };
    std::optional<uint64_t> m_rateLimit;
    bool m_downloadsHeld = false;
    std::set<std::string> m_heldAttachments;
    bool m_ignoreRanges { false };
    int64_t m_lengthLie { 0 };
};

bool DevServer::Impl::loadTenant(std::string* error)
{
    if (!m_tenant)
        m_tenant = DemoTenant::load(m_dataDirectory, error);
    return m_tenant != nullptr;
}

bool DevServer::Impl::start(uint16_t port, std::string* error)
{
    {
        std::lock_guard lock(m_mutex);
        if (!loadTenant(error))
            return false;
    }

    m_server = std::make_unique<GatedServer>();
    m_gate = std::make_unique<ConnectionGate>([this](ArrivedRequest arrived) {
        if (WorkerPool* pool = m_pool.load())
            pool->enqueue([this, request = std::make_shared<ArrivedRequest>(std::move(arrived))] { m_server->serve(std::move(*request)); });
        else
            endConnection(arrived.socket);
    });
    m_gate->setLimits(m_limits);
    m_server->setGate(m_gate.get());
    m_server->set_payload_max_length(m_limits.maximumBody);
    m_server->new_task_queue = [this] {
        auto* pool = new WorkerPool(workerCount);
        m_pool = pool;
        return pool;
    };
    // The library's own socket options ask for SO_REUSEPORT, with which a second server binds the
    // port that a first one listens on and the kernel splits the connections between them. With
    // SO_REUSEADDR alone a port in use is refused, while one that a stopped server left in TIME_WAIT
    // can be bound again at once.
    m_server->set_socket_options([](int socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    m_server->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        return refuseUnreadBodies(request, response, m_gate->limits().maximumBody);
    });
    // A request the library refused before routing it (a request line or a header it cannot read)
    // leaves the rest of itself on the connection: the connection closes with the answer.
    // Unhandled: the answer stays the library's own.
    m_server->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& request, httplib::Response& response) {
        if (!requestRouted())
            closeWithAnswer(request, response);
        return httplib::Server::HandlerResponse::Unhandled;
    }));
    route();

    errno = 0;
    int bound = port ? (m_server->bind_to_port("127.0.0.1", port) ? port : -1) : m_server->bind_to_any_port("127.0.0.1");
    int bindError = errno;
    if (bound <= 0) {
        if (error) {
            *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": "
                + (bindError == EADDRINUSE ? std::string("the port is taken by another program") : std::string(std::strerror(bindError ? bindError : EINVAL)));
        }
        m_server.reset();
        m_gate.reset();
        return false;
    }
    m_port = static_cast<uint16_t>(bound);
    lengthenListenQueue(m_port);
    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // The socket is bound and listening already, so clients may connect at once; waiting for the loop
    // only makes isRunning() truthful as soon as start() returns.
    for (int i = 0; i < 500 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

void DevServer::Impl::stop()
{
    if (!m_server)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    // The waiting connections close first; a worker that finishes its answer afterwards closes its
    // connection instead of handing it back.
    m_gate->close();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
    m_gate.reset();
    m_pool = nullptr;
    m_port = 0;
}

void DevServer::Impl::route()
{
    auto handler = [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
    // Posts read their bodies here: the HTTP library refuses URL-encoded bodies over 8 KB when it
    // reads them itself, and a save of a long form is megabytes, so a body is bounded only by the
    // payload limit. A multipart body is read part by part, so the log keeps its fields and files in
    // the order the client sent them (the HTTP library's own map sorts them by name).
    auto postHandler = [this](const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader) {
        httplib::Request whole = request;
        std::vector<UploadedFile> parts;
        // A chunked body is bounded as one whose length is declared: the library refuses the latter
        // before reading it, and this reading stops the former at the same size.
        size_t limit = m_gate->limits().maximumBody;
        size_t received = 0;
        bool tooLarge = false;
        bool tooManyFields = false;
        auto take = [&](size_t length) {
            received += length;
            tooLarge = tooLarge || received > limit;
            return !tooLarge;
        };
        bool read;
        if (request.is_multipart_form_data()) {
            read = reader(
                [&](const httplib::MultipartFormData& part) {
                    tooManyFields = parts.size() >= DevServer::maximumFormFields;
                    if (tooManyFields)
                        return false;
                    parts.push_back({ part.name, part.filename, part.content_type, {} });
                    return true;
                },
                [&](const char* data, size_t length) {
                    if (!take(length))
                        return false;
                    if (!parts.empty())
                        parts.back().content.append(data, length);
                    return true;
                });
        } else {
            // A declared length is read into a body of its size, not one grown by doubling.
            std::string declared = request.get_header_value("Content-Length");
            if (!declared.empty() && declared.size() <= 18 && declared.find_first_not_of("0123456789") == std::string::npos)
                whole.body.reserve(std::min<size_t>(std::stoull(declared), limit));
            read = reader([&](const char* data, size_t length) {
                if (!take(length))
                    return false;
                whole.body.append(data, length);
                return true;
            });
            tooManyFields = read && formFieldCount(whole.body) > DevServer::maximumFormFields;
        }
        if (tooManyFields) {
            response.status = 413;
            closeWithAnswer(request, response);
            response.set_content("请求的表单字段过多：至多 " + std::to_string(DevServer::maximumFormFields) + " 个", "text/plain; charset=utf-8");
            return;
        }
        if (!read) {
            // A body too large, or one that did not arrive whole: nothing of it is taken.
            response.status = tooLarge || response.status == 413 ? 413 : 400;
            closeWithAnswer(request, response);
            response.set_content(response.status == 413 ? "请求内容过大" : "请求内容不完整", "text/plain; charset=utf-8");
            return;
        }
        // What one post holds at once is bounded by a few times its body: the bytes the gate read go
        // once the body is read from them, and the body once its fields are.
        if (ConnectionStream* stream = servedStream())
            stream->releaseRead();
        FormFields fields;
        std::vector<UploadedFile> files;
        for (auto& part : parts) {
            if (part.fileName.empty())
                fields.emplace_back(std::move(part.fieldName), std::move(part.content));
            else
                files.push_back(std::move(part));
        }
        if (!request.is_multipart_form_data()) {
            fields = parseForm(whole.body);
            std::string().swap(whole.body);
        }
        handle(whole, response, &fields, &files);
    };
    m_server->Post(logonPath, postHandler);
    m_server->Post(actionPath, postHandler);
    m_server->Post(objectStoragePath, postHandler);
    m_server->Get(captchaPath, handler);
    // Any name follows the prefixes, line feeds and carriage returns too (a stored attachment's name
    // may hold them), which the pattern "." does not take.
    const std::string anyName = "[\\s\\S]*";
    m_server->Get(std::string(filesPrefix) + anyName, handler);
    m_server->Get(std::string(pagesPrefix) + anyName, handler);
    m_server->Get(std::string(headPicturePrefix) + anyName, handler);
}

std::string DevServer::Impl::newToken()
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 32; ++i)
        token.push_back(hex[m_random() & 15]);
    return token;
}

DevServer::Impl::Session* DevServer::Impl::validSession(const std::string& token)
{
    auto it = m_sessions.find(token);
    if (it == m_sessions.end() || it->second.userName.empty())
        return nullptr;
    auto now = std::chrono::steady_clock::now();
    if (m_sessionLifetime && now - it->second.created > *m_sessionLifetime) {
        m_sessions.erase(it);
        return nullptr;
    }
    it->second.lastUsed = now;
    return &it->second;
}

void DevServer::Impl::addSession(const std::string& token, Session session)
{
    auto now = std::chrono::steady_clock::now();
    session.lastUsed = now;
    if (m_sessions.size() >= m_maximumSessions && m_sessionLifetime)
        std::erase_if(m_sessions, [&](auto& entry) { return now - entry.second.created > *m_sessionLifetime; });
    while (m_sessions.size() >= m_maximumSessions) {
        auto idlest = std::min_element(m_sessions.begin(), m_sessions.end(), [](auto& a, auto& b) { return a.second.lastUsed < b.second.lastUsed; });
        m_sessions.erase(idlest);
    }
    m_sessions[token] = std::move(session);
}

void DevServer::Impl::appendToLog(const LoggedRequest& request)
{
    m_log.emplace_back(request, DevServer::maximumLoggedPartBytes);
    m_logBytes += m_log.back().bytes();
    ++m_logged;
    trimLog();
}

void DevServer::Impl::trimLog()
{
    while (m_log.size() > m_logLimit || (m_log.size() > 1 && m_logBytes > m_logByteLimit)) {
        m_logBytes -= m_log.front().bytes();
        m_log.pop_front();
    }
}

std::optional<CannedAnswer> DevServer::Impl::takeCannedAnswer(const LoggedRequest& request)
{
    const std::string& subject = request.action.empty() ? request.path : request.action;
    for (auto it = m_cannedAnswers.begin(); it != m_cannedAnswers.end(); ++it) {
        if (!it->target.empty() && it->target != subject)
            continue;
        CannedAnswer taken = *it;
        if (it->count > 0 && --it->count == 0)
            m_cannedAnswers.erase(it);
        return taken;
    }
    return std::nullopt;
}

void DevServer::Impl::handle(const httplib::Request& request, httplib::Response& response, FormFields* postedFields, std::vector<UploadedFile>* postedFiles)
{
    LoggedRequest logged;
    logged.method = request.method;
    logged.path = request.path;
    if (auto mark = request.target.find('?'); mark != std::string::npos)
        logged.query = request.target.substr(mark + 1);
    for (auto& [key, value] : parseForm(logged.query)) {
        if (key == "action") {
            logged.action = value;
            break;
        }
    }
    logged.contentType = request.get_header_value("Content-Type");
    for (auto& [key, value] : request.headers)
        logged.headers.emplace_back(key, value);
    logged.cookies = parseCookies(request.get_header_value("Cookie"));
    if (postedFields)
        logged.fields = std::move(*postedFields);
    if (postedFiles)
        logged.files = std::move(*postedFiles);

    std::optional<FaultRule> delay;
    std::optional<FaultRule> drop;
    std::optional<FaultRule> serverError;
    std::optional<FaultRule> dropAfterStoring;
    std::optional<FaultRule> endless;
    std::optional<FaultRule> bomb;
    std::optional<FaultRule> drip;
    std::optional<FaultRule> sessionRefused;
    std::optional<CannedAnswer> canned;
    uint64_t heldAt = 0;
    {
        std::lock_guard lock(m_mutex);
        appendToLog(logged);
        delay = m_faults.take(FaultKind::Delay, logged.action, logged.path);
        heldAt = m_releases;
        drop = m_faults.take(FaultKind::DropConnection, logged.action, logged.path);
        serverError = m_faults.take(FaultKind::ServerError, logged.action, logged.path);
        dropAfterStoring = m_faults.take(FaultKind::DropAfterStoring, logged.action, logged.path);
        endless = m_faults.take(FaultKind::EndlessAnswer, logged.action, logged.path);
        bomb = m_faults.take(FaultKind::GzipBomb, logged.action, logged.path);
        drip = m_faults.take(FaultKind::SlowDrip, logged.action, logged.path);
        if (logged.path == actionPath)
            sessionRefused = m_faults.take(FaultKind::SessionRefused, logged.action, logged.path);
        canned = takeCannedAnswer(logged);
    }
    m_changed.notify_all();

    if (delay) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, delay->delay, [&] { return m_stopping || m_releases != heldAt; });
    }
    if (drop) {
        dropConnection(request);
        return;
    }
    if (serverError) {
        response.status = 500;
        response.set_content(serverErrorPage, "text/html; charset=utf-8");
        return;
    }
    if (sessionRefused) {
        Answer refused = DemoTenant::failureAnswer(DevServer::sessionExpiredMessage);
        response.set_content(refused.body, refused.contentType);
        return;
    }
    if (endless) {
        // Valid-looking JSON that never closes, in 64 KB chunks until the client gives up.
        response.set_chunked_content_provider("application/json; charset=utf-8", [this](size_t offset, httplib::DataSink& sink) {
            static const std::string chunk(64 * 1024, ' ');
            if (offset == 0)
                sink.write("{\"dto\":{\"data\":\"", 17);
            return !isStopping() && sink.is_writable() && sink.write(chunk.data(), chunk.size());
        });
        return;
    }
    if (bomb) {
        response.set_header("Content-Encoding", "gzip");
        response.set_content(gzipBomb(), "application/json; charset=utf-8");
        return;
    }
    if (drip) {
        auto interval = drip->delay.count() > 0 ? drip->delay : std::chrono::milliseconds(5000);
        response.set_chunked_content_provider("application/json; charset=utf-8", [this, interval](size_t, httplib::DataSink& sink) {
            std::unique_lock lock(m_mutex);
            if (m_changed.wait_for(lock, interval, [this] { return m_stopping; }))
                return false;
            lock.unlock();
            return sink.is_writable() && sink.write(" ", 1);
        });
        return;
    }

    if (!canned && logged.path.rfind(filesPrefix, 0) == 0) {
        serveFile(request, response);
        return;
    }

    std::string host = request.get_header_value("Host");
    std::string baseUrl = "http://" + (host.empty() ? "127.0.0.1:" + std::to_string(m_port) : host);
    Answer answer;
    if (canned)
        answer = Answer { canned->status, canned->contentType, canned->body, canned->headers };
    else {
        // A handler that meets data it cannot read (a malformed query, a field of the wrong type)
        // answers as the server does, with a failed envelope, never with a bare 500.
        try {
            answer = this->answer(request, logged, baseUrl);
        } catch (const std::exception&) {
            answer = DemoTenant::failureAnswer("请求的参数格式不正确");
        }
    }
    if (dropAfterStoring) {
        // The action has run and kept its changes; only its answer is lost on the way.
        dropConnection(request);
        return;
    }
    // A status left unset lets the HTTP library answer a Range header with 206 or 416.
    if (answer.status != 200)
        response.status = answer.status;
    for (auto& [name, value] : answer.headers)
        response.set_header(name, value);
    if (answer.status == 200 && !fitRanges(request, response, answer.body.size(), true))
        return;
    response.set_content(answer.body, answer.contentType);
}

Answer DevServer::Impl::answer(const httplib::Request& request, const LoggedRequest& logged, const std::string& baseUrl)
{
    std::string token;
    if (auto it = logged.cookies.find(sessionCookieName); it != logged.cookies.end())
        token = it->second;

    if (logged.path == logonPath)
        return logOn(logged, token, baseUrl);
    if (logged.path == actionPath)
        return action(logged, token, baseUrl);
    if (logged.path == captchaPath)
        return captcha(token);
    if (logged.path == objectStoragePath) {
        std::lock_guard lock(m_mutex);
        return m_tenant->storeObjectUpload(logged.fields, logged.files);
    }
    if (logged.path.rfind(headPicturePrefix, 0) == 0)
        return headPicture(logged.path);

    Answer answer;
    std::optional<std::string> path;
    {
        std::lock_guard lock(m_mutex);
        path = m_tenant->page(logged.path.substr(std::string_view(pagesPrefix).size()));
    }
    auto content = path ? readFile(*path) : std::nullopt;
    if (!content) {
        answer.status = 404;
        answer.contentType = "text/plain; charset=utf-8";
        answer.body = "页面不存在";
        return answer;
    }
    answer.contentType = contentTypeForName(*path, &*content);
    answer.body = std::move(*content);
    return answer;
}

Answer DevServer::Impl::logOn(const LoggedRequest& logged, const std::string& token, const std::string& baseUrl)
{
    std::lock_guard lock(m_mutex);
    if (logged.action != "logOn")
        return DemoTenant::failureAnswer("unknown action " + logged.action);
    std::string captcha;
    if (auto it = m_sessions.find(token); it != m_sessions.end())
        captcha = it->second.captcha;
    auto result = m_tenant->logOn(logged.fields, captcha, m_requireCaptcha, m_refusePassword, baseUrl);
    if (result.userName.empty())
        return result.answer;

    std::string newSession = newToken();
    addSession(newSession, Session { result.userName, m_tenant->passwordVersion(result.userName), std::chrono::steady_clock::now(), {} });
    result.answer.headers.emplace_back("Set-Cookie", std::string(sessionCookieName) + "=" + newSession + "; path=/; HttpOnly");
    return result.answer;
}

Answer DevServer::Impl::action(const LoggedRequest& logged, const std::string& token, const std::string& baseUrl)
{
    // The long JSON of a request (a save of many lines) is read before the lock, and freed after it,
    // so that neither holds another request. The tenant is loaded before the server starts and its
    // action table does not change after.
    ReadJson read = m_tenant->readJson(logged.action, logged.fields);
    std::lock_guard lock(m_mutex);
    if (m_tenant->isPublicAction(logged.action))
        return m_tenant->performPublic(logged.action, logged.fields, baseUrl);

    Session* session = validSession(token);
    if (!session)
        return DemoTenant::failureAnswer(sessionExpiredMessage);
    if (session->passwordVersion != m_tenant->passwordVersion(session->userName))
        return DemoTenant::failureAnswer(passwordErrorMessage);
    Answer answer = m_tenant->perform(logged.action, logged.fields, logged.files, read, session->userName, baseUrl);
    // "logOff" ends the session that sent it: its cookie is answered "请登录" from now on.
    if (logged.action == "logOff")
        m_sessions.erase(token);
    return answer;
}

Answer DevServer::Impl::captcha(const std::string& token)
{
    Answer answer;
    std::lock_guard lock(m_mutex);
    std::string text = m_captchaText ? *m_captchaText : CaptchaImage::randomText(m_random);
    answer.body = CaptchaImage::png(text, m_random);
    answer.contentType = "image/png";
    answer.headers.emplace_back("Cache-Control", "no-cache");
    m_lastCaptcha = text;

    // The captcha belongs to the session that asked for it; a client without one gets a new session,
    // not yet logged on, whose cookie carries the text to the log-on.
    auto it = m_sessions.find(token);
    if (it == m_sessions.end()) {
        std::string newSession = newToken();
        addSession(newSession, Session { {}, 0, std::chrono::steady_clock::now(), text });
        answer.headers.emplace_back("Set-Cookie", std::string(sessionCookieName) + "=" + newSession + "; path=/; HttpOnly");
    } else {
        it->second.captcha = text;
    }
    return answer;
}

bool DevServer::Impl::pause(std::chrono::milliseconds time)
{
    std::unique_lock lock(m_mutex);
    return !m_changed.wait_for(lock, time, [this] { return m_stopping; });
}

bool DevServer::Impl::waitWhileDownloadsHeld(const std::string& attachmentId)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this, &attachmentId] { return m_stopping || (!m_downloadsHeld && !m_heldAttachments.contains(attachmentId)); });
    return !m_stopping;
}

void DevServer::Impl::serveFile(const httplib::Request& request, httplib::Response& response)
{
    std::string rest = request.path.substr(std::string_view(filesPrefix).size());
    std::string id = rest.substr(0, rest.find('/'));
    std::optional<DemoTenant::StoredFile> file;
    std::optional<uint64_t> rate;
    bool ignoreRanges = false;
    int64_t lengthLie = 0;
    {
        std::lock_guard lock(m_mutex);
        file = m_tenant->file(id);
        rate = m_rateLimit;
        ignoreRanges = m_ignoreRanges;
        lengthLie = m_lengthLie;
    }
    std::shared_ptr<const std::string> content;
    uint64_t size = 0;
    if (file && file->generatedSize)
        size = *file->generatedSize;
    else if (file) {
        auto bytes = file->content ? file->content : readFile(file->path);
        if (bytes)
            content = std::make_shared<const std::string>(std::move(*bytes));
    }
    if (!file || (!content && !file->generatedSize)) {
        response.status = 404;
        response.set_content("文件不存在", "text/plain; charset=utf-8");
        return;
    }
    std::string contentType = contentTypeForName(file->fileName, content.get());

    // "p" = "@<pixels>w" asks for a reduced picture of that width, as JPEG.
    std::string thumbnail = request.get_param_value("p");
    if (content && thumbnail.size() > 2 && thumbnail.front() == '@' && thumbnail.back() == 'w') {
        int width = std::atoi(thumbnail.substr(1, thumbnail.size() - 2).c_str());
        if (auto reduced = DemoFiles::reducedJpeg(*content, width)) {
            content = std::make_shared<const std::string>(std::move(*reduced));
            contentType = "image/jpeg";
        }
    }
    if (content)
        size = content->size();

    response.set_header("Accept-Ranges", "bytes");
    std::string range = request.get_header_value("Range");
    if (!ignoreRanges && !fitRanges(request, response, size, content != nullptr))
        return;

    // The bytes at an offset, from the kept content or computed.
    auto bytesAt = [content](uint64_t offset, size_t count) {
        std::string bytes(count, '\0');
        if (content)
            bytes.assign(*content, offset, count);
        else
            DemoFiles::largeFileBytes(offset, bytes.data(), count);
        return bytes;
    };
    // With a rate limit the answer goes in slices of a twentieth of a second each.
    size_t slice = rate ? static_cast<size_t>(std::max<uint64_t>(1, *rate / 20)) : 256 * 1024;
    auto write = [this, bytesAt, slice, rate, size, id](uint64_t offset, size_t wanted, httplib::DataSink& sink) {
        if (offset >= size)
            return false;
        size_t count = static_cast<size_t>(std::min<uint64_t>({ wanted, slice, size - offset }));
        std::string bytes = bytesAt(offset, count);
        if (!sink.write(bytes.data(), bytes.size()))
            return false;
        if (rate && !pause(std::chrono::milliseconds(1000 * count / *rate)))
            return false;
        return waitWhileDownloadsHeld(id);
    };

    if (!range.empty() && ignoreRanges) {
        // The whole file, unannounced length, status 200: what a server that knows no ranges sends.
        response.status = 200;
        auto offset = std::make_shared<uint64_t>(0);
        response.set_chunked_content_provider(contentType, [write, offset, size](size_t, httplib::DataSink& sink) {
            if (*offset >= size) {
                sink.done();
                return true;
            }
            size_t before = static_cast<size_t>(*offset);
            size_t count = static_cast<size_t>(std::min<uint64_t>(256 * 1024, size - *offset));
            if (!write(before, count, sink))
                return false;
            *offset += count;
            return true;
        });
        return;
    }
    if (lengthLie && range.empty()) {
        // The announced length is off; the bytes that go are the file's own.
        uint64_t announced = static_cast<uint64_t>(std::max<int64_t>(0, static_cast<int64_t>(size) + lengthLie));
        response.status = 200;
        response.set_content_provider(announced, contentType, [write](size_t offset, size_t length, httplib::DataSink& sink) {
            // More announced: the file's bytes, then the connection closes short of the length. Fewer
            // announced: the answer ends at the announced length, and nothing follows it.
            return write(offset, length, sink);
        });
        return;
    }
    // Several ranges come as the parts of one answer, which the HTTP library makes right only of bytes
    // it holds: it would name the file's length 0 in the parts of a provider's bytes.
    if (request.ranges.size() > 1) {
        response.set_content(*content, contentType);
        return;
    }
    // The HTTP library answers a Range header from the provider: 206 with Content-Range.
    response.set_content_provider(size, contentType, [write](size_t offset, size_t length, httplib::DataSink& sink) { return write(offset, length, sink); });
}

Answer DevServer::Impl::headPicture(const std::string& path)
{
    // "logion%02d.jpg": two digits, then the extension.
    std::string name = path.substr(std::string_view(headPicturePrefix).size());
    int number = 0;
    if (name.size() == 6 && std::isdigit(static_cast<unsigned char>(name[0])) && std::isdigit(static_cast<unsigned char>(name[1])) && name.substr(2) == ".jpg")
        number = (name[0] - '0') * 10 + (name[1] - '0');
    Answer answer;
    answer.body = HeadPicture::jpeg(number);
    if (answer.body.empty()) {
        answer.status = 404;
        answer.contentType = "text/plain; charset=utf-8";
        answer.body = "图片不存在";
        return answer;
    }
    answer.contentType = "image/jpeg";
    return answer;
}

std::string DevServer::defaultDataDirectory()
{
    return QX_DEVSERVER_DATA_DIR;
}

DevServer::DevServer(std::string dataDirectory)
    : m_impl(std::make_unique<Impl>(std::move(dataDirectory)))
{
}

DevServer::~DevServer()
{
    stop();
}

bool DevServer::start(uint16_t port, std::string* error)
{
    if (m_impl->m_server) {
        if (error)
            *error = "the server is running already";
        return false;
    }
    return m_impl->start(port, error);
}

void DevServer::stop()
{
    m_impl->stop();
}

bool DevServer::isRunning() const
{
    return m_impl->m_server && m_impl->m_server->is_running();
}

uint16_t DevServer::port() const
{
    return m_impl->m_port;
}

std::string DevServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_impl->m_port);
}

void DevServer::setFault(FaultKind kind, FaultRule rule)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_faults.set(kind, std::move(rule));
}

void DevServer::clearFault(FaultKind kind)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_faults.clear(kind);
}

void DevServer::clearFaults()
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_faults.clearAll();
}

void DevServer::releaseHeldAnswers()
{
    {
        std::lock_guard lock(m_impl->m_mutex);
        ++m_impl->m_releases;
    }
    m_impl->m_changed.notify_all();
}

void DevServer::setCannedAnswer(CannedAnswer answer)
{
    std::lock_guard lock(m_impl->m_mutex);
    if (answer.count)
        m_impl->m_cannedAnswers.push_back(std::move(answer));
}

void DevServer::clearCannedAnswers()
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_cannedAnswers.clear();
}

void DevServer::expireSessions()
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_sessions.clear();
}

void DevServer::setMaximumSessions(size_t count)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_maximumSessions = std::max<size_t>(1, count);
}

size_t DevServer::sessionCount() const
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->m_sessions.size();
}

void DevServer::setSessionLifetime(std::optional<std::chrono::seconds> lifetime)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_sessionLifetime = lifetime;
}

void DevServer::setRefusePassword(bool refuse)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_refusePassword = refuse;
}

bool DevServer::changePassword(const std::string& userName, const std::string& newPassword)
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->loadTenant(nullptr) && m_impl->m_tenant->changePassword(userName, newPassword);
}

void DevServer::setRefusePasswordReuse(bool refuse)
{
    std::lock_guard lock(m_impl->m_mutex);
    if (m_impl->loadTenant(nullptr))
        m_impl->m_tenant->setRefusePasswordReuse(refuse);
}

void DevServer::setDownloadRateLimit(std::optional<uint64_t> bytesPerSecond)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_rateLimit = bytesPerSecond && *bytesPerSecond ? bytesPerSecond : std::nullopt;
}

void DevServer::setDownloadsHeld(bool held)
{
    {
        std::lock_guard lock(m_impl->m_mutex);
        m_impl->m_downloadsHeld = held;
    }
    m_impl->m_changed.notify_all();
}

void DevServer::setDownloadHeld(const std::string& attachmentId, bool held)
{
    {
        std::lock_guard lock(m_impl->m_mutex);
        if (held)
            m_impl->m_heldAttachments.insert(attachmentId);
        else
            m_impl->m_heldAttachments.erase(attachmentId);
    }
    m_impl->m_changed.notify_all();
}

void DevServer::setIgnoreRanges(bool ignore)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_ignoreRanges = ignore;
}

void DevServer::setContentLengthLie(int64_t bytes)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_lengthLie = bytes;
}

void DevServer::setObjectStorageUploads(bool on)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_tenant->setObjectStorageUploads(on);
}

void DevServer::addCommentMessages(const std::string& objTplId, const std::string& objInstanceId, int count, const std::string& userName)
{
    std::lock_guard lock(m_impl->m_mutex);
    if (m_impl->loadTenant(nullptr))
        m_impl->m_tenant->addCommentMessages(objTplId, objInstanceId, count, userName);
}

void DevServer::addCommentMessage(const std::string& objTplId, const std::string& objInstanceId, const CommentMessage& message)
{
    std::lock_guard lock(m_impl->m_mutex);
    if (m_impl->loadTenant(nullptr))
        m_impl->m_tenant->addCommentMessage(objTplId, objInstanceId, message.userName, message.messageType, message.content, message.fileName,
            message.fileBytes, message.recordDuration);
}

size_t DevServer::commentMessageCount(const std::string& objInstanceId) const
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->loadTenant(nullptr) ? m_impl->m_tenant->commentMessageCount(objInstanceId) : 0;
}

int64_t DevServer::commentReadIndex(const std::string& userName, const std::string& objInstanceId) const
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->loadTenant(nullptr) ? m_impl->m_tenant->commentReadIndex(userName, objInstanceId) : 0;
}

std::optional<std::string> DevServer::terminalUser(const std::string& token) const
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->loadTenant(nullptr) ? m_impl->m_tenant->terminalUser(token) : std::nullopt;
}

void DevServer::setRequireCaptcha(bool require)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_requireCaptcha = require;
}

void DevServer::setCaptchaText(std::optional<std::string> text)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_captchaText = std::move(text);
}

std::string DevServer::lastCaptchaText() const
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->m_lastCaptcha;
}

std::string DevServer::clockText(std::time_t moment)
{
    std::tm local {};
    localtime_r(&moment, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y/%m/%d %H:%M:%S", &local);
    return text;
}

void DevServer::setServerTime(std::optional<std::string> time)
{
    std::lock_guard lock(m_impl->m_mutex);
    if (m_impl->loadTenant(nullptr))
        m_impl->m_tenant->setServerTime(std::move(time));
}

void DevServer::setGISProvider(const std::string& provider)
{
    std::lock_guard lock(m_impl->m_mutex);
    if (m_impl->loadTenant(nullptr))
        m_impl->m_tenant->setGISProvider(provider);
}

std::vector<LoggedRequest> DevServer::requests() const
{
    std::lock_guard lock(m_impl->m_mutex);
    std::vector<LoggedRequest> all;
    all.reserve(m_impl->m_log.size());
    for (auto& entry : m_impl->m_log)
        all.push_back(entry.request());
    return all;
}

std::vector<LoggedRequest> DevServer::requestsForAction(const std::string& action) const
{
    std::lock_guard lock(m_impl->m_mutex);
    std::vector<LoggedRequest> matching;
    for (auto& entry : m_impl->m_log) {
        if (entry.action() == action)
            matching.push_back(entry.request());
    }
    return matching;
}

void DevServer::clearRequests()
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_log.clear();
    m_impl->m_logBytes = 0;
    m_impl->m_logged = 0;
}

void DevServer::setRequestLogLimit(size_t limit)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_logLimit = std::max<size_t>(limit, 1);
    m_impl->trimLog();
}

void DevServer::setRequestLogByteLimit(size_t bytes)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_logByteLimit = bytes;
    m_impl->trimLog();
}

size_t DevServer::requestLogLimit() const
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->m_logLimit;
}

size_t DevServer::requestsLogged() const
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->m_logged;
}

void DevServer::setConnectionLimits(const ConnectionLimits& limits)
{
    m_impl->m_limits = limits;
    if (m_impl->m_gate)
        m_impl->m_gate->setLimits(limits);
    if (m_impl->m_server)
        m_impl->m_server->set_payload_max_length(limits.maximumBody);
}

ConnectionLimits DevServer::connectionLimits() const
{
    return m_impl->m_limits;
}

size_t DevServer::waitingConnectionCount() const
{
    return m_impl->m_gate ? m_impl->m_gate->waitingCount() : 0;
}

bool DevServer::waitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_impl->m_mutex);
    return m_impl->m_changed.wait_for(lock, timeout, [&] { return m_impl->m_logged >= count; });
}

} // namespace devserver
