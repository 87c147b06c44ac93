#include "platform/web/WebKitWebEngine.h"

#include "platform/base/Log.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/SharedModule.h"
#include "platform/web/WebEngineFactory.h"

#include <filesystem>

namespace qx {

namespace {

    struct Functions {
        QXWebKitInitializeToolkit initializeToolkit { nullptr };
        QXWebKitCreateEngine createEngine { nullptr };
        QXWebKitRunMainContextUntil runMainContextUntil { nullptr };
        QXWebKitDispatchPending dispatchPending { nullptr };
    };

    bool s_drawsOffscreen = false;

    // The module's functions, looked up once; null members when it cannot be loaded.
    const Functions& functions()
    {
        static Functions functions = [] {
            Functions found;
            auto* module = SharedModule::load(WebKitWebEngine::moduleName);
            if (!module)
                return found;
            found.initializeToolkit = module->function<QXWebKitInitializeToolkit>("qx_webkit_initialize_toolkit");
            found.createEngine = module->function<QXWebKitCreateEngine>("qx_webkit_create_engine");
            found.runMainContextUntil = module->function<QXWebKitRunMainContextUntil>("qx_webkit_run_main_context_until");
            found.dispatchPending = module->function<QXWebKitDispatchPending>("qx_webkit_dispatch_pending");
            if (!found.initializeToolkit || !found.createEngine || !found.runMainContextUntil || !found.dispatchPending) {
                Log::error("web view: " + module->path() + " lacks the engine's functions");
                found = Functions();
            }
            return found;
        }();
        return functions;
    }

} // namespace

// The module takes these from the program; naming them here links them into every program that
// can load it, whatever else the program uses.
[[gnu::used]] static void (*const s_usedByModule[])() = {
    reinterpret_cast<void (*)()>(&Log::write),
    reinterpret_cast<void (*)()>(&WebEngineFactory::setMaker),
    reinterpret_cast<void (*)()>(&Image::fromPlatformSurface),
};

bool WebKitWebEngine::initializeToolkit()
{
    auto& found = functions();
    return found.initializeToolkit && found.initializeToolkit();
}

bool WebKitWebEngine::installAsDefaultEngine()
{
    WebEngineFactory::setMaker([]() -> std::unique_ptr<WebEngine> { return create(); });
    // Nothing is loaded here; a module that failed to load before is known not to serve.
    return SharedModule::loadError(moduleName).empty();
}

bool WebKitWebEngine::isLoaded()
{
    return SharedModule::isLoaded(moduleName);
}

bool WebKitWebEngine::runMainContextUntil(const std::function<bool()>& predicate, double timeoutSeconds)
{
    auto& found = functions();
    if (!found.runMainContextUntil)
        return predicate();
    return found.runMainContextUntil(&predicate, timeoutSeconds);
}

std::unique_ptr<WebEngine> WebKitWebEngine::create()
{
    if (!initializeToolkit())
        return nullptr;
    return std::unique_ptr<WebEngine>(functions().createEngine(s_drawsOffscreen));
}

void WebKitWebEngine::setDrawsOffscreen(bool offscreen)
{
    s_drawsOffscreen = offscreen;
}

bool WebKitWebEngine::drawsOffscreen()
{
    return s_drawsOffscreen;
}

void WebKitWebEngine::dispatchPendingEvents()
{
    if (auto& found = functions(); found.dispatchPending)
        found.dispatchPending();
}

void WebKitWebEngine::dispatchEventsFromRunLoop(double intervalSeconds)
{
    // Each turn schedules the next, for as long as the run loop lives.
    struct Turn {
        static void schedule(double interval)
        {
            RunLoop::main().postAfter(interval, [interval] {
                dispatchPendingEvents();
                schedule(interval);
            });
        }
    };
    Turn::schedule(intervalSeconds);
}

} // namespace qx
