/*
 * Runs the desktop window through a module loaded at run time, reached by a small table of its
 * functions. The table is filled on first use; initialize starts the module, and the constructor
 * then has it create the backend. After that the methods pass their calls on to the backend, apart
 * from a few built from other methods here. Call initialize and check its result before making a
 * GtkHost, since the constructor aborts the program when the table is empty.
 */
#include "platform/host/GtkHost.h"

#include "platform/base/Log.h"
#include "platform/gfx/Image.h"
#include "platform/host/GtkHostBackend.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/WindowStack.h"
#include "platform/runtime/SharedModule.h"
#include "platform/services/ApplicationState.h"
#include "platform/services/FileOpener.h"
#include "platform/web/WebKitWebEngine.h"
#include "platform/web/WebView.h"

#include <cstdlib>
#include <typeinfo>

namespace qx {

static constexpr const char* moduleName = "qx_gtkhost";

GtkHost::Backend::~Backend() = default;

namespace {

    struct Functions {
        QXGtkHostInitialize initialize { nullptr };
        QXGtkHostCreate create { nullptr };
        QXGtkHostOpenFile openFile { nullptr };
    };

    // The static is set up once, on the first call from any thread. A failed load is remembered as
    // an empty table and not tried again.
    const Functions& functions()
    {
        static Functions functions = [] {
            Functions found;
            auto* module = SharedModule::load(moduleName);
            if (!module)
                return found;
            found.initialize = module->function<QXGtkHostInitialize>("qx_gtkhost_initialize");
            found.create = module->function<QXGtkHostCreate>("qx_gtkhost_create");
            found.openFile = module->function<QXGtkHostOpenFile>("qx_gtkhost_open_file");
            // Opening files is optional, the other two functions are not. If either is missing the
            // whole table is emptied, so callers need to test only the pointer they use.
            if (!found.initialize || !found.create) {
                Log::error("desktop window: " + module->path() + " lacks the host's functions");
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
    reinterpret_cast<void (*)()>(&Image::fromPlatformSurface),
    reinterpret_cast<void (*)()>(&WindowStack::render),
    reinterpret_cast<void (*)()>(&HeadlessHost::visibleRect),
    reinterpret_cast<void (*)()>(&ApplicationState::shared),
};
[[gnu::used]] static const std::type_info* const s_typesUsedByModule[] = { &typeid(WebView) };

// Returns false before touching the default web engine or the file opener, so after a failure both
// stay as they were.
bool GtkHost::initialize()
{
    auto& found = functions();
    if (!found.initialize || !found.initialize())
        return false;
    WebKitWebEngine::installAsDefaultEngine();
    // In the window a file opened in another application goes to the desktop's application for it.
    if (auto openFile = found.openFile)
        FileOpener::shared().setDesktopOpener([openFile](const std::string& path) { return openFile(path.c_str()); });
    return true;
}

// The options are a parameter of this constructor, so the pointer handed to the module is good
// only until the constructor returns.
GtkHost::GtkHost(Options options)
{
    auto& found = functions();
    if (!found.create) {
        Log::error("desktop window: GtkHost made without its module; call GtkHost::initialize first");
        std::abort();
    }
    // The host takes over the backend the module made and deletes it through the virtual
    // destructor.
    m_backend.reset(found.create(&options));
}

GtkHost::~GtkHost() = default;

Window& GtkHost::window() const
{
    return m_backend->window();
}

std::shared_ptr<Window> GtkHost::windowShared() const
{
    return m_backend->windowShared();
}

double GtkHost::zoom() const
{
    return m_backend->zoom();
}

double GtkHost::pixelsPerPoint() const
{
    return m_backend->pixelsPerPoint();
}

void GtkHost::show()
{
    m_backend->show();
}

void GtkHost::setTitle(const std::string& title)
{
    m_backend->setTitle(title);
}

void GtkHost::run()
{
    m_backend->run();
}

void GtkHost::quit()
{
    m_backend->quit();
}

void GtkHost::quitOnTerminationSignals()
{
    m_backend->quitOnTerminationSignals();
}

bool GtkHost::isOpen() const
{
    return m_backend->isOpen();
}

bool GtkHost::runUntil(const std::function<bool()>& predicate, double timeoutSeconds)
{
    return m_backend->runUntil(predicate, timeoutSeconds);
}

bool GtkHost::simulatePointer(const Point& point, PointerEvent event)
{
    return m_backend->simulatePointer(point, event);
}

// The release is sent only if the press returned true; both go to the same point.
bool GtkHost::simulateClick(const Point& point)
{
    return simulatePointer(point, PointerEvent::Press) && simulatePointer(point, PointerEvent::Release);
}

Image GtkHost::screenshot() const
{
    return m_backend->screenshot();
}

// False when the screenshot is empty, in which case nothing is written, or when writing the PNG
// fails.
bool GtkHost::writeScreenshot(const std::filesystem::path& path) const
{
    Image image = screenshot();
    return image && image.writePNG(path);
}

int GtkHost::framesDrawn() const
{
    return m_backend->framesDrawn();
}

} // namespace qx
