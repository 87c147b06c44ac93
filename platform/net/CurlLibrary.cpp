/*
 * Loads the libcurl module on first demand and remembers the outcome, good or bad, in one state
 * guarded by a mutex. The lock is held through loading and set-up, so a second thread asking
 * meanwhile gets the table only once global_init has returned.
 */
#include "platform/net/CurlLibrary.h"

#include "platform/runtime/SharedModule.h"

#include <mutex>
#include <utility>

namespace qx {

namespace {

    constexpr const char* moduleName = "qx_curl";

    struct State {
        std::mutex mutex;
        std::string name { moduleName };
        const QXCurlFunctions* functions { nullptr };
        bool tried { false };
        std::string error;
    };

    State& state()
    {
        // Not deleted, so the state stays usable while other static objects are destroyed at exit.
        static auto* state = new State;
        return *state;
    }

} // namespace

const QXCurlFunctions* CurlLibrary::functions()
{
    auto& current = state();
    std::lock_guard lock(current.mutex);
    if (current.tried)
        return current.functions;
    // Set before loading, so that a failure is remembered too: later calls return null without
    // another try.
    current.tried = true;
    auto table = SharedModule::functionTable<QXCurlFunctions>(current.name, "qx_curl_functions");
    current.functions = table.functions;
    current.error = std::move(table.error);
    if (!current.functions)
        return nullptr;
    // libcurl's own set-up (its TLS library's among it) runs once, before the first handle.
    current.functions->global_init(CURL_GLOBAL_DEFAULT);
    return current.functions;
}

std::string CurlLibrary::loadError()
{
    auto& current = state();
    std::lock_guard lock(current.mutex);
    return current.error;
}

void CurlLibrary::setModuleNameForTesting(std::string name)
{
    auto& current = state();
    std::lock_guard lock(current.mutex);
    current.name = name.empty() ? std::string(moduleName) : std::move(name);
    current.functions = nullptr;
    current.tried = false;
    current.error.clear();
}

} // namespace qx
