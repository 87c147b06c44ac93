#pragma once

#include "platform/web/WebEngine.h"

#include <functional>
#include <memory>

namespace qx {

// The engine that shows real pages, over WebKitGTK. It needs GTK started on the main thread
// (initializeToolkit) and GLib's default main context turning, which the GTK host does; a
// synchronous script evaluation turns that context itself until the answer arrives or the script
// time-out passes.
//
// Reports to the client never arrive from inside a script evaluation: what the page does meanwhile
// (a navigation it starts, the end of a load) is held back and reported once the evaluation has
// returned, on the next turn of the main context.
class WebKitWebEngine final : public WebEngine {
public:
    // Starts GTK once; false when there is no display to start it on. Main thread only.
    static bool initializeToolkit();
    // Makes WebKitGTK the engine of every new web view when GTK can be started; answers whether it
    // could. Without a display web views keep the recording engine. Main thread only.
    static bool installAsDefaultEngine();
    // Turns GLib's default main context until the predicate holds or the real time-out passes;
    // answers whether the predicate held. For tests and scripted runs that wait for a page.
    static bool runMainContextUntil(const std::function<bool()>& predicate, double timeoutSeconds);

    // An engine, or none when GTK cannot be started.
    static std::unique_ptr<WebKitWebEngine> create();

    // The toolkit must have been started.
    WebKitWebEngine();
    ~WebKitWebEngine() override;

    void loadData(const std::vector<uint8_t>&, const std::string& mimeType, const std::string& textEncodingName,
        const std::string& baseURL) override;
    void loadURL(const std::string& url) override;
    void stopLoading() override;
    void reload() override;
    bool isLoading() const override;
    std::string currentURL() const override;
    std::string evaluateScript(std::string_view script) override;
    void* nativeWidget() const override;

    // How long a script may run before the evaluation gives up and answers the empty text.
    double scriptTimeout() const;
    void setScriptTimeout(double seconds);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace qx
