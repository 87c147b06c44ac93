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
        [&](const std::shared_ptr<QXNetDataModel>&, const std::string&) {
            done = true;
            ok = true;
        },
        [&](const Value&, const Value&) { done = true; }, [&] { done = true; });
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
    QXServerNotices::setPresenter({ [](const std::string&, const std::string&) { }, [](const std::string&) { }, [] { }, {} });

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

} // namespace

// The smallest answer: the server's time at the top level.
BENCHMARK_CAPTURE(senderRoundTrip, getServerTime, "getServerTime", true)->Unit(benchmark::kMicrosecond)->UseRealTime();
// A typical list answer: the menu tree, parsed into an envelope.
BENCHMARK_CAPTURE(senderRoundTrip, getSystemMenus, "getSystemMenus", true)->Unit(benchmark::kMicrosecond)->UseRealTime();
// The HTTP client alone against the same server.
BENCHMARK_CAPTURE(senderRoundTrip, clientOnly_getServerTime, "getServerTime", false)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
