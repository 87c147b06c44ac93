#pragma once

#include "platform/gfx/Image.h"
#include "platform/ui/View.h"
#include "platform/web/WebEngineClient.h"
#include "platform/web/WebRequest.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class ScrollView;
class WebEngine;
class WebViewDelegate;

// A web page embedded in a screen: a view of the tree whose content is shown by an engine that the
// engine factory makes (WebKitGTK in the app, a recording engine in unit tests). The web view passes
// loads and scripts to the engine and its reports on to the delegate; the GTK host places the
// engine's widget over the view's frame.
//
// A page talks to the app by starting navigations to "command://" addresses: the delegate is asked
// about them like about any other navigation, and they are then cancelled, so a command never
// replaces the page.
class WebView : public View, private WebEngineClient {
public:
    // Without an engine the factory makes one.
    explicit WebView(std::unique_ptr<WebEngine> = nullptr);
    explicit WebView(const Rect& frame, std::unique_ptr<WebEngine> = nullptr);
    ~WebView() override;

    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    std::string className() const override { return "WebView"; }

    std::shared_ptr<WebViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { m_delegate = std::move(delegate); }

    void loadData(const std::vector<uint8_t>& data, const std::string& MIMEType, const std::string& textEncodingName,
        const std::string& baseURL);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    // A request without an address loads nothing.
    void loadRequest(const WebRequest&);
    void stopLoading();
    void reload();
    bool isLoading() const;
    // The address of the page on show.
    WebRequest request() const;

    // Runs the script in the page and waits for its result as text (the empty text when it has none).
    std::string stringByEvaluatingJavaScriptFromString(std::string_view script);

    // The scroll view of the page, as large as the web view and behind everything added to it;
    // screens set its content inset. Made on first use.
    std::shared_ptr<ScrollView> scrollView();

    // Kept for the host, which scales the page to the view's width when set.
    bool scalesPageToFit() const { return m_scalesPageToFit; }
    void setScalesPageToFit(bool scales) { m_scalesPageToFit = scales; }

    WebEngine& engine() const { return *m_engine; }

    // The part of the view that shows the page: the bounds less the scroll view's top and bottom
    // content insets, so the page starts below a bar laid over the web view and ends above one.
    Rect pageRect() const;
    // Asks the engine for the page as drawn now, which draw() shows until the next capture.
    // Hosts capture the web views on screen before they render a picture of it, since the engine
    // may turn its event loop meanwhile, which must not happen inside the drawing.
    void capturePicture();
    // The page picture of the last capture (the null image before any, or when the engine draws
    // nothing itself).
    const Image& picture() const { return m_picture; }

    void setFrame(const Rect&) override;
    void setBounds(const Rect&) override;
    void draw(GraphicsContext&, const Rect& bounds) override;
    // Where the engine takes touches itself, the page's part of the view takes them, in front of
    // the scroll view; views laid over the page keep theirs.
    std::shared_ptr<View> hitTest(const Point&) override;
    void touchesBegan(const TouchList&) override;
    void touchesEnded(const TouchList&) override;

    // Whether a navigation is a message from the page to the app rather than a page to load.
    static bool isCommandRequest(const WebRequest&);

private:
    // Tells the engine the size of the page's part of the view.
    void updateEngineSize();

    bool engineShouldStartLoad(const WebRequest&, WebNavigationType) override;
    void engineDidStartLoad() override;
    void engineDidFinishLoad() override;
    void engineDidFailLoad(const WebError&) override;

    std::unique_ptr<WebEngine> m_engine;
    std::shared_ptr<ScrollView> m_scrollView;
    std::weak_ptr<WebViewDelegate> m_delegate;
    bool m_scalesPageToFit { false };
    Image m_picture;
    Point m_touchStart;
};

} // namespace qx
