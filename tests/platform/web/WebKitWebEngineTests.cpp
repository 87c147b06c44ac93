#include "platform/gfx/Color.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/web/RecordingWebEngine.h"
#include "platform/web/WebEngineFactory.h"
#include "platform/web/WebError.h"
#include "platform/web/WebKitWebEngine.h"
#include "platform/web/WebPageBundle.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"
#include "tests/platform/net/LoopbackServer.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <map>
#include <sstream>
#include <sys/types.h>
#include <unistd.h>

using namespace qx;

namespace {

class PageDelegate : public WebViewDelegate {
public:
    bool webView(WebView&, const WebRequest& request, WebNavigationType) override
    {
        navigations.push_back(request.url());
        if (WebView::isCommandRequest(request))
            commandsSeenDuringEvaluation += evaluating;
        return true;
    }
    void webViewDidFinishLoad(WebView& view) override
    {
        ++finished;
        if (onFinish)
            onFinish(view);
    }
    void webView(WebView&, const WebError& error) override { failures.push_back(error); }

    std::vector<std::string> navigations;
    std::vector<WebError> failures;
    int finished { 0 };
    bool evaluating { false };
    int commandsSeenDuringEvaluation { 0 };
    std::function<void(WebView&)> onFinish;
};

std::string dataFolder()
{
    const char* source = std::getenv("QX_SOURCE_DIR");
    return std::string(source ? source : QX_TEST_SOURCE_DIR) + "/tests/platform/web/data";
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + count);
        std::fclose(file);
    }
    return bytes;
}

// Ends, as a crash would, every process that runs pages for this test program (a descendant of it
// named by WebKit's web process), and answers how many it ended.
int endPageProcesses()
{
    std::map<pid_t, pid_t> parents;
    std::map<pid_t, std::string> names;
    for (auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string pidText = entry.path().filename();
        if (pidText.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // pid (name) state ppid ...: the name may hold spaces and brackets, so read after the last ')'.
        auto open = line.find('(');
        auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        pid_t pid = static_cast<pid_t>(std::stol(pidText));
        parents[pid] = parent;
        names[pid] = line.substr(open + 1, close - open - 1);
    }
    int ended = 0;
    for (auto& [pid, name] : names) {
        if (name.rfind("WebKitWebProces", 0) != 0)
            continue;
        for (pid_t up = parents[pid]; up > 1; up = parents.count(up) ? parents[up] : 0) {
            if (up == getpid()) {
                ended += ::kill(pid, SIGKILL) == 0;
                break;
            }
        }
    }
    return ended;
}

class WebKitWebEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!WebKitWebEngine::initializeToolkit())
            GTEST_SKIP() << "no display: run this test under xvfb-run or with DISPLAY set";
        auto engine = WebKitWebEngine::create();
        ASSERT_NE(engine, nullptr);
        m_webView = View::make<WebView>(std::move(engine));
        m_delegate = std::make_shared<PageDelegate>();
        m_webView->setDelegate(m_delegate);
    }

    // Loads the test page from its file, as screens load bundle pages: bytes with a file base address.
    void loadTestPage()
    {
        std::string path = dataFolder() + "/page.html";
        auto bytes = readFile(path);
        ASSERT_FALSE(bytes.empty()) << path;
        m_webView->loadData(bytes, "text/html", "UTF-8", "file://" + path);
        ASSERT_TRUE(WebKitWebEngine::runMainContextUntil([&] { return m_delegate->finished > 0; }, 120));
    }

    std::shared_ptr<WebView> m_webView;
    std::shared_ptr<PageDelegate> m_delegate;
};

} // namespace

TEST_F(WebKitWebEngineTest, ScriptsAnswerAsText)
{
    loadTestPage();
    struct Case {
        const char* script;
        const char* answer;
    };
    const Case cases[] = {
        // answer() comes from page.js, which only runs when the base address resolved it.
        { "answer()", "success" },
        { "greeting()", "你好" },
        { "1 + 2", "3" },
        { "true", "true" },
        { "undefined", "" },
        { "null", "" },
        { "throw new Error('boom')", "" },
        { "this is not a script", "" },
        { "'quote \\' and backslash \\\\'", "quote ' and backslash \\" },
    };
    for (auto& c : cases)
        EXPECT_EQ(m_webView->stringByEvaluatingJavaScriptFromString(c.script), c.answer) << c.script;
}

TEST_F(WebKitWebEngineTest, CommandsFromThePageReachTheDelegateAndAreCancelled)
{
    loadTestPage();
    std::string pageURL = m_webView->request().url();
    EXPECT_EQ(m_delegate->navigations, std::vector<std::string> { "file://" + dataFolder() + "/page.html" });

    m_delegate->evaluating = true;
    EXPECT_EQ(m_webView->stringByEvaluatingJavaScriptFromString("sendCommand('detail#QX@#单元 1')"), "sent");
    m_delegate->evaluating = false;
    ASSERT_TRUE(WebKitWebEngine::runMainContextUntil([&] { return m_delegate->navigations.size() == 2; }, 120));
    EXPECT_EQ(m_delegate->navigations[1], "command://detail%23QX%40%23%E5%8D%95%E5%85%83%201");
    EXPECT_EQ(m_delegate->commandsSeenDuringEvaluation, 0) << "the delegate hears of a command only after the script returned";

    // The page stays: the command was not loaded and the page still answers.
    WebKitWebEngine::runMainContextUntil([] { return false; }, 0.3);
    EXPECT_EQ(m_webView->request().url(), pageURL);
    EXPECT_EQ(m_delegate->finished, 1);
    EXPECT_TRUE(m_delegate->failures.empty());
    EXPECT_EQ(m_webView->stringByEvaluatingJavaScriptFromString("answer()"), "success");
}

// Reports that come while a script runs are held back until it has returned, then delivered even
// when the main context is never idle: a window whose frames take longer than their period keeps a
// source above idle ready all the time.
TEST_F(WebKitWebEngineTest, ReportsHeldBackDuringAScriptArriveWhileTheMainContextIsBusy)
{
    guint busy = g_idle_add_full(
        G_PRIORITY_HIGH_IDLE + 20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    std::string path = dataFolder() + "/page.html";
    m_webView->loadData(readFile(path), "text/html", "UTF-8", "file://" + path);
    // The page's process starts the load, then runs this script: the load's start is reported while
    // the script is awaited.
    m_webView->stringByEvaluatingJavaScriptFromString("var start = Date.now(); while (Date.now() - start < 300) { } 'done'");
    bool loaded = WebKitWebEngine::runMainContextUntil([&] { return m_delegate->finished > 0; }, 120);
    g_source_remove(busy);
    EXPECT_TRUE(loaded) << "the page's load was never reported";
    EXPECT_TRUE(m_delegate->failures.empty());
}

TEST_F(WebKitWebEngineTest, DelegateMayRunScriptsWhenThePageHasLoaded)
{
    std::string answer;
    m_delegate->onFinish = [&](WebView& view) { answer = view.stringByEvaluatingJavaScriptFromString("answer()"); };
    loadTestPage();
    EXPECT_EQ(answer, "success");
}

TEST_F(WebKitWebEngineTest, InstalledAsDefaultItServesNewWebViews)
{
    ASSERT_TRUE(WebKitWebEngine::installAsDefaultEngine());
    auto view = View::make<WebView>();
    WebEngineFactory::reset();
    EXPECT_TRUE(WebKitWebEngine::isLoaded());

    // The host places the page's widget in its window; the page leaves it with its web view.
    auto* widget = static_cast<GtkWidget*>(view->engine().nativeWidget());
    ASSERT_NE(widget, nullptr);
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window), widget);
    gtk_widget_show_all(window);
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(window)), widget);
    view.reset();
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(window)), nullptr);
    gtk_widget_destroy(window);
}

TEST_F(WebKitWebEngineTest, PagesThatCannotBeShownReportAFailure)
{
    // A missing file, and a file of a kind WebKit does not show.
    for (const char* name : { "missing.html", "unknown.bin" }) {
        m_delegate->failures.clear();
        m_webView->loadRequest(WebRequest("file://" + dataFolder() + "/" + name));
        ASSERT_TRUE(WebKitWebEngine::runMainContextUntil([&] { return !m_delegate->failures.empty(); }, 120)) << name;
        EXPECT_EQ(m_delegate->finished, 0) << name;
        EXPECT_FALSE(m_delegate->failures[0].localizedDescription().empty()) << name;
    }
}

// A page whose process ends (a crash, the system taking its memory) is gone: the delegate hears of a
// failure rather than waiting for a page that never comes, and the next load shows the page again.
TEST_F(WebKitWebEngineTest, APageWhoseProcessEndsReportsAFailureAndLoadsAgain)
{
    loadTestPage();
    ASSERT_GT(endPageProcesses(), 0) << "no page process of this program was found";
    ASSERT_TRUE(WebKitWebEngine::runMainContextUntil([&] { return !m_delegate->failures.empty(); }, 120));
    EXPECT_EQ(m_delegate->failures[0].domain(), WebError::pageProcessEndedDomain);
    EXPECT_FALSE(m_delegate->failures[0].localizedDescription().empty());
    EXPECT_FALSE(m_webView->isLoading());

    m_delegate->finished = 0;
    loadTestPage();
    EXPECT_EQ(m_webView->stringByEvaluatingJavaScriptFromString("answer()"), "success");
    EXPECT_EQ(m_delegate->failures.size(), 1u);
}

TEST_F(WebKitWebEngineTest, AScriptThatRunsTooLongAnswersNothingAndThePageGoesOn)
{
    loadTestPage();
    m_webView->engine().setScriptTimeout(0.3);
    EXPECT_EQ(m_webView->stringByEvaluatingJavaScriptFromString(
                  "var start = Date.now(); while (Date.now() - start < 1500) { } 'late'"),
        "");
    // The late answer lands after the evaluation gave up; the next script is answered as usual.
    m_webView->engine().setScriptTimeout(10);
    EXPECT_EQ(m_webView->stringByEvaluatingJavaScriptFromString("answer()"), "success");
}

TEST_F(WebKitWebEngineTest, DelegateMayDropTheWebViewFromACallback)
{
    m_delegate->onFinish = [&](WebView&) { m_webView.reset(); };
    std::string path = dataFolder() + "/page.html";
    m_webView->loadData(readFile(path), "text/html", "UTF-8", "file://" + path);
    ASSERT_TRUE(WebKitWebEngine::runMainContextUntil([&] { return !m_webView; }, 120));
    // Whatever the dropped page still had under way must find nothing to call.
    WebKitWebEngine::runMainContextUntil([] { return false; }, 0.5);
    EXPECT_EQ(m_delegate->finished, 1);
}

// A load sends an empty script ahead, whose answer may come after the web view is gone: dropping the
// view as it starts loading, or loading again before the first load ends, leaves nothing to call and
// the page that loads last is the one that answers.
TEST_F(WebKitWebEngineTest, AViewDroppedOrLoadedAgainAsItStartsLoadingLeavesNothingBehind)
{
    std::string path = dataFolder() + "/page.html";
    auto bytes = readFile(path);
    ASSERT_FALSE(bytes.empty()) << path;
    m_webView->loadData(bytes, "text/html", "UTF-8", "file://" + path);
    m_webView.reset();
    WebKitWebEngine::runMainContextUntil([] { return false; }, 0.5);
    EXPECT_EQ(m_delegate->finished, 0);

    auto view = View::make<WebView>(WebKitWebEngine::create());
    view->setDelegate(m_delegate);
    view->loadHTMLString("<p>first</p>", "file://" + path);
    view->loadData(bytes, "text/html", "UTF-8", "file://" + path);
    ASSERT_TRUE(WebKitWebEngine::runMainContextUntil([&] { return m_delegate->finished > 0; }, 120));
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("answer()"), "success");
    EXPECT_TRUE(m_delegate->failures.empty());
}

// Pages laid out off screen, as in scripted runs, give pictures that the web view draws into the
// part of its bounds between its top and bottom content insets.
TEST(WebKitWebEnginePictureTest, TheWebViewDrawsThePageBetweenItsInsets)
{
    if (!WebKitWebEngine::initializeToolkit())
        GTEST_SKIP() << "no display: run this test under xvfb-run or with DISPLAY set";
    WebKitWebEngine::setDrawsOffscreen(true);
    auto engine = WebKitWebEngine::create();
    WebKitWebEngine::setDrawsOffscreen(false);
    ASSERT_NE(engine, nullptr);
    auto webView = View::make<WebView>(Rect(0, 0, 200, 100), std::move(engine));
    webView->setBackgroundColor(Color::whiteColor());
    webView->scrollView()->setContentInset(EdgeInsets { 20, 0, 10, 0 });
    auto delegate = std::make_shared<PageDelegate>();
    webView->setDelegate(delegate);
    // A red band 10 points high over a blue page: the page lays out in points at the screen's scale.
    webView->loadHTMLString("<html><body style=\"margin: 0; background: #0000ff\"><div id=\"band\" "
                            "style=\"height: 10px; background: #ff0000\"></div></body></html>",
        "");
    ASSERT_TRUE(WebKitWebEngine::runMainContextUntil([&] { return delegate->finished > 0; }, 120));
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.innerWidth + 'x' + window.innerHeight"), "200x70");

    struct Probe {
        double y;
        Color expected;
    };
    auto check = [&](const char* what, const std::vector<Probe>& probes) {
        webView->capturePicture();
        ASSERT_FALSE(webView->picture().isNull()) << what;
        EXPECT_EQ(webView->picture().size(), Size(200, 70)) << what;
        Image drawn = Renderer::imageOfView(*webView, 2);
        for (auto& probe : probes) {
            Color color = drawn.pixelColor(200, static_cast<int>(probe.y * 2));
            EXPECT_NEAR(color.red, probe.expected.red, 0.05) << what << " at y " << probe.y;
            EXPECT_NEAR(color.green, probe.expected.green, 0.05) << what << " at y " << probe.y;
            EXPECT_NEAR(color.blue, probe.expected.blue, 0.05) << what << " at y " << probe.y;
        }
    };
    Color white(1, 1, 1, 1), red(1, 0, 0, 1), blue(0, 0, 1, 1), green(0, 1, 0, 1);
    // Above the page the view's own background, then the band, the page, and below it the view again.
    check("loaded", { { 10, white }, { 25, red }, { 60, blue }, { 95, white } });
    // The picture follows what the page draws next.
    webView->stringByEvaluatingJavaScriptFromString("document.getElementById('band').style.background = '#00ff00'");
    check("changed", { { 25, green }, { 60, blue } });
    // A larger view lays the page out again at its new size.
    webView->setFrame(Rect(0, 0, 300, 130));
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.innerWidth + 'x' + window.innerHeight"), "300x100");
}

// Engines that draw nothing themselves (the recording engine of unit tests and of runs without a
// display) give no picture, and the web view draws only its own background.
TEST(WebKitWebEnginePictureTest, RecordingEnginesGiveNoPicture)
{
    auto webView = View::make<WebView>(Rect(0, 0, 100, 50), std::make_unique<RecordingWebEngine>());
    webView->loadHTMLString("<p>text</p>", "");
    webView->capturePicture();
    EXPECT_TRUE(webView->picture().isNull());
}

// A page off screen takes the window's touches on its part of the web view: a tap clicks the element
// under the finger and a drag scrolls what scrolls there.
TEST(WebKitWebEnginePictureTest, TouchesOnAnOffscreenPageReachThePage)
{
    if (!WebKitWebEngine::initializeToolkit())
        GTEST_SKIP() << "no display: run this test under xvfb-run or with DISPLAY set";
    WebKitWebEngine::setDrawsOffscreen(true);
    auto engine = WebKitWebEngine::create();
    WebKitWebEngine::setDrawsOffscreen(false);
    ASSERT_NE(engine, nullptr);
    auto window = std::make_shared<Window>(Rect(0, 0, 200, 200));
    window->makeKeyAndVisible();
    auto webView = View::make<WebView>(Rect(0, 0, 200, 120), std::move(engine));
    webView->scrollView()->setContentInset(EdgeInsets { 20, 0, 0, 0 });
    window->addSubview(webView);
    auto delegate = std::make_shared<PageDelegate>();
    webView->setDelegate(delegate);
    webView->loadHTMLString("<html><body style=\"margin: 0\"><div id=\"box\" style=\"height: 60px; overflow: auto\">"
                            "<div style=\"height: 600px\" onclick=\"document.title = 'clicked ' + event.clientY\"></div></div></body></html>",
        "");
    ASSERT_TRUE(WebKitWebEngine::runMainContextUntil([&] { return delegate->finished > 0; }, 120));

    // The window's point 50 is the page's 30, below the 20-point inset.
    window->tap(Point(50, 50));
    auto title = [&] { return webView->stringByEvaluatingJavaScriptFromString("document.title"); };
    EXPECT_TRUE(WebKitWebEngine::runMainContextUntil([&] { return title() == "clicked 30"; }, 120)) << title();
    window->drag(Point(50, 70), Point(50, 30), 0.2, 4);
    auto scrolled = [&] { return webView->stringByEvaluatingJavaScriptFromString("document.getElementById('box').scrollTop"); };
    EXPECT_TRUE(WebKitWebEngine::runMainContextUntil([&] { return scrolled() == "40"; }, 120)) << scrolled();
    // Above the page the touch is the view's, not the page's.
    webView->stringByEvaluatingJavaScriptFromString("document.title = ''");
    window->tap(Point(50, 10));
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "");
    window->setHidden(true);
}

// A PDF document, from the web or from a file on the phone, is shown with its page as the phone
// shows it: dark text on the page, which fits the view's width with the viewer's light grey
// backdrop beside it, and no viewer toolbar above it, whose icons and the page ran past the right
// edge of a 320-point screen.
TEST(WebKitWebEnginePictureTest, APdfDocumentIsShownWithItsPageFittingTheWidth)
{
    if (!WebKitWebEngine::initializeToolkit())
        GTEST_SKIP() << "no display: run this test under xvfb-run or with DISPLAY set";
    std::string path = dataFolder() + "/page.pdf";
    auto bytes = readFile(path);
    ASSERT_FALSE(bytes.empty()) << path;
    LoopbackServer server;
    server.setDocument(std::string(bytes.begin(), bytes.end()), "application/pdf");
    // A downloaded attachment keeps its own name, which may have any letters and spaces.
    auto folder = std::filesystem::temp_directory_path() / ("qx-pdf-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    auto downloaded = folder / "拜访 报告.pdf";
    std::filesystem::copy_file(path, downloaded, std::filesystem::copy_options::overwrite_existing);

    for (const std::string& url : { server.url("/document"), WebPageBundle::fileURL(downloaded.string()) }) {
        WebKitWebEngine::setDrawsOffscreen(true);
        auto engine = WebKitWebEngine::create();
        WebKitWebEngine::setDrawsOffscreen(false);
        ASSERT_NE(engine, nullptr);
        auto webView = View::make<WebView>(Rect(0, 0, 320, 480), std::move(engine));
        webView->setBackgroundColor(Color::whiteColor());
        auto delegate = std::make_shared<PageDelegate>();
        webView->setDelegate(delegate);
        webView->loadRequest(WebRequest(url));
        ASSERT_TRUE(WebKitWebEngine::runMainContextUntil([&] { return delegate->finished > 0 || !delegate->failures.empty(); }, 120)) << url;
        EXPECT_TRUE(delegate->failures.empty()) << url;

        // Samples one every 2 points of a part of the picture that are dark, or white.
        Image drawn;
        auto samples = [&](const Rect& part, bool dark) {
            int count = 0;
            for (double y = part.y(); y < part.maxY(); y += 2) {
                for (double x = part.x(); x < part.maxX(); x += 2) {
                    Color color = drawn.pixelColor(static_cast<int>(x * 2), static_cast<int>(y * 2));
                    count += dark ? color.red < 0.5 && color.green < 0.5 && color.blue < 0.5 : color.red > 0.97 && color.green > 0.97 && color.blue > 0.97;
                }
            }
            return count;
        };
        // The title's dark samples over the upper part of the page.
        int title = 0;
        EXPECT_TRUE(WebKitWebEngine::runMainContextUntil([&] {
            webView->capturePicture();
            drawn = Renderer::imageOfView(*webView, 2);
            return (title = samples(Rect(0, 26, 320, 174), true)) >= 40;
        }, 120)) << url << ": " << title << " dark samples where the title is";
        EXPECT_EQ(samples(Rect(0, 2, 320, 22), true), 0) << url << ": the viewer's toolbar stands above the page";
        EXPECT_EQ(samples(Rect(312, 60, 8, 300), false), 0) << url << ": the page runs past the view's right edge";
    }
    EXPECT_EQ(server.hits("/document"), 1u);
    std::filesystem::remove_all(folder);
}
