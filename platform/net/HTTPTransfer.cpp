#include "platform/net/HTTPTransfer.h"

#include "platform/base/FileSystem.h"
#include "platform/base/JSONReader.h"
#include "platform/base/Log.h"
#include "platform/net/CurlModule.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qx {

namespace fs = std::filesystem;

namespace {

// A server answer larger than this is not kept when it cannot be the file being downloaded: an error
// page needs no more, and a hostile server cannot fill the memory with it.
constexpr size_t maximumErrorBodySize = 1 << 20;

// How often a download reports its progress to the main thread.
constexpr auto bytesReportInterval = std::chrono::milliseconds(100);

// libcurl's receive buffer for downloads into a file: larger chunks mean fewer writes and fewer
// callbacks per megabyte.
constexpr long fileDownloadBufferSize = 256 * 1024;

// A download's bytes are handed to the disk's write-back a stretch at a time while they arrive, so
// that the flush that makes the finished file durable waits for the last stretch only, not for the
// whole file. Before a stretch is handed over, the one before it is waited for: a download keeps at
// most two stretches unwritten, however much faster the network is than the disk.
constexpr uint64_t writeBackStretch = 8 << 20;

// The test build can stop the process at a named point of a download ("before-first-byte",
// "middle", "after-last-byte"), as a kill would, so that the tests resume what a killed process left.
#ifdef QX_DOWNLOAD_KILL_POINTS
void stopHereWhenAsked(const char* point)
{
    const char* wanted = std::getenv("QX_DOWNLOAD_KILL_AT");
    if (wanted && std::strcmp(wanted, point) == 0)
        ::raise(SIGKILL);
}
#else
void stopHereWhenAsked(const char*) { }
#endif

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string trim(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Reads "bytes FIRST-LAST/TOTAL" or "bytes */TOTAL"; a part that is "*" or missing gives -1.
struct ContentRange {
    int64_t first { -1 };
    int64_t last { -1 };
    int64_t total { -1 };
};

ContentRange parseContentRange(const std::string& text)
{
    ContentRange range;
    std::string_view view(text);
    if (view.substr(0, 6) != "bytes ")
        return range;
    view.remove_prefix(6);
    auto readNumber = [](std::string_view part) -> int64_t {
        if (part.empty() || part.size() > 18 || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return -1;
        return std::stoll(std::string(part));
    };
    auto slash = view.find('/');
    if (slash == std::string_view::npos)
        return range;
    range.total = readNumber(view.substr(slash + 1));
    auto dash = view.find('-');
    if (dash != std::string_view::npos && dash < slash) {
        range.first = readNumber(view.substr(0, dash));
        range.last = readNumber(view.substr(dash + 1, slash - dash - 1));
    }
    return range;
}

// A Content-Length header's number; none when it is missing or not a plain number.
std::optional<uint64_t> contentLength(const HTTPHeaders& headers)
{
    std::string text = headers.get("Content-Length");
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoull(text);
}

bool isAllowedScheme(const QXCurlFunctions& curl, const std::string& url)
{
    CURLU* parsed = curl.url();
    bool allowed = false;
    if (curl.url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        if (curl.url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme) {
            std::string lower(scheme);
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            allowed = lower == "http" || lower == "https";
            curl.free(scheme);
        }
    }
    curl.url_cleanup(parsed);
    return allowed;
}

// Moves the finished file, whose bytes are on disk, into place, replacing a file there. rename() is
// atomic within one file system; across file systems the file is copied beside the destination
// first, flushed and then renamed, so the destination never holds half a file. The folder is flushed
// after the rename, so that a loss of power does not undo it.
std::error_code moveIntoPlace(const std::string& from, const std::string& to)
{
    std::error_code error;
    fs::path destination(to);
    if (destination.has_parent_path())
        FileSystem::createDirectories(destination.parent_path().string());
    if (FileSystem::renameDurably(from, to))
        return {};
    error = std::error_code(errno, std::generic_category());
    if (error != std::errc::cross_device_link)
        return error;
    std::string staging = to + ".moving";
    error.clear();
    fs::copy_file(from, staging, fs::copy_options::overwrite_existing, error);
    if (error)
        return error;
    int stagingFd = ::open(staging.c_str(), O_RDONLY | O_CLOEXEC);
    bool flushed = stagingFd >= 0 && ::fsync(stagingFd) == 0;
    int code = errno;
    if (stagingFd >= 0)
        ::close(stagingFd);
    if (!flushed)
        error = std::error_code(code, std::generic_category());
    else if (!FileSystem::renameDurably(staging, to))
        error = std::error_code(errno, std::generic_category());
    if (error) {
        std::error_code ignored;
        fs::remove(staging, ignored);
        return error;
    }
    fs::remove(from, error);
    return {};
}

// Opens a connection's socket closed on exec. The programs the process starts (the web pages'
// processes) would otherwise hold a copy of every connection open at the time, keep it open after the
// client closed it, and could write on the client's session.
curl_socket_t openSocketClosedOnExec(void*, curlsocktype, curl_sockaddr* address)
{
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

} // namespace

HTTPTransfer::HTTPTransfer(const QXCurlFunctions& curl, HTTPTransferSpec spec, void* share, const HTTPTransferEventSink& sink)
    : m_curl(curl)
    , m_spec(std::move(spec))
    , m_share(share)
    , m_sink(sink)
    , m_attemptsLeft(std::max(0, m_spec.retriesOnTimeout))
{
}

HTTPTransfer::~HTTPTransfer()
{
    abandon();
}

void HTTPTransfer::releaseHandle()
{
    if (m_easy) {
        m_curl.easy_cleanup(static_cast<CURL*>(m_easy));
        m_easy = nullptr;
    }
    if (m_headerList) {
        m_curl.slist_free_all(static_cast<curl_slist*>(m_headerList));
        m_headerList = nullptr;
    }
}

void HTTPTransfer::abandon()
{
    closeFile();
    releaseHandle();
}

bool HTTPTransfer::begin(HTTPError& error)
{
    releaseHandle();
    closeFile();
    m_status = 0;
    m_statusMessage.clear();
    m_headers.clear();
    m_headersDone = false;
    m_mode = BodyMode::Memory;
    m_body.clear();
    m_resumeFrom = 0;
    m_declaredFileSize.reset();
    // The partial file counts in the request's first report only: after a retry the caller has
    // been told of those bytes already.
    m_lastUploaded = 0;
    m_timedOut = false;
    m_pendingError.reset();
    m_errorBuffer[0] = '\0';

    if (m_spec.url.empty()) {
        error = { HTTPError::Code::InvalidRequest, "The request has no address." };
        return false;
    }
    if (!isAllowedScheme(m_curl, m_spec.url)) {
        error = { HTTPError::Code::InvalidRequest, "The address is not an http or https address: " + m_spec.url };
        return false;
    }

    CURL* easy = m_curl.easy_init();
    if (!easy) {
        error = { HTTPError::Code::ConnectionFailure, "The network library could not make a request." };
        return false;
    }
    m_easy = easy;
    m_curl.easy_setopt(easy, CURLOPT_URL, m_spec.url.c_str());
    m_curl.easy_setopt(easy, CURLOPT_PRIVATE, this);
    m_curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    m_curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    m_curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    m_curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    m_curl.easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(m_share));
    // An empty cookie file switches libcurl's cookie engine on; the shared store holds the cookies.
    m_curl.easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    m_curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HTTPTransfer::headerCallback);
    m_curl.easy_setopt(easy, CURLOPT_HEADERDATA, this);
    m_curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HTTPTransfer::writeCallback);
    m_curl.easy_setopt(easy, CURLOPT_WRITEDATA, this);
    m_curl.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HTTPTransfer::progressCallback);
    m_curl.easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    m_curl.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    m_curl.easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &openSocketClosedOnExec);
    long timeoutMilliseconds = static_cast<long>(std::max(0.001, m_spec.timeOutSeconds) * 1000);
    m_curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, timeoutMilliseconds));
    if (m_spec.minimumBytesPerSecond > 0 && m_spec.minimumSpeedSeconds > 0) {
        m_curl.easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(m_spec.minimumBytesPerSecond));
        m_curl.easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(m_spec.minimumSpeedSeconds)));
    }
    // libcurl sends a request again by itself when a kept-alive connection turns out to be closed;
    // on a fresh connection it never does, so a request that must go out once gets one.
    if (m_spec.sendsOnce)
        m_curl.easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);

    curl_slist* headers = nullptr;
    for (auto& [name, value] : m_spec.headers)
        headers = m_curl.slist_append(headers, (name + ": " + value).c_str());

    if (m_spec.method == "POST") {
        const std::string* body = m_spec.body.get();
        m_curl.easy_setopt(easy, CURLOPT_POST, 1L);
        m_curl.easy_setopt(easy, CURLOPT_POSTFIELDS, body ? body->data() : "");
        m_curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
        // The whole body goes at once; waiting for a go-ahead from the server only costs a round trip.
        headers = m_curl.slist_append(headers, "Expect:");
    } else
        m_curl.easy_setopt(easy, CURLOPT_HTTPGET, 1L);

    if (downloadsToFile()) {
        m_curl.easy_setopt(easy, CURLOPT_BUFFERSIZE, fileDownloadBufferSize);
        // The partial file is resumed only when it is a file of its own in real folders: making the
        // folders replaces a link among them (under Documents and Library), a link at the partial
        // file's place has no size and is replaced when the download opens it.
        // A transfer cancelled before it got here makes no folders: its caller may have deleted them.
        bool foldersMade = false;
        bool opened = false;
        if (!touchFilesUnlessCancelled(foldersMade, [&] {
                for (const std::string* path : { &m_spec.temporaryPath, &m_spec.destinationPath }) {
                    FileSystem::createDirectories(FileSystem::deletingLastPathComponent(*path));
                    if (FileSystem::hasLinkedFolder(*path)) {
                        error = { HTTPError::Code::FileError, "Cannot write " + *path + ": a folder on its way is a symbolic link.", ELOOP };
                        return false;
                    }
                }
                return true;
            })) {
            error = { HTTPError::Code::Cancelled, "The request was cancelled." };
        } else if (foldersMade)
            opened = openPartialFile(error);
        if (!opened) {
            m_curl.slist_free_all(headers);
            return false;
        }
        if (m_resumeFrom > 0) {
            // The range goes as a plain header, so that this class alone decides what an answer that
            // ignores it or refuses it means for the partial file.
            headers = m_curl.slist_append(headers, ("Range: bytes=" + std::to_string(m_resumeFrom) + "-").c_str());
        }
    } else {
        // Any encoding libcurl can undo; a file download asks for the plain bytes so that a range
        // of them means what it says.
        m_curl.easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    }

    m_headerList = headers;
    if (headers)
        m_curl.easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    touch();
    if (!m_overallDeadline)
        startOverallClock();
    return true;
}

void HTTPTransfer::startOverallClock()
{
    if (m_spec.overallTimeOutSeconds > 0)
        m_overallDeadline = m_lastActivity + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(m_spec.overallTimeOutSeconds));
}

bool HTTPTransfer::isPastOverallDeadline() const
{
    return m_overallDeadline && *m_overallDeadline <= std::chrono::steady_clock::now();
}

bool HTTPTransfer::isCancelled() const
{
    return m_spec.runState && m_spec.runState->load() == HTTPTransferSpec::Cancelled;
}

template <typename Work>
bool HTTPTransfer::touchFilesUnlessCancelled(bool& result, Work&& work)
{
    if (!m_spec.runState) {
        result = work();
        return true;
    }
    int expected = HTTPTransferSpec::Running;
    if (!m_spec.runState->compare_exchange_strong(expected, HTTPTransferSpec::TouchingFiles))
        return false;
    result = work();
    m_spec.runState->store(HTTPTransferSpec::Running);
    return true;
}

bool HTTPTransfer::commit()
{
    if (!m_spec.runState)
        return true;
    int expected = HTTPTransferSpec::Running;
    return m_spec.runState->compare_exchange_strong(expected, HTTPTransferSpec::Committed);
}

HTTPTransfer::SteadyTime HTTPTransfer::deadline() const
{
    auto progressDeadline = m_lastActivity + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(std::max(0.001, m_spec.timeOutSeconds)));
    return m_overallDeadline ? std::min(progressDeadline, *m_overallDeadline) : progressDeadline;
}

size_t HTTPTransfer::headerCallback(char* data, size_t size, size_t count, void* context)
{
    auto& transfer = *static_cast<HTTPTransfer*>(context);
    size_t length = size * count;
    std::string_view line(data, length);
    transfer.touch();
    if (line.substr(0, 5) == "HTTP/") {
        // A new answer begins: an interim 1xx answer is followed by the real one.
        transfer.m_headers.clear();
        transfer.m_headersDone = false;
        auto firstSpace = line.find(' ');
        if (firstSpace == std::string_view::npos)
            return length;
        auto rest = line.substr(firstSpace + 1);
        auto secondSpace = rest.find(' ');
        std::string code = trim(rest.substr(0, secondSpace));
        transfer.m_status = (code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) ? std::stoi(code) : 0;
        transfer.m_statusMessage = secondSpace == std::string_view::npos ? std::string() : trim(rest.substr(secondSpace + 1));
        return length;
    }
    if (line == "\r\n" || line == "\n") {
        if (transfer.m_status >= 100 && transfer.m_status < 200)
            return length;
        return transfer.headersComplete() ? length : 0;
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0)
        transfer.m_headers.add(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    return length;
}

bool HTTPTransfer::headersComplete()
{
    m_headersDone = true;
    if (isCancelled())
        return false;
    if (downloadsToFile()) {
        bool success = m_status / 100 == 2;
        auto length = contentLength(m_headers);
        auto refuse = [this](HTTPError::Code code, std::string message) {
            m_pendingError = HTTPError { code, std::move(message) };
            m_mode = BodyMode::ErrorBody;
        };
        if (success && m_status == 206) {
            // A part is written only when it continues exactly where the partial file ends (at its
            // start when no part was asked for) and runs to the end of a file of known length.
            auto range = parseContentRange(m_headers.get("Content-Range"));
            if (range.first == static_cast<int64_t>(m_resumeFrom) && range.last >= 0 && range.total < 0)
                refuse(HTTPError::Code::NotTheFile, "The server answered with a part of a file of unknown length.");
            else if (range.first != static_cast<int64_t>(m_resumeFrom) || range.last < 0 || range.last + 1 != range.total)
                refuse(HTTPError::Code::BadStatus, "The server answered with another part of the file than the one asked for.");
            else if (auto refusal = refusalOf(static_cast<uint64_t>(range.total)))
                refuse(HTTPError::Code::NotTheFile, *refusal);
            else {
                m_mode = m_resumeFrom > 0 ? BodyMode::Append : BodyMode::Truncate;
                m_declaredFileSize = static_cast<uint64_t>(range.total);
            }
        } else if (success) {
            if (auto refusal = refusalOf(length))
                refuse(HTTPError::Code::NotTheFile, *refusal);
            else {
                m_mode = BodyMode::Truncate;
                m_declaredFileSize = length;
            }
        } else if (m_status == 416 && m_resumeFrom > 0) {
            // The partial file reaches the end already, or it does not belong to this file any more.
            auto range = parseContentRange(m_headers.get("Content-Range"));
            bool whole = range.total == static_cast<int64_t>(m_resumeFrom) && (!m_spec.expectedFileSize || *m_spec.expectedFileSize == m_resumeFrom);
            m_mode = whole ? BodyMode::AlreadyComplete : BodyMode::Discard;
        } else
            m_mode = BodyMode::ErrorBody;
        if (m_mode == BodyMode::Append || m_mode == BodyMode::Truncate) {
            // A cancelled download leaves the partial file as its caller was last told it is.
            if (isCancelled())
                return false;
            m_writeOffset = m_mode == BodyMode::Append ? m_resumeFrom : 0;
            if (m_mode == BodyMode::Truncate && ::ftruncate(m_fd, 0) != 0) {
                int code = errno;
                m_pendingError = HTTPError { HTTPError::Code::FileError, "Cannot write " + m_spec.temporaryPath + ": " + std::strerror(code), code };
                return false;
            }
            m_attemptStart = m_writeOffset;
            m_writeBackFrom = m_writeOffset;
            m_writeBackWaitedTo = m_writeOffset;
        }
    }

    HTTPTransferEvent event;
    event.kind = HTTPTransferEvent::Kind::Headers;
    event.id = id();
    event.status = m_status;
    event.text = m_statusMessage;
    event.headers = m_headers;
    m_sink(std::move(event));
    if (isRedirectStatus(m_status) && m_headers.contains("Location"))
        m_sink({ HTTPTransferEvent::Kind::Redirected, id() });
    return true;
}

bool HTTPTransfer::openPartialFile(HTTPError& error)
{
    // A downloaded file is its owner's alone, as every file the app makes, and never written
    // through a link (a link at the partial file's place is replaced); a cancelled transfer makes
    // no file.
    const std::string& path = m_spec.temporaryPath;
    bool existed = FileSystem::regularFileSize(path).has_value();
    int fd = -1;
    int code = 0;
    std::string reason;
    bool opened = false;
    if (!touchFilesUnlessCancelled(opened, [&] {
            fd = FileSystem::openForWriting(path, true, &reason);
            code = errno;
            return fd >= 0;
        })) {
        error = { HTTPError::Code::Cancelled, "The request was cancelled." };
        return false;
    }
    if (!opened) {
        // What was refused says why (a folder on the way is a link, the place holds no regular file).
        error = { HTTPError::Code::FileError, reason.empty() ? "Cannot write " + path + ": " + std::strerror(code) : reason, code };
        return false;
    }
    // Every byte is written at the offset it belongs at, never wherever the file's end happens to be.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_APPEND);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        code = errno;
        ::close(fd);
        error = { HTTPError::Code::FileBusy, "Another download is writing " + path + ".", code };
        return false;
    }
    // Only the file at the partial path is this download's: the download that held the lock just
    // before may have moved it into place.
    struct stat held;
    struct stat atPath;
    if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &atPath) != 0 || held.st_ino != atPath.st_ino || held.st_dev != atPath.st_dev
        || !S_ISREG(held.st_mode)) {
        ::close(fd);
        error = { HTTPError::Code::FileBusy, "Another download has just finished " + path + ".", EBUSY };
        return false;
    }
    m_fd = fd;
    m_createdFile = !existed;
    // What is on disk now is what a resume continues: the bytes of the file from its start.
    m_resumeFrom = m_spec.allowResume ? static_cast<uint64_t>(held.st_size) : 0;
    m_writeOffset = m_resumeFrom;
    m_attemptStart = m_resumeFrom;
    m_writeBackFrom = m_resumeFrom;
    m_writeBackWaitedTo = m_resumeFrom;
    return true;
}

bool HTTPTransfer::writeAt(const char* data, size_t length)
{
    while (length > 0) {
        ssize_t written = ::pwrite(m_fd, data, length, static_cast<off_t>(m_writeOffset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
        m_writeOffset += static_cast<uint64_t>(written);
    }
    return true;
}

void HTTPTransfer::startWriteBack()
{
    if (m_writeOffset < m_writeBackFrom + writeBackStretch)
        return;
    // Errors here only mean the final flush has more to do: it is the flush that says whether the
    // file reached the disk.
    if (m_writeBackFrom > m_writeBackWaitedTo) {
        ::sync_file_range(m_fd, static_cast<off_t>(m_writeBackWaitedTo), static_cast<off_t>(m_writeBackFrom - m_writeBackWaitedTo),
            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        m_writeBackWaitedTo = m_writeBackFrom;
    }
    ::sync_file_range(m_fd, static_cast<off_t>(m_writeBackFrom), static_cast<off_t>(m_writeOffset - m_writeBackFrom), SYNC_FILE_RANGE_WRITE);
    m_writeBackFrom = m_writeOffset;
}

std::optional<uint64_t> HTTPTransfer::bytesOnDisk() const
{
    struct stat info;
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

bool HTTPTransfer::closeFile()
{
    if (m_fd < 0)
        return true;
    // A file this attempt made and left empty is no partial download; it goes while still locked.
    if (m_createdFile && bytesOnDisk().value_or(1) == 0)
        ::unlink(m_spec.temporaryPath.c_str());
    m_createdFile = false;
    bool ok = ::close(m_fd) == 0;
    m_fd = -1;
    return ok;
}

std::optional<std::string> HTTPTransfer::refusalOf(std::optional<uint64_t> declaredTotal) const
{
    if (m_spec.refusesPages && lowered(m_headers.get("Content-Type")).starts_with("text/html"))
        return "The server answered with a page (" + m_headers.get("Content-Type") + ") in place of the file.";
    if (m_spec.expectedFileSize && declaredTotal && *declaredTotal != *m_spec.expectedFileSize)
        return "The server declared " + std::to_string(*declaredTotal) + " bytes for a file of " + std::to_string(*m_spec.expectedFileSize) + " bytes.";
    return std::nullopt;
}

void HTTPTransfer::reportBytes(uint64_t count)
{
    if (!m_spec.reportsBytesReceived)
        return;
    bool first = m_firstBytesReport;
    if (m_firstBytesReport) {
        m_firstBytesReport = false;
        if (m_mode == BodyMode::Append)
            count += m_resumeFrom;
    }
    m_unreportedBytes += count;
    // The first report goes at once, so the caller learns what the partial file holds; later ones
    // are gathered. Their sum is the same, so a caller that adds them up loses nothing.
    auto now = std::chrono::steady_clock::now();
    if (first || now - m_lastBytesReport >= bytesReportInterval) {
        m_lastBytesReport = now;
        flushBytesReport();
    }
}

void HTTPTransfer::reportDueBytes()
{
    auto due = bytesReportDue();
    if (due && *due <= std::chrono::steady_clock::now()) {
        m_lastBytesReport = std::chrono::steady_clock::now();
        flushBytesReport();
    }
}

std::optional<HTTPTransfer::SteadyTime> HTTPTransfer::bytesReportDue() const
{
    if (!m_unreportedBytes)
        return std::nullopt;
    return m_lastBytesReport + bytesReportInterval;
}

void HTTPTransfer::flushBytesReport()
{
    if (!m_unreportedBytes)
        return;
    uint64_t count = std::exchange(m_unreportedBytes, 0);
    m_sink({ HTTPTransferEvent::Kind::BytesReceived, id(), 0, {}, {}, count });
}

size_t HTTPTransfer::writeCallback(char* data, size_t size, size_t count, void* context)
{
    auto& transfer = *static_cast<HTTPTransfer*>(context);
    size_t length = size * count;
    transfer.touch();
    switch (transfer.m_mode) {
    case BodyMode::Append:
    case BodyMode::Truncate:
        // Once the caller has cancelled, the partial file stays as the caller was last told it is.
        if (transfer.isCancelled())
            return 0;
        if (transfer.m_writeOffset == transfer.m_attemptStart)
            stopHereWhenAsked("before-first-byte");
        {
            // Never more than the file has: what lies beyond its end is not the file.
            auto whole = transfer.m_declaredFileSize ? transfer.m_declaredFileSize : transfer.m_spec.expectedFileSize;
            if (whole && transfer.m_writeOffset + length > *whole) {
                transfer.m_pendingError = HTTPError { HTTPError::Code::NotTheFile,
                    "The server sent more than the " + std::to_string(*whole) + " bytes of the file." };
                return 0;
            }
            uint64_t before = transfer.m_writeOffset;
            if (!transfer.writeAt(data, length)) {
                int code = errno;
                transfer.m_pendingError = HTTPError { HTTPError::Code::FileError, "Cannot write " + transfer.m_spec.temporaryPath + ": " + std::strerror(code), code };
                return 0;
            }
            if (whole && before < *whole / 2 && transfer.m_writeOffset >= *whole / 2)
                stopHereWhenAsked("middle");
            transfer.startWriteBack();
        }
        if (transfer.m_spec.streamsData)
            transfer.m_sink({ HTTPTransferEvent::Kind::Data, transfer.id(), 0, std::string(data, length) });
        transfer.reportBytes(length);
        return length;
    case BodyMode::Memory:
        if (transfer.m_spec.streamsData)
            transfer.m_sink({ HTTPTransferEvent::Kind::Data, transfer.id(), 0, std::string(data, length) });
        else {
            // The bytes here are already inflated, so this bounds what a compressed answer grows to.
            if (transfer.m_spec.maximumAnswerBytes > 0 && transfer.m_body.size() + length > transfer.m_spec.maximumAnswerBytes) {
                transfer.m_pendingError = HTTPError { HTTPError::Code::AnswerTooLarge, "The answer is larger than " + std::to_string(transfer.m_spec.maximumAnswerBytes) + " bytes." };
                transfer.m_body.clear();
                transfer.m_body.shrink_to_fit();
                return 0;
            }
            transfer.m_body.append(data, length);
        }
        transfer.reportBytes(length);
        return length;
    case BodyMode::AlreadyComplete:
    case BodyMode::Discard:
    case BodyMode::ErrorBody:
        if (transfer.m_body.size() < maximumErrorBodySize)
            transfer.m_body.append(data, std::min(length, maximumErrorBodySize - transfer.m_body.size()));
        return length;
    }
    return length;
}

int HTTPTransfer::progressCallback(void* context, int64_t, int64_t downloaded, int64_t, int64_t uploaded)
{
    auto& transfer = *static_cast<HTTPTransfer*>(context);
    if (uploaded > 0 && static_cast<uint64_t>(uploaded) > transfer.m_lastUploaded) {
        transfer.touch();
        uint64_t delta = static_cast<uint64_t>(uploaded) - transfer.m_lastUploaded;
        transfer.m_lastUploaded = static_cast<uint64_t>(uploaded);
        if (transfer.m_spec.reportsBytesSent) {
            uint64_t total = transfer.m_spec.body ? transfer.m_spec.body->size() : 0;
            transfer.m_sink({ HTTPTransferEvent::Kind::BytesSent, transfer.id(), 0, {}, {}, delta, total });
        }
    }
    return 0;
}

void HTTPTransfer::fail(HTTPError::Code code, std::string message, int systemCode, bool reachedServer)
{
    // What the partial file holds stays for a resume; its lock goes with the attempt.
    closeFile();
    flushBytesReport();
    HTTPTransferEvent event;
    event.kind = HTTPTransferEvent::Kind::Failed;
    event.id = id();
    event.status = m_status;
    event.error = { code, std::move(message), systemCode, reachedServer };
    event.text = std::move(m_body);
    m_sink(std::move(event));
}

HTTPTransfer::Outcome HTTPTransfer::finishTimedOut()
{
    // What reached the partial file before the time-out is the caller's: a retry continues after it.
    flushBytesReport();
    abandon();
    if (isPastOverallDeadline()) {
        fail(HTTPError::Code::TimedOut, "The request took longer than its overall deadline.");
        return Outcome::Done;
    }
    if (m_attemptsLeft > 0) {
        --m_attemptsLeft;
        return Outcome::Retry;
    }
    fail(HTTPError::Code::TimedOut, "The request timed out.");
    return Outcome::Done;
}

HTTPTransfer::Outcome HTTPTransfer::timeOut()
{
    m_timedOut = true;
    return finishTimedOut();
}

HTTPTransfer::Outcome HTTPTransfer::complete(int curlCode)
{
    auto code = static_cast<CURLcode>(curlCode);
    if (code == CURLE_OPERATION_TIMEDOUT)
        return finishTimedOut();

    std::string curlMessage = m_errorBuffer[0] ? std::string(m_errorBuffer) : std::string(m_curl.easy_strerror(code));
    releaseHandle();

    if (m_pendingError) {
        auto error = *m_pendingError;
        fail(error.code, error.message, error.systemCode);
        return Outcome::Done;
    }
    if (code == CURLE_PARTIAL_FILE && downloadsToFile()) {
        // The connection closed before the length the server declared: what came stays for a resume.
        fail(HTTPError::Code::Incomplete, curlMessage);
        return Outcome::Done;
    }
    if (code != CURLE_OK) {
        // A server that could not be connected to is told apart from one that closed the connection
        // or broke off its answer.
        bool reached = code != CURLE_COULDNT_CONNECT && code != CURLE_COULDNT_RESOLVE_HOST && code != CURLE_COULDNT_RESOLVE_PROXY;
        fail(HTTPError::Code::ConnectionFailure, curlMessage, 0, reached);
        return Outcome::Done;
    }
    if (!m_headersDone) {
        fail(HTTPError::Code::ConnectionFailure, "The server's answer had no complete header.");
        return Outcome::Done;
    }

    if (downloadsToFile()) {
        switch (m_mode) {
        case BodyMode::Append:
        case BodyMode::Truncate:
        case BodyMode::AlreadyComplete: {
            // The file is finished only when it is whole: the bytes on disk from its start are as
            // many as the server declared and, where the caller knows the file's length, that many.
            uint64_t onDisk = bytesOnDisk().value_or(0);
            std::optional<uint64_t> declared = m_mode == BodyMode::AlreadyComplete ? std::optional<uint64_t>(m_resumeFrom) : m_declaredFileSize;
            std::string problem;
            if (m_spec.expectedFileSize && onDisk != *m_spec.expectedFileSize)
                problem = "The download ended with " + std::to_string(onDisk) + " of the " + std::to_string(*m_spec.expectedFileSize) + " bytes of the file.";
            else if (declared && onDisk != *declared)
                problem = "The download ended with " + std::to_string(onDisk) + " of the " + std::to_string(*declared) + " bytes the server declared.";
            if (!problem.empty()) {
                // What arrived is kept for a resume (a server that takes no range answers it with the
                // whole file, which starts the partial file afresh). A file longer than the file can
                // be holds bytes of no one's vouching: it is cut back to where this attempt began.
                uint64_t limit = std::min(declared.value_or(UINT64_MAX), m_spec.expectedFileSize.value_or(UINT64_MAX));
                if (onDisk > limit && ::ftruncate(m_fd, static_cast<off_t>(std::min(m_attemptStart, limit))) != 0)
                    Log::warning("Cannot cut back " + m_spec.temporaryPath + ": " + std::strerror(errno));
                fail(HTTPError::Code::Incomplete, problem);
                return Outcome::Done;
            }
            stopHereWhenAsked("after-last-byte");
            // From here on the download is the caller's: a cancel that comes later finds it
            // committed and lets the completion through, so the file's place and the caller's
            // view of it never disagree.
            if (!commit()) {
                closeFile();
                return Outcome::Done;
            }
            // The lock is held until the file has left the partial path. Its bytes reach the disk
            // before the rename names it finished. A file left for the caller to move stays, even
            // when it is empty.
            std::error_code error;
            if (m_spec.leavesFileAtTemporaryPath)
                m_createdFile = false;
            else if (m_fd >= 0 && ::fsync(m_fd) != 0)
                error = std::error_code(errno, std::generic_category());
            else
                error = moveIntoPlace(m_spec.temporaryPath, m_spec.destinationPath);
            if (!error)
                m_createdFile = false;
            if (!closeFile() && !error)
                error = std::error_code(errno, std::generic_category());
            if (error) {
                fail(HTTPError::Code::FileError, "Cannot move the download to " + m_spec.destinationPath + ": " + error.message(), error.value());
                return Outcome::Done;
            }
            m_body.clear();
            break;
        }
        case BodyMode::Discard: {
            std::error_code ignored;
            fs::remove(m_spec.temporaryPath, ignored);
            fail(HTTPError::Code::BadStatus, "The partial file does not match the file on the server; it was removed.");
            return Outcome::Done;
        }
        case BodyMode::ErrorBody:
        case BodyMode::Memory:
            fail(HTTPError::Code::BadStatus, "The server answered with status " + std::to_string(m_status) + ".");
            return Outcome::Done;
        }
    }

    flushBytesReport();
    HTTPTransferEvent event;
    event.kind = HTTPTransferEvent::Kind::Finished;
    event.id = id();
    event.status = m_status;
    // Parsed here, so that the main run loop is handed a finished Value instead of spending
    // milliseconds a megabyte on it.
    if (m_spec.parsesJSON && !downloadsToFile())
        event.json = JSONReader::read(m_body, nullptr, m_spec.maximumJSONValues);
    event.text = std::move(m_body);
    m_sink(std::move(event));
    return Outcome::Done;
}

} // namespace qx
