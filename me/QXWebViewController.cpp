#include "me/QXWebViewController.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXInternetConnecter.h"
#include "platform/gfx/Color.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebView.h"

using namespace qx;

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string lowercased(std::string text)
{
    for (auto& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace

QXWebViewController::QXWebViewController() = default;
QXWebViewController::~QXWebViewController() = default;

QXWebViewController::URLObject QXWebViewController::fileURLWithPath(std::string_view path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string escaped = "file://";
    for (unsigned char c : path) {
        if (isAsciiLetter(static_cast<char>(c)) || isAsciiDigit(static_cast<char>(c)) || std::string_view("-._~/").find(static_cast<char>(c)) != std::string_view::npos) {
            escaped += static_cast<char>(c);
            continue;
        }
        escaped += '%';
        escaped += hex[c >> 4];
        escaped += hex[c & 15];
    }
    return { escaped };
}

std::optional<std::string> QXWebViewController::addressWithText(std::string_view text)
{
    std::string address = QXInternetConnecter::escapedAddress(text);
    // A scheme: a letter, then letters, digits, "+", "-" or ".", then ":" and something after it.
    size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == address.size() || !isAsciiLetter(address[0]))
        return std::nullopt;
    for (size_t i = 1; i < colon; ++i) {
        char c = address[i];
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    std::string scheme = lowercased(address.substr(0, colon));
    if (scheme == "http" || scheme == "https") {
        std::string_view rest = std::string_view(address).substr(colon + 1);
        if (rest.substr(0, 2) != "//")
            return std::nullopt;
        rest.remove_prefix(2);
        size_t hostEnd = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, hostEnd);
        size_t at = authority.rfind('@');
        std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
        if (host.empty() || host.front() == ':')
            return std::nullopt;
    }
    return address;
}

std::shared_ptr<WebView> QXWebViewController::webView()
{
    if (!m_webView) {
        Size screen = Screen::mainScreen().size();
        m_webView = std::make_shared<WebView>(Rect(0, 0, screen.width, screen.height));
        m_webView->setBackgroundColor(Color::clearColor());
        m_webView->setScalesPageToFit(true);
        m_webView->setDelegate(std::dynamic_pointer_cast<WebViewDelegate>(shared_from_this()));
        // The page starts below the own 64-point bar laid over the web view.
        if (auto scroll = m_webView->scrollView()) {
            scroll->setContentInset(EdgeInsets { 64, 0, 0, 0 });
            scroll->setScrollIndicatorInsets(EdgeInsets { 64, 0, 0, -3 });
        }
    }
    return m_webView;
}

void QXWebViewController::viewDidLoad()
{
    setIsNeedTableView(*this, false);
    ViewController::viewDidLoad();
    ownBarWithTable(*this);
    view()->setBackgroundColor(Color::whiteColor());
    view()->addSubview(webView());
    if (auto bar = customNavigationBar(*this))
        view()->bringSubviewToFront(bar.get());
    loadWebView();
}

void QXWebViewController::loadWebView()
{
    if (auto bar = customNavigationBar(*this))
        bar->showProgress();
    std::optional<std::string> address;
    if (m_urlObject)
        address = m_urlObject->absoluteString;
    else if (m_url.isString())
        address = addressWithText(m_url.stringValue());
    if (!address || address->empty()) {
        // Nothing will load, so nothing would ever end the progress bar.
        hideProgress();
        QXProgressHUD::alertWithTitle(refusedTitle, refusedMessage);
        return;
    }
    webView()->loadRequest(WebRequest(*address));
}

void QXWebViewController::hideProgress()
{
    if (auto bar = customNavigationBar(*this))
        bar->hideProgress();
}

void QXWebViewController::webViewDidFinishLoad(WebView&)
{
    hideProgress();
}

void QXWebViewController::webView(WebView&, const WebError&)
{
    // The web view shows what it shows of the failure; the bar stops saying the page is coming.
    hideProgress();
}
