/*
 * Shows one web page after checking its address against the places the app may load from.
 * viewDidLoad builds the bar and the web view and then calls loadWebView, which turns the text or
 * address object into an address, tests it with isAllowedAddress and starts the request. The
 * controller is also the web view's delegate, so later navigations pass the same test. The
 * progress bar starts in loadWebView and is ended by a refusal, a finished load or an error.
 */
#include "me/QXWebViewController.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXInternetConnecter.h"
#include "platform/base/Bundle.h"
#include "platform/base/Log.h"
#include "platform/gfx/Color.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebPageBundle.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebView.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

using namespace qx;

namespace {

// Compares plain ranges instead of calling std::isalpha, so the locale has no say and bytes of
// non-ASCII characters are never letters.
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
    // The byte must be unsigned, or the shift below could give a negative index into hex.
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
    // This tests the form of the scheme alone: "localhost:8080" passes with "localhost" as its
    // scheme, and it is isAllowedAddress that refuses it.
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

namespace {

// The path of a file address, its escapes decoded; none for an address that is no plain local file
// (another host, an escaped NUL or slash that would change which file is meant).
std::optional<std::string> localPathOf(std::string_view address)
{
    // Expects the caller to have matched the scheme "file" in either case; only its length is
    // skipped here.
    std::string_view rest = address.substr(std::string_view("file:").size());
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        size_t slash = rest.find('/');
        std::string_view host = rest.substr(0, slash);
        if (slash == std::string_view::npos || !(host.empty() || lowercased(std::string(host)) == "localhost"))
            return std::nullopt;
        rest.remove_prefix(slash);
    }
    // Query and fragment are cut before decoding, so an escaped "%3F" or "%23" stays part of the
    // file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must be there and be hexadecimal, which also means std::stoi cannot throw
        // below.
        if (i + 2 >= rest.size() || !std::isxdigit(static_cast<unsigned char>(rest[i + 1])) || !std::isxdigit(static_cast<unsigned char>(rest[i + 2])))
            return std::nullopt;
        char decoded = static_cast<char>(std::stoi(std::string(rest.substr(i + 1, 2)), nullptr, 16));
        if (decoded == '\0')
            return std::nullopt;
        path += decoded;
        // Skips the two digits; a decoded percent sign is not decoded again, so "%2541" gives
        // "%41".
        i += 2;
    }
    // A relative path would be resolved against the working directory, so it is refused.
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    return path;
}

// Whether the path lies inside the folder, both with their links and ".." resolved.
bool isInside(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    std::error_code error;
    // The weak form accepts a path whose last parts do not exist; the error code keeps a failure
    // from throwing, and a failure counts as outside.
    auto resolved = std::filesystem::weakly_canonical(path, error);
    if (error)
        return false;
    auto root = std::filesystem::weakly_canonical(folder, error);
    // An empty root would match every path in the comparison below.
    if (error || root.empty())
        return false;
    // Compares whole path components, so "/app/res2/x" is not inside "/app/res". A root ending in
    // a slash has an empty last component, which the second test lets pass. The folder itself
    // counts as inside.
    auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    return rootEnd == root.end() || (std::next(rootEnd) == root.end() && rootEnd->empty());
}

} // namespace

bool QXWebViewController::isAllowedAddress(std::string_view address)
{
    size_t colon = address.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string scheme = lowercased(std::string(address.substr(0, colon)));
    if (scheme == "http" || scheme == "https") {
        // A web address with a host: the same rule as a text's.
        return addressWithText(address) == std::string(address);
    }
    if (scheme != "file")
        return false;
    auto path = localPathOf(address);
    return path && (isInside(*path, Bundle::mainBundle().resourcePath()) || isInside(*path, WebPageBundle::directory()));
}

std::shared_ptr<WebView> QXWebViewController::webView()
{
    if (!m_webView) {
        Size screen = Screen::mainScreen().size();
        m_webView = std::make_shared<WebView>(Rect(0, 0, screen.width, screen.height));
        m_webView->setBackgroundColor(Color::clearColor());
        m_webView->setScalesPageToFit(true);
        m_webView->setDelegate(qx::sharedFrom(this));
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
    // The web view starts at the top of the screen and was added last, so the bar has to be moved
    // in front of it.
    if (auto bar = customNavigationBar(*this))
        view()->bringSubviewToFront(bar.get());
    loadWebView();
}

void QXWebViewController::loadWebView()
{
    if (auto bar = customNavigationBar(*this))
        bar->showProgress();
    std::optional<std::string> address;
    // An address object skips the escaping but not the check below. A value that is neither object
    // nor text leaves the address empty and ends in the refusal.
    if (m_urlObject)
        address = m_urlObject->absoluteString;
    else if (m_url.isString())
        address = addressWithText(m_url.stringValue());
    if (!address || address->empty() || !isAllowedAddress(*address)) {
        // Nothing will load, so nothing would ever end the progress bar.
        hideProgress();
        QXProgressHUD::alertWithTitle(refusedTitle, refusedMessage);
        return;
    }
    webView()->loadRequest(WebRequest(*address));
}

// Does nothing when the controller has no bar.
void QXWebViewController::hideProgress()
{
    if (auto bar = customNavigationBar(*this))
        bar->hideProgress();
}

bool QXWebViewController::webView(WebView&, const WebRequest& request, WebNavigationType)
{
    // A link, a redirect or a script of the page leads nowhere but where the page itself may go.
    if (isAllowedAddress(request.url()))
        return true;
    // Unlike a refusal in loadWebView, this shows no alert, and the log line leaves the address
    // out.
    Log::warning("QXWebViewController: a navigation to a refused address was not followed");
    return false;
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
