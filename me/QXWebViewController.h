#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebViewDelegate.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qx {
class WebView;
}

// The application's one generic web page: the opener sets the title and the address, then pushes or
// presents it, and the page loads once when its view loads, with the bar's thin progress bar running
// until the load ends either way.
//
// The address is a text or an address object. A text is percent-escaped first (blanks, non-ASCII
// characters and lone percent signs; an escape already in it stays as it is, so an escaped address
// is not escaped twice); an address object (such as the file address of a resource) is loaded as
// given. Anything else, and a text that does not make an address with a scheme, is refused with the
// alert "错误" / "url 不合法" and nothing is loaded.
//
// Only web addresses (http and https) and the app's own pages (files of its resources and of its
// web page bundle) are ever loaded, given or navigated to: a script address ("javascript:"), a
// page made of its address ("data:"), any other file and any other scheme is refused with the same
// alert, or, for a navigation of the page, not followed.
class QXWebViewController : public qx::ViewController, public qx::WebViewDelegate {
public:
    // An address loaded exactly as given, without escaping.
    struct URLObject {
        std::string absoluteString;
    };

    static constexpr const char* refusedTitle = "错误";
    static constexpr const char* refusedMessage = "url 不合法";

    QXWebViewController();
    ~QXWebViewController() override;

    std::string className() const override { return "QXWebViewController"; }

    // The address object of a file ("file://" and the path, escaped).
    static URLObject fileURLWithPath(std::string_view path);
    // The address a text makes: escaped, escapes already in it kept; none when it has no scheme,
    // or a web address has no host.
    static std::optional<std::string> addressWithText(std::string_view text);
    // Whether an address may be loaded: http or https with a host, or the file address of a file
    // inside the app's resources or its web page bundle (escapes decoded, links and ".." resolved).
    static bool isAllowedAddress(std::string_view address);

    void viewDidLoad() override;
    void loadWebView();

    // The address as a text (or any other value an opener handed over); none for an address object.
    const qx::Value& url() const { return m_url; }
    const std::optional<URLObject>& urlObject() const { return m_urlObject; }
    // Set before the view loads; later settings do not touch a page already loading.
    void setUrl(qx::Value text)
    {
        m_url = std::move(text);
        m_urlObject.reset();
    }
    void setUrl(URLObject address)
    {
        m_url = qx::Value();
        m_urlObject = std::move(address);
    }
    std::shared_ptr<qx::WebView> webView();

    bool webView(qx::WebView&, const qx::WebRequest& shouldStartLoadWithRequest, qx::WebNavigationType) override;
    void webViewDidFinishLoad(qx::WebView&) override;
    void webView(qx::WebView&, const qx::WebError&) override;

private:
    void hideProgress();

    qx::Value m_url;
    std::optional<URLObject> m_urlObject;
    std::shared_ptr<qx::WebView> m_webView;
};
