// One request round trip on loopback through the HTTP client, against the same request made by the
// curl program. The ratio counter says how the client compares: below 1 it is faster than starting
// the program for each request, as an in-process client should be.

#include "platform/net/HTTPClient.h"
#include "platform/runtime/RunLoop.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace qx;

namespace {

class PingServer {
public:
    PingServer()
    {
        m_server.Get("/ping", [](const httplib::Request&, httplib::Response& response) { response.set_content("pong", "text/plain"); });
        m_server.set_tcp_nodelay(true);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~PingServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/ping"; }

private:
    httplib::Server m_server;
    int m_port { 0 };
    std::thread m_thread;
};

PingServer& server()
{
    static PingServer server;
    return server;
}

bool clientRoundTrip(HTTPClient& client, const std::string& url)
{
    bool done = false;
    bool ok = false;
    auto request = HTTPRequest::create(url);
    request->setCompletionBlock([&](const HTTPRequest::Pointer& finished) { done = true, ok = finished->responseData() == "pong"; });
    request->setFailedBlock([&](const HTTPRequest::Pointer&) { done = true; });
    client.start(request);
    RunLoop::main().runUntil([&] { return done; }, 10);
    return ok;
}

bool curlProgramRoundTrip(const std::string& url)
{
    const char* arguments[] = { "curl", "-s", "-o", "/dev/null", url.c_str(), nullptr };
    pid_t child = 0;
    if (posix_spawnp(&child, "curl", nullptr, nullptr, const_cast<char* const*>(arguments), environ) != 0)
        return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void clientRequest(benchmark::State& state)
{
    HTTPClient client;
    std::string url = server().url();
    for (auto _ : state) {
        if (!clientRoundTrip(client, url))
            state.SkipWithError("the request failed");
    }
}

void curlProgramRequest(benchmark::State& state)
{
    std::string url = server().url();
    for (auto _ : state) {
        if (!curlProgramRoundTrip(url))
            state.SkipWithError("the curl program failed");
    }
}

// Both ways in turn, so that the ratio compares them under the same load of the machine.
void clientToCurlProgramRatio(benchmark::State& state)
{
    HTTPClient client;
    std::string url = server().url();
    std::chrono::duration<double> clientTime {};
    std::chrono::duration<double> programTime {};
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bool clientOk = clientRoundTrip(client, url);
        auto middle = std::chrono::steady_clock::now();
        bool programOk = curlProgramRoundTrip(url);
        auto end = std::chrono::steady_clock::now();
        if (!clientOk || !programOk)
            state.SkipWithError("a request failed");
        clientTime += middle - start;
        programTime += end - middle;
    }
    double iterations = static_cast<double>(state.iterations());
    state.counters["client_us"] = clientTime.count() * 1e6 / iterations;
    state.counters["curl_program_us"] = programTime.count() * 1e6 / iterations;
    state.counters["ratio"] = programTime.count() > 0 ? clientTime.count() / programTime.count() : 0;
}

// A server as small as the development server: cpp-httplib's default pool of worker threads and
// listening backlog, and an action that takes 50 ms. It counts how many requests it serves at once.
class SlowServer {
public:
    SlowServer()
    {
        m_server.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            int now = ++m_inFlight;
            int seen = m_mostInFlight.load();
            while (now > seen && !m_mostInFlight.compare_exchange_weak(seen, now)) { }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            --m_inFlight;
            response.set_content("{}", "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~SlowServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/slow"; }
    int takeMostInFlight() { return m_mostInFlight.exchange(0); }

private:
    httplib::Server m_server;
    int m_port { 0 };
    std::atomic<int> m_inFlight { 0 };
    std::atomic<int> m_mostInFlight { 0 };
    std::thread m_thread;
};

// The burst after log-on: 17 requests started at once by a fresh client, timed until the last one
// has called back.
void burstOfRequests(benchmark::State& state)
{
    static SlowServer server;
    constexpr int burst = 17;
    int mostInFlight = 0;
    for (auto _ : state) {
        HTTPClient client;
        int done = 0;
        int failed = 0;
        for (int i = 0; i < burst; ++i) {
            auto request = HTTPRequest::create(server.url());
            request->setCompletionBlock([&](const HTTPRequest::Pointer&) { ++done; });
            request->setFailedBlock([&](const HTTPRequest::Pointer&) { ++done, ++failed; });
            client.start(request);
        }
        RunLoop::main().runUntil([&] { return done == burst; }, 30);
        if (failed || done != burst)
            state.SkipWithError("a request failed");
        mostInFlight = std::max(mostInFlight, server.takeMostInFlight());
    }
    state.counters["most_at_once"] = mostInFlight;
}

} // namespace

BENCHMARK(burstOfRequests)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(clientRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(curlProgramRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(clientToCurlProgramRatio)->Unit(benchmark::kMicrosecond);
