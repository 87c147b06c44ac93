#pragma once

#include "platform/gfx/Image.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class WebEngineClient;

// One way of showing web pages behind the web view: WebKitGTK in the app and in page tests, a
// recording engine in unit tests of screens. The engine knows nothing of screens; it loads, runs
// scripts and reports to its client.
class WebEngine {
public:
    virtual ~WebEngine() = default;

    // The client is the web view that owns the engine; it outlives every call the engine makes.
    void setClient(WebEngineClient* client) { m_client = client; }
    WebEngineClient* client() const { return m_client; }

    // Loads bytes as a document of the given MIME type and text encoding; relative references in
    // it resolve against the base address (a file address of a bundle page, or empty).
    virtual void loadData(const std::vector<uint8_t>& data, const std::string& mimeType,
        const std::string& textEncodingName, const std::string& baseURL)
        = 0;
    // Loads the page at an address.
    virtual void loadURL(const std::string& url) = 0;
    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    virtual bool isLoading() const = 0;
    // The address of the page on show (empty before the first load).
    virtual std::string currentURL() const = 0;

    // Runs a script in the page and waits for it; the answer is the result as text: a string as it
    // is, a number or boolean in its script text form, nothing (undefined, null, an exception, a
    // time-out, no page) as the empty text.
    virtual std::string evaluateScript(std::string_view script) = 0;

    // How long a script may run before the evaluation gives up and answers the empty text, for
    // engines that run scripts in a real page.
    virtual void setScriptTimeout(double seconds) { }

    // The toolkit widget that shows the page (a GtkWidget for the WebKitGTK engine) for a host
    // that places it in a window; null for engines that show nothing.
    virtual void* nativeWidget() const { return nullptr; }

    // The size in points of the part of the web view that shows the page, and the screen's scale.
    // An engine that lays its page out off screen (in a scripted run, where no host places its
    // widget) takes it as the page's size; others ignore it.
    virtual void setViewSize(double width, double height, double scale) { }
    // The page as it is drawn now, at the screen's scale, for pictures of the screen; the null
    // image for engines that draw nothing themselves. Like a script evaluation it may turn the
    // engine's event loop until the picture is there.
    virtual Image takePicture() { return {}; }
    // Takes the page into the engine's own off-screen window, out of any window a host placed its
    // widget in: for a host that shows the page turned, as pictures, since a toolkit widget cannot
    // be turned. From then on the engine lays the page out by setViewSize and gives pictures and
    // takes touches as an off-screen engine does, until a host places the widget again.
    virtual void holdOffscreen() { }
    // For a host that placed the widget in its window and draws views in front of the page: while
    // set, the widget stays where it stands but behind the host's drawing, which shows the page
    // from pictures (taken at the window's own pixels) and hands it the touches that reach it, as
    // for a page held off screen. Cleared when the host shows the widget itself again.
    virtual void setBehindHostDrawing(bool) { }
    // Whether touches on the web view are the page's to take (an engine whose page is off screen or
    // behind the host's drawing, where no window gives it the pointer); such an engine takes a tap
    // and a drag in page points.
    virtual bool takesTouches() const { return false; }
    // A tap at a point of the page: the element there is pressed and clicked, as a finger would.
    virtual void tapAt(double x, double y) { }
    // A drag over the page from a point by a distance: what scrolls there moves the other way.
    virtual void dragAt(double x, double y, double dx, double dy) { }

protected:
    WebEngine() = default;

private:
    WebEngineClient* m_client { nullptr };
};

} // namespace qx
