// The generic web page: how a text becomes the loaded address, address objects loaded as given,
// refused addresses, and the progress bar ending with every load, finished or failed.

#include "tests/me/MeScreenTestSupport.h"

#include "foundation/QXThinProgressBar.h"
#include "me/QXWebViewController.h"
#include "platform/base/Bundle.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/RecordingWebEngine.h"
#include "platform/web/WebPageBundle.h"
#include "platform/web/WebView.h"

#include <filesystem>
#include <fstream>

using namespace qx;

// An escape that is already complete stays, and the rest is escaped around it: "a%20b c" becomes
// "a%20b%20c", not "a%2520b%20c". A percent sign without two hex digits after it counts as plain
// text, so "a%zz%4" becomes "a%25zz%254". A text gives no address when it has no valid scheme,
// nothing after the scheme or, for a web address, no host.
TEST(QXWebViewAddressTest, TextsAreEscapedOnceAndMustMakeAnAddress)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::string> address;
    } cases[] = {
        { "plain", "https://example.test/a/b.html?x=1&y=2#top", "https://example.test/a/b.html?x=1&y=2#top" },
        { "blank", "http://127.0.0.1:9/pages/a b.html", "http://127.0.0.1:9/pages/a%20b.html" },
        { "Chinese", "http://example.test/文件.html?名=值", "http://example.test/%E6%96%87%E4%BB%B6.html?%E5%90%8D=%E5%80%BC" },
        { "already escaped", "http://example.test/a%20b/%E6%96%87?q=%2F", "http://example.test/a%20b/%E6%96%87?q=%2F" },
        { "half escaped", "http://example.test/a%20b c", "http://example.test/a%20b%20c" },
        { "lone percent", "http://example.test/100%", "http://example.test/100%25" },
        { "percent without hex", "http://example.test/a%zz%4", "http://example.test/a%25zz%254" },
        { "quotes and angles", "http://example.test/\"<x>\"", "http://example.test/%22%3Cx%3E%22" },
        { "user and port", "http://u@example.test:8080/p", "http://u@example.test:8080/p" },
        { "file", "file:///tmp/版本 说明.docx", "file:///tmp/%E7%89%88%E6%9C%AC%20%E8%AF%B4%E6%98%8E.docx" },
        { "other scheme", "mailto:a@b.cn", "mailto:a@b.cn" },
        { "empty", "", std::nullopt },
        { "blanks", "   ", std::nullopt },
        { "no scheme", "www.example.test/a", std::nullopt },
        { "scheme only", "http:", std::nullopt },
        { "web address without host", "http:///path", std::nullopt },
        { "web address without slashes", "http:example.test", std::nullopt },
        { "port without host", "https://:80/", std::nullopt },
        { "scheme starting with a digit", "1http://example.test", std::nullopt },
        { "Chinese scheme", "网页://example.test", std::nullopt },
    };
    for (auto& c : cases)
        EXPECT_EQ(QXWebViewController::addressWithText(c.text), c.address) << c.name;
    // Here the input is a path and not an address, so its percent sign is an ordinary character
    // and becomes %25, while the slashes between the folders stay.
    EXPECT_EQ(QXWebViewController::fileURLWithPath("/opt/app/版本 100%.docx").absoluteString, "file:///opt/app/%E7%89%88%E6%9C%AC%20100%25.docx");
}

namespace {

// Opens web pages whose engine only records what it is asked to load. Nothing is fetched, and a
// test plays the start, the end or the failure of a load itself.
class WebPageScreenTest : public MeScreenTest {
protected:
    // The caller's settings are applied before the page is pushed, because the page loads its
    // address while it is being shown: the tests find the load recorded as soon as this returns.
    std::shared_ptr<QXWebViewController> open(const std::function<void(QXWebViewController&)>& configure)
    {
        auto page = std::make_shared<QXWebViewController>();
        page->setTitle("网页");
        configure(*page);
        return push(page);
    }
    // The bar is one shared object for all pages, so it counts as shown while it has a superview.
    static bool progressShown() { return QXThinProgressBar::shared()->superview() != nullptr; }
    // The cast is unchecked and holds only as long as the web views of these tests are made with a
    // recording engine; another engine here would be undefined behaviour.
    static RecordingWebEngine& engine(QXWebViewController& page) { return static_cast<RecordingWebEngine&>(page.webView()->engine()); }
};

} // namespace

TEST_F(WebPageScreenTest, ATextLoadsEscapedAndTheProgressEndsWithTheLoad)
{
    auto page = open([](QXWebViewController& page) { page.setUrl(Value("http://127.0.0.1:9/pages/a b.html?已=%41")); });
    auto& web = engine(*page);
    // Stops the test if nothing was loaded, since the next lines read the first record. The count
    // also rules out a second load of the same address.
    ASSERT_EQ(web.loads().size(), 1u);
    EXPECT_EQ(web.loads()[0].kind, RecordingWebEngine::LoadKind::URL);
    // The blank and 已 are escaped, while %41 stays as written and is not decoded to "A".
    EXPECT_EQ(web.loads()[0].url, "http://127.0.0.1:9/pages/a%20b.html?%E5%B7%B2=%41");
    EXPECT_EQ(page->webView()->frame(), page->view()->bounds());
    // The web view fills the whole page, and the inset alone moves the start of its content down
    // by 64 points.
    EXPECT_EQ(page->webView()->scrollView()->contentInset().top, 64);
    // The bar is there before the engine has reported the start of the load, so it comes from the
    // page's own request.
    EXPECT_TRUE(progressShown());
    web.startLoad();
    web.finishLoad();
    settleScreens();
    EXPECT_FALSE(progressShown());
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

TEST_F(WebPageScreenTest, AFailedLoadEndsTheProgressToo)
{
    auto page = open([](QXWebViewController& page) { page.setUrl(Value("http://127.0.0.1:9/missing")); });
    EXPECT_TRUE(progressShown());
    // The failure comes after a reported start, the order in which an engine meets a page it
    // cannot fetch.
    engine(*page).startLoad();
    engine(*page).failLoad();
    settleScreens();
    EXPECT_FALSE(progressShown());
}

TEST_F(WebPageScreenTest, AnAddressObjectLoadsAsGiven)
{
    // The app's own page, with a query that escaping would have changed.
    std::string address = WebPageBundle::pageURL("loadArticle") + "?a=%2Fb%20c";
    auto page = open([&](QXWebViewController& page) { page.setUrl(QXWebViewController::URLObject { address }); });
    ASSERT_EQ(engine(*page).loads().size(), 1u);
    EXPECT_EQ(engine(*page).loads()[0].url, address);
    // url() holds what was given as a value, so it stays none when an address object was set
    // instead.
    EXPECT_TRUE(page->url().isNone());
}

// Only web addresses and the app's own pages load, whether given as text or as an address object,
// and the page never navigates anywhere else: a script address, a page made of its address, a
// local file outside the app (however its path is spelt) and any other scheme is refused with the
// alert, or not followed.
TEST_F(WebPageScreenTest, OnlyWebAddressesAndTheAppsOwnPagesLoad)
{
    std::string resources = Bundle::mainBundle().resourcePath();
    std::string ownPage = WebPageBundle::pageURL("loadArticle");
    // An empty address would turn the bundle page case into a test of the empty text.
    ASSERT_FALSE(ownPage.empty());
    // The file really exists, so its refusal is due to where it lies and not to a failed read.
    auto localPage = std::filesystem::temp_directory_path() / "qx-web-page-local.html";
    std::ofstream(localPage) << "<script>fetch('http://127.0.0.1:9/beacon')</script>";
    // The two climbing cases begin with the resource folder's own path, so comparing the start of
    // the text would let them through; the path has to be resolved first, with %2e read as a dot.
    // The case with a host carries the right path, but on another machine.
    struct Case {
        const char* name;
        std::string address;
        bool loads;
    } cases[] = {
        { "https", "https://example.test/a?b=1", true },
        { "http", "http://127.0.0.1:9/pages/a.html", true },
        { "bundle page", ownPage, true },
        { "resource of the app", WebPageBundle::fileURL(resources + "/VersionMessage.html"), true },
        { "script address", "javascript:fetch('http://127.0.0.1:9/beacon')", false },
        { "script address in capitals", "JavaScript:alert(1)", false },
        { "page made of its address", "data:text/html,<script>fetch('http://127.0.0.1:9/beacon')</script>", false },
        { "page made of base64", "data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==", false },
        { "system file", "file:///etc/passwd", false },
        { "process environment", "file:///proc/self/environ", false },
        { "local page", WebPageBundle::fileURL(localPage.string()), false },
        { "climbing out of the resources", "file://" + resources + "/../../../../etc/passwd", false },
        { "climbing out escaped", "file://" + resources + "/%2e%2e/%2e%2e/%2e%2e/%2e%2e/etc/passwd", false },
        { "file of another host", "file://example.test" + resources + "/VersionMessage.html", false },
        { "mail", "mailto:a@b.cn", false },
        { "other scheme", "ftp://example.test/a", false },
    };
    for (auto& c : cases) {
        // Both ways of setting the address must give the same verdict, so the 16 cases open 32
        // pages.
        for (bool asObject : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (asObject ? " as an address object" : " as text"));
            auto page = open([&](QXWebViewController& page) {
                if (asObject)
                    page.setUrl(QXWebViewController::URLObject { c.address });
                else
                    page.setUrl(Value(c.address));
            });
            auto alert = alertTitled(QXWebViewController::refusedTitle);
            EXPECT_EQ(engine(*page).loads().size(), c.loads ? 1u : 0u);
            // The alert and the load exclude each other: a refused address records no load, and an
            // accepted one shows no alert.
            EXPECT_EQ(static_cast<bool>(alert), !c.loads);
            if (alert) {
                EXPECT_EQ(alert->message(), QXWebViewController::refusedMessage);
                // The alert is closed in each round, or the next accepted address would seem to
                // have been refused.
                alert->dismissWithClickedButtonIndex(0, false);
            }
            settleScreens();
            // A page that loaded follows only the same addresses.
            if (c.loads && !asObject) {
                // The four pages that loaded from a text each try all 16 addresses, their own
                // included, and the answer must match the loads column every time.
                for (auto& other : cases)
                    EXPECT_EQ(engine(*page).navigate(other.address), other.loads) << other.name;
            }
        }
    }
    std::filesystem::remove(localPage);
}

TEST_F(WebPageScreenTest, AnythingElseIsRefusedAndLoadsNothing)
{
    // Values that are no text are refused like unusable texts. The dictionary does hold a good
    // address, but the page does not look inside it.
    struct Case {
        const char* name;
        Value url;
    } cases[] = {
        { "none", Value() },
        { "null", Value::null() },
        { "number", Value(42) },
        { "dictionary", Value::dictionary({ { "url", "http://example.test" } }) },
        { "text without a scheme", Value("example.test/a b") },
        { "empty text", Value("") },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = open([&](QXWebViewController& page) { page.setUrl(c.url); });
        EXPECT_TRUE(engine(*page).loads().empty());
        auto alert = alertTitled(QXWebViewController::refusedTitle);
        // The alert is used below, so the test cannot go on without it.
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), QXWebViewController::refusedMessage);
        // A refused address must not leave the bar running, as no load would ever end it.
        EXPECT_FALSE(progressShown());
        alert->dismissWithClickedButtonIndex(0, false);
        settleScreens();
    }
}
