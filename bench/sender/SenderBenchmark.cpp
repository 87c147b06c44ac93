// One envelope-road round trip through the request sender on loopback against the development
// server: building the form POST, the mobile-data gate, the HTTP client's network thread, the
// server's action, and judging the JSON answer into an envelope. The HTTP client's own benchmark
// gives the transport alone, so the difference is what the sender and the server add.

#include "devserver/DevServer.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXServerNotices.h"
#include "net/QXSessionState.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Value.h"
#include "platform/net/HTTPClient.h"
#include "platform/net/HTTPFormRequest.h"
#include "platform/runtime/RunLoop.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <unistd.h>

using qx::Value;

namespace {

// Sends one request and runs the main loop until the sender has called back; true on success.
bool roundTrip(const std::string& endpoint, const Value& params)
{
    bool done = false;
    bool ok = false;
    QXInternetConnecter::requestWithBaseUrl(
        endpoint, params,
        [&](const QXEnvelopeAnswer&, const QXOutcome& outcome) {
            done = true;
            ok = outcome.success();
        });
    qx::RunLoop::main().runUntil([&] { return done; }, 10);
    return ok;
}

// The same POST made with the HTTP client alone, to tell the sender's share from the transport's.
bool clientRoundTrip(const std::string& endpoint, const char* action)
{
    bool done = false;
    bool ok = false;
    auto request = qx::HTTPFormRequest::create(endpoint + "?action=" + action);
    request->setCompletionBlock([&](const qx::HTTPRequest::Pointer& finished) {
        done = true;
        ok = finished->responseStatusCode() == 200;
    });
    request->setFailedBlock([&](const qx::HTTPRequest::Pointer&) { done = true; });
    qx::HTTPClient::shared().start(request);
    qx::RunLoop::main().runUntil([&] { return done; }, 10);
    return ok;
}

void senderRoundTrip(benchmark::State& state, const char* action, bool throughSender)
{
    qx::RunLoop::main().adoptCurrentThread();
    auto root = std::filesystem::temp_directory_path() / ("qx-sender-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    qx::FileSystem::setDocumentsDirectory(root.string());
    qx::HTTPClient::shared().setCookieJarPath((root / "Cookies").string());
    QXServerNotices::setPresenter({ .alert = [](const std::string&, const std::string&) { },
        .hudComplete = [](const std::string&) { },
        .hudExecuting = [](const std::optional<std::string>&, bool) { },
        .hudDismiss = [] { },
        .ask = {} });

    devserver::DevServer server;
    if (!server.start()) {
        state.SkipWithError("the development server did not start");
        return;
    }
    auto session = std::make_shared<QXSessionState>();
    session->setBaseUrl(server.baseUrl());
    QXSessionState::install(session);

    Value logon = Value::dictionary({ { "action", "logOn" }, { "tenantName", devserver::DevServer::demoTenant },
        { "userName", devserver::DevServer::demoUser }, { "password", devserver::DevServer::demoPassword } });
    if (!roundTrip(QXInternetConnecter::logonEndpoint(server.baseUrl()), logon)) {
        state.SkipWithError("log-on failed");
        return;
    }

    std::string endpoint = QXInternetConnecter::dataEndpoint(server.baseUrl());
    Value params = Value::dictionary({ { "action", action } });
    for (auto _ : state) {
        if (!(throughSender ? roundTrip(endpoint, params) : clientRoundTrip(endpoint, action))) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());

    QXSessionState::install(nullptr);
    QXServerNotices::setPresenter({});
    server.stop();
    std::filesystem::remove_all(root);
}

// CPU time of the calling thread, the main run loop's.
double threadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// An envelope of about the given number of megabytes: a list of rows of Chinese text and numbers.
std::string envelopeOfMegabytes(int64_t megabytes)
{
    Value rows = Value::array();
    std::string row;
    size_t size = 0;
    for (size_t index = 0; size < static_cast<size_t>(megabytes) * 1024 * 1024; ++index) {
        Value item = Value::dictionary({ { "InstanceId", "5F1C2A7E-" + std::to_string(100000 + index) },
            { "Title", "差旅费报销单审批流程第" + std::to_string(index) + "号（华东区销售部）" }, { "Amount", 1234.56 + static_cast<double>(index) },
            { "Quantity", static_cast<long long>(index * 7) }, { "IsNew", index % 2 == 0 }, { "Remark", Value::null() } });
        size += item.toJSON().size() + 1;
        rows.append(item);
    }
    return Value::dictionary({ { "dto", Value::dictionary({ { "success", true }, { "data", rows }, { "total", static_cast<long long>(rows.count()) } }) } }).toJSON();
}

// A large list answer through the sender. "main_ms" is what the main run loop spends on one
// request, from building it to the caller's success block: the time the screen cannot draw or
// take touches.
void largeEnvelope(benchmark::State& state)
{
    qx::RunLoop::main().adoptCurrentThread();
    auto root = std::filesystem::temp_directory_path() / ("qx-sender-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    qx::FileSystem::setDocumentsDirectory(root.string());
    qx::HTTPClient::shared().setCookieJarPath((root / "Cookies").string());
    QXServerNotices::setPresenter({ .alert = [](const std::string&, const std::string&) { },
        .hudComplete = [](const std::string&) { },
        .hudExecuting = [](const std::optional<std::string>&, bool) { },
        .hudDismiss = [] { },
        .ask = {} });

    devserver::DevServer server;
    if (!server.start()) {
        state.SkipWithError("the development server did not start");
        return;
    }
    auto session = std::make_shared<QXSessionState>();
    session->setBaseUrl(server.baseUrl());
    QXSessionState::install(session);
    devserver::CannedAnswer answer;
    answer.target = "largeList";
    answer.body = envelopeOfMegabytes(state.range(0));
    server.setCannedAnswer(answer);

    std::string endpoint = QXInternetConnecter::dataEndpoint(server.baseUrl());
    Value params = Value::dictionary({ { "action", "largeList" } });
    double mainSeconds = 0;
    for (auto _ : state) {
        double start = threadSeconds();
        if (!roundTrip(endpoint, params)) {
            state.SkipWithError("a request failed");
            break;
        }
        mainSeconds += threadSeconds() - start;
    }
    state.counters["bytes"] = static_cast<double>(answer.body.size());
    state.counters["main_ms"] = state.iterations() ? mainSeconds * 1e3 / static_cast<double>(state.iterations()) : 0;

    QXSessionState::install(nullptr);
    QXServerNotices::setPresenter({});
    server.stop();
    std::filesystem::remove_all(root);
}

} // namespace

// Answers of 1 MB and 20 MB through the sender.
BENCHMARK(largeEnvelope)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The smallest answer: the server's time at the top level.
BENCHMARK_CAPTURE(senderRoundTrip, getServerTime, "getServerTime", true)->Unit(benchmark::kMicrosecond)->UseRealTime();
// A typical list answer: the menu tree, parsed into an envelope.
BENCHMARK_CAPTURE(senderRoundTrip, getSystemMenus, "getSystemMenus", true)->Unit(benchmark::kMicrosecond)->UseRealTime();
// The HTTP client alone against the same server.
BENCHMARK_CAPTURE(senderRoundTrip, clientOnly_getServerTime, "getServerTime", false)->Unit(benchmark::kMicrosecond)->UseRealTime();

