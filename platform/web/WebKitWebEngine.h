#pragma once

#include "platform/web/WebEngine.h"

#include <functional>
#include <memory>

namespace qx {

// The engine that shows real pages, over WebKitGTK. WebKit and GTK live in a module of their own
// (libqx_webkit.so, built from WebKitEngineModule.cpp) that is loaded when the first engine is made,
// so a program that shows no page never loads them. The engine needs GTK started on the main thread
// and GLib's default main context turning, which the GTK host does; a synchronous script evaluation
// turns that context itself until the answer arrives or the script time-out passes, holding the
// main run loop's own tasks back meanwhile (RunLoop::hold), so the app's queued work never runs
// inside the call.
//
// Reports to the client never arrive from inside a script evaluation: what the page does meanwhile
// (a navigation it starts, the end of a load) is held back and reported once the evaluation has
// returned, on the next turn of the main context.
class WebKitWebEngine {
public:
    // The module's name, for SharedModule.
    static constexpr const char* moduleName = "qx_webkit";

    // Loads the module and starts GTK once; false when the module is missing or there is no
    // display to start GTK on. Main thread only.
    static bool initializeToolkit();
    // Makes WebKitGTK the engine of every new web view, the module loaded when the first one is
    // made; false when the module is not there. Where GTK cannot be started, web views keep the
    // recording engine. Main thread only.
    static bool installAsDefaultEngine();
    // Whether the module has been loaded in this process.
    static bool isLoaded();
    // Turns GLib's default main context until the predicate holds or the real time-out passes;
    // answers whether the predicate held. For tests and scripted runs that wait for a page.
    static bool runMainContextUntil(const std::function<bool()>& predicate, double timeoutSeconds);

    // An engine, or none when the module is missing or GTK cannot be started.
    static std::unique_ptr<WebEngine> create();

    // Engines made from now on hold their pages in off-screen windows sized by their web views,
    // and give pictures of them for snapshots: for scripted runs, where no host places the pages
    // in a window. Main thread only.
    static void setDrawsOffscreen(bool);
    static bool drawsOffscreen();
    // Runs what is pending in GLib's default main context now (page loads, answers of the web
    // process), without waiting.
    static void dispatchPendingEvents();
    // For a host that drives the main run loop itself (a scripted run): a repeating timer of the
    // run loop dispatches GLib's pending events every interval of the clock, so pages load and send
    // their commands while the run loop waits. The clock should be the system clock, on which the
    // web process's work takes place.
    static void dispatchEventsFromRunLoop(double intervalSeconds = 0.01);
};

// The types of the functions that the module exports as qx_webkit_initialize_toolkit,
// qx_webkit_create_engine, qx_webkit_run_main_context_until and qx_webkit_dispatch_pending.
using QXWebKitInitializeToolkit = bool (*)();
using QXWebKitCreateEngine = WebEngine* (*)(bool offscreen);
using QXWebKitDispatchPending = void (*)();
using QXWebKitRunMainContextUntil = bool (*)(const std::function<bool()>*, double);

} // namespace qx
