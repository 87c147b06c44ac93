#include "LoopbackServer.h"

#include <httplib.h>

#include <chrono>
#include <thread>
#include <zlib.h>

LoopbackServer::LoopbackServer()
    : m_server(std::make_unique<httplib::Server>())
{
    auto& server = *m_server;
    // Handlers capture this lambda by value, because the local variable is gone once the
    // constructor returns while the routes live on.
    auto recordRequest = [this](const httplib::Request& request) {
        Received received;
        received.method = request.method;
        received.path = request.path;
        received.action = request.get_param_value("action");
        received.contentType = request.get_header_value("Content-Type");
        received.cookie = request.get_header_value("Cookie");
        received.range = request.get_header_value("Range");
        received.body = request.body;
        // Parts are keyed by name, so of several parts with the same name the last one is kept.
        for (auto& [name, part] : request.files)
            received.parts[name] = { part.filename, part.content_type, part.content };
        record(std::move(received));
    };

    server.Post("/BPMService/BPMAsyncServiceHandler.ashx", [=, this](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        response.set_content(R"({"dto":{"success":true}})", "application/json");
    });
    server.Post("/upload", [=, this](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        response.set_content("stored", "text/plain");
    });
    // Long enough for the server to compress it when the client accepts that.
    server.Get("/text", [=](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        response.set_content(longText(), "text/plain");
    });
    server.Get("/login", [=, this](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        response.set_header("Set-Cookie", "session=abc123; Path=/; HttpOnly");
        // Response headers are a multimap, so this goes out as a second Set-Cookie line and does
        // not replace the first.
        response.headers.emplace("Set-Cookie", "remember=yes; Max-Age=3600; Path=/");
        response.set_content("welcome", "text/plain");
    });
    server.Get("/whoami", [=, this](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        response.set_content(request.get_header_value("Cookie"), "text/plain");
    });
    auto redirect = [=](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        response.status = 302;
        response.set_header("Location", "/target");
        response.set_content("moved", "text/plain");
    };
    // Both methods redirect to /target, which is registered for GET only. A client that repeats
    // its POST there gets a 404, while one that switches to GET reads "target".
    server.Get("/redirect", redirect);
    server.Post("/redirect", redirect);
    server.Get("/target", [=, this](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        response.set_content("target", "text/plain");
    });
    server.Get(R"(/status/(\d+))", [=, this](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        response.status = std::stoi(request.matches[1]);
        response.set_content("<html>error " + std::string(request.matches[1]) + "</html>", "text/html");
    });
    server.Get("/slow", [=, this](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        bool holdBack;
        {
            std::lock_guard lock(m_mutex);
            // With m_slowAttempts at 2, hits 1 and 2 are held and hit 3 is answered at once. The
            // lock must end with this block, since waitAtGate takes the same mutex.
            holdBack = ++m_slowHits <= m_slowAttempts;
        }
        if (holdBack)
            waitAtGate(60);
        response.set_content("slow done", "text/plain");
    });
    auto hang = [=, this](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        waitAtGate(10);
        response.set_content("late", "text/plain");
    };
    server.Get("/hang", hang);
    server.Get("/held", [=, this](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        {
            std::lock_guard lock(m_mutex);
            // Keeps the peak: if two requests overlap, it becomes 2 and stays there after both
            // have left. The mutex is released during the wait below, otherwise requests could not
            // overlap at all.
            m_mostHeld = std::max(m_mostHeld, ++m_heldNow);
        }
        waitAtGate(10);
        {
            std::lock_guard lock(m_mutex);
            --m_heldNow;
        }
        response.set_content(R"({"dto":{"success":true,"data":[1,"二",{"x":null}]}})", "application/json");
    });
    server.Post("/hang", hang);
    // Refuses every range, as a server does when the range starts at or after the end of the file.
    server.Get("/refuse-range", [=](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        response.status = 416;
        response.set_header("Content-Range", "bytes */" + std::to_string(fileSize));
    });
    // Sends the whole file whatever range was asked for.
    server.Get("/ignore-range", [=, this](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        // A 200 instead of a 206 tells the client that its range was not applied and that the
        // bytes start at 0.
        response.status = 200;
        response.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
            // Built once, on the first call, and then shared by later requests; initialising a
            // local static is thread-safe.
            static const std::string content = fileContent();
            sink.write(content.data(), content.size());
            sink.done();
            return true;
        });
    });
    // Answers a range with the start of the file instead of the part asked for.
    server.Get("/wrong-range", [=, this](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        response.status = 206;
        // The range named here starts at 0 whatever was asked, so a client resuming at byte 100
        // can notice the mismatch only by reading this header.
        response.set_header("Content-Range", "bytes 0-" + std::to_string(fileSize - 1) + "/" + std::to_string(fileSize));
        response.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
            static const std::string content = fileContent();
            sink.write(content.data(), content.size());
            sink.done();
            return true;
        });
    });
    server.Get("/document", [=, this](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        // Held until set_content has copied both strings, so setDocument cannot swap them halfway
        // through an answer.
        std::lock_guard lock(m_mutex);
        response.set_header("Accept-Ranges", "bytes");
        response.set_content(m_document, m_documentType);
    });
    // The whole file stops at its middle until the gate opens; a range of it comes at once.
    server.Get("/file", [=, this](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        bool whole = request.get_header_value("Range").empty();
        // The library calls this repeatedly with the next offset and the length still to send.
        // Pieces of at most 16 KiB let the check at the middle run between writes; a piece that
        // starts just before the middle is still sent in full. Returning false breaks off the
        // response, which happens when the gate stays shut for 10 seconds or the server stops.
        response.set_content_provider(fileSize, "application/octet-stream", [this, whole](size_t offset, size_t length, httplib::DataSink& sink) {
            static const std::string content = fileContent();
            if (whole && offset >= fileSize / 2 && !waitAtGate(10))
                return false;
            size_t chunk = std::min<size_t>(length, 16 * 1024);
            sink.write(content.data() + offset, chunk);
            return true;
        });
    });

    // Hostile answers: one that never ends, a small one that inflates to bombBytes, and one that
    // drips a byte every 100 ms for as long as the client listens.
    server.Get("/endless", [=, this](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        response.set_chunked_content_provider("application/json", [this](size_t, httplib::DataSink& sink) {
            static const std::string chunk(64 * 1024, 'x');
            // Checking stopping() before each chunk ends the stream on shutdown; otherwise a
            // client that keeps reading would keep this handler busy and the destructor waiting.
            return !stopping() && sink.write(chunk.data(), chunk.size());
        });
    });
    server.Get("/bomb", [=](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        // Set by hand because the body is already gzip data when it is handed over.
        response.set_header("Content-Encoding", "gzip");
        response.set_content(gzipOfZeros(bombBytes), "application/json");
    });
    server.Get("/drip", [=, this](const httplib::Request& request, httplib::Response& response) {
        recordRequest(request);
        // A type the server does not compress, so that each byte leaves at once.
        response.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return !stopping() && sink.write(" ", 1);
        });
    });

    // Turns off the delay that gathers small writes, which would otherwise hold back the single
    // bytes of /drip.
    server.set_tcp_nodelay(true);
    // Binding happens before the thread starts, so url() has the real port as soon as the
    // constructor returns. The thread comes last, when all routes are in place.
    m_port = server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
}

LoopbackServer::~LoopbackServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // Waiting handlers must be woken before stop and join, or shutdown would last until their
    // timeouts, up to 60 seconds for /slow. The flag is set under the mutex so that a handler just
    // about to wait cannot miss it.
    m_gateCondition.notify_all();
    m_server->stop();
    m_thread.join();
}

std::string LoopbackServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// Returns copies in order of arrival, so the caller can inspect them while further requests are
// being recorded. The path is compared without its query string.
std::vector<LoopbackServer::Received> LoopbackServer::received(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    std::vector<Received> result;
    for (auto& received : m_received) {
        if (received.path == path)
            result.push_back(received);
    }
    return result;
}

std::string LoopbackServer::longText()
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "第" + std::to_string(i) + "行 line of text\n";
    return text;
}

std::string LoopbackServer::fileContent()
{
    std::string content(fileSize, '\0');
    // Multiplying by 131 alone would repeat every 256 bytes. The i / 977 term shifts the pattern,
    // so byte 0 is 0 but byte 1024 is 1, and a piece written at the wrong offset shows up in a
    // comparison.
    for (size_t i = 0; i < fileSize; ++i)
        content[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    return content;
}

// Changes only the limit, not the hits counted so far: after three hits, a limit of 2 holds
// nothing back.
void LoopbackServer::setSlowAttempts(int count)
{
    std::lock_guard lock(m_mutex);
    m_slowAttempts = count;
}

void LoopbackServer::setDocument(std::string content, std::string contentType)
{
    std::lock_guard lock(m_mutex);
    m_document = std::move(content);
    m_documentType = std::move(contentType);
}

// Nothing here shuts the gate again, so requests that come later pass without waiting.
void LoopbackServer::openGate()
{
    {
        std::lock_guard lock(m_mutex);
        m_gateOpen = true;
    }
    m_gateCondition.notify_all();
}

void LoopbackServer::record(Received received)
{
    std::lock_guard lock(m_mutex);
    m_received.push_back(std::move(received));
}

// Returns true only if the gate is open and the server is not stopping; a timeout gives false. The
// caller must not hold m_mutex. The wait holds the lock again when it returns, so the last look at
// m_stopping is guarded too.
bool LoopbackServer::waitAtGate(double seconds)
{
    std::unique_lock lock(m_mutex);
    return m_gateCondition.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_gateOpen || m_stopping; }) && !m_stopping;
}

int LoopbackServer::heldNow() const
{
    std::lock_guard lock(m_mutex);
    return m_heldNow;
}

int LoopbackServer::mostHeldAtOnce() const
{
    std::lock_guard lock(m_mutex);
    return m_mostHeld;
}

bool LoopbackServer::stopping() const
{
    std::lock_guard lock(m_mutex);
    return m_stopping;
}

std::string LoopbackServer::gzipOfZeros(size_t length)
{
    std::string out;
    z_stream stream {};
    // 15 is the largest window, and adding 16 asks zlib for a gzip header and trailer instead of
    // its own format.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string zeros(length, '\0');
    std::string buffer(1 << 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
    // The whole input is handed over at once, so length has to fit zlib's uInt.
    stream.avail_in = static_cast<uInt>(zeros.size());
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        deflate(&stream, Z_FINISH);
        // Only the filled part is appended: with 65000 of the 65536 bytes still free, 536 are
        // taken. A completely full buffer means more output may be pending, so the loop runs
        // again.
        out.append(buffer.data(), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0);
    deflateEnd(&stream);
    return out;
}
