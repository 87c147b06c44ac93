/*
 * Drives a WebView from both ends: a test loads or navigates through the view or its
 * RecordingWebEngine, then compares what the engine kept and what the delegate heard.
 * RecordingDelegate turns its calls into strings, so one vector comparison checks the calls, their
 * arguments and their order. A load stays pending until the test finishes or fails it, unless
 * automatic completion is on, when the main RunLoop plays it out. That loop and the
 * WebEngineFactory maker are shared between tests, so the fixture resets the one and the factory
 * test the other.
 */
#include "platform/gfx/Geometry.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/RecordingWebEngine.h"
#include "platform/web/WebEngineFactory.h"
#include "platform/web/WebError.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"

#include <gtest/gtest.h>

using namespace qx;

namespace {

// Records what a screen would hear, as one line per call.
class RecordingDelegate : public WebViewDelegate {
public:
    bool webView(WebView&, const WebRequest& request, WebNavigationType type) override
    {
        events.push_back("should " + request.url() + (type == WebNavigationType::Other ? " other" : ""));
        return allowNavigations;
    }
    void webViewDidStartLoad(WebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(WebView& view) override
    {
        events.push_back("finish");
        // Runs after "finish" is recorded, so the event is kept even when the callback drops the
        // view.
        if (onFinish)
            onFinish(view);
    }
    void webView(WebView&, const WebError& error) override
    {
        // The error's domain is left out: WebError("WebKitNetworkError", 404, "Not found") becomes
        // "fail 404 Not found".
        events.push_back("fail " + std::to_string(error.code()) + " " + error.localizedDescription());
    }

    std::vector<std::string> events;
    bool allowNavigations { true };
    std::function<void(WebView&)> onFinish;
};

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Work an earlier test left on the shared loop must not run in this one.
        RunLoop::main().reset();
        m_webView = View::make<WebView>(std::make_unique<RecordingWebEngine>());
        // The fixture holds its own reference, so the events can still be read after a test drops
        // the web view.
        m_delegate = std::make_shared<RecordingDelegate>();
        m_webView->setDelegate(m_delegate);
    }
    void TearDown() override { RunLoop::main().reset(); }

    // The cast is unchecked and relies on the engine SetUp() passes in; it also needs m_webView,
    // so don't call this once a test has reset it.
    RecordingWebEngine& engine() { return static_cast<RecordingWebEngine&>(m_webView->engine()); }

    std::shared_ptr<WebView> m_webView;
    std::shared_ptr<RecordingDelegate> m_delegate;
};

} // namespace

TEST_F(WebViewTest, LoadsAreHandedToTheEngineAsGiven)
{
    m_webView->loadHTMLString("<p>表</p>", "file:///bundle/mobileReportGrid.html");
    m_webView->loadData({ 0x25, 0x50 }, "application/pdf", "", "file:///files/a.pdf");
    m_webView->loadRequest(WebRequest("http://127.0.0.1:8080/page"));
    m_webView->loadRequest(WebRequest());

    auto& loads = engine().loads();
    // Four load calls leave three records. The assertion ends the test here on a mismatch, before
    // loads[2] could read past the end.
    ASSERT_EQ(loads.size(), 3u) << "a request without an address loads nothing";
    // An HTML string reaches the engine as data, with the MIME type and encoding filled in by the
    // view.
    EXPECT_EQ(loads[0].kind, RecordingWebEngine::LoadKind::Data);
    EXPECT_EQ(loads[0].text(), "<p>表</p>");
    EXPECT_EQ(loads[0].mimeType, "text/html");
    EXPECT_EQ(loads[0].textEncodingName, "UTF-8");
    EXPECT_EQ(loads[0].url, "file:///bundle/mobileReportGrid.html");
    EXPECT_EQ(loads[1].mimeType, "application/pdf");
    EXPECT_EQ(loads[1].data, (std::vector<uint8_t> { 0x25, 0x50 }));
    EXPECT_EQ(loads[2].kind, RecordingWebEngine::LoadKind::URL);
    EXPECT_EQ(loads[2].url, "http://127.0.0.1:8080/page");
    // Nothing has finished the loads, so the view is still loading, and the request without an
    // address has not replaced the last real one.
    EXPECT_TRUE(m_webView->isLoading());
    EXPECT_EQ(m_webView->request().url(), "http://127.0.0.1:8080/page");
}

TEST_F(WebViewTest, NavigationsAreAskedForAndCommandsAreAlwaysCancelled)
{
    struct Case {
        const char* url;
        bool delegateAllows;
        bool expectedToGoAhead;
    };
    const Case cases[] = {
        { "file:///bundle/mobileReportGrid.html", true, true },
        { "http://127.0.0.1/next", false, false },
        { "command://LG", true, false },
        { "command://detail#QX@#%E4%BD%A0", false, false },
        { "COMMAND://focus#g1", true, false },
        // Only the scheme marks a command; the word elsewhere is a page like any other.
        { "commands://x", true, true },
        { "http://host/?next=command://LG", true, true },
    };
    for (auto& c : cases) {
        m_delegate->events.clear();
        m_delegate->allowNavigations = c.delegateAllows;
        EXPECT_EQ(engine().navigate(c.url), c.expectedToGoAhead) << c.url;
        // The delegate is asked exactly once for each address, cancelled commands included; that
        // is how a screen gets to hear a command.
        EXPECT_EQ(m_delegate->events, std::vector<std::string> { std::string("should ") + c.url }) << c.url;
    }
}

TEST_F(WebViewTest, CommandsAreCancelledWithoutADelegateToo)
{
    m_webView->setDelegate({});
    EXPECT_FALSE(engine().navigate("command://LG"));
    EXPECT_TRUE(engine().navigate("file:///bundle/page.html"));

    // A delegate that has gone is no delegate.
    auto delegate = std::make_shared<RecordingDelegate>();
    m_webView->setDelegate(delegate);
    delegate.reset();
    EXPECT_FALSE(engine().navigate("command://LG"));
    // Has no expectation after it: the point is that reporting a finished load with the delegate
    // gone does no harm.
    engine().finishLoad();
}

TEST_F(WebViewTest, LoadStagesReachTheDelegate)
{
    engine().startLoad();
    engine().finishLoad();
    engine().failLoad(WebError("WebKitNetworkError", 404, "Not found"));
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "start", "finish", "fail 404 Not found" }));
    EXPECT_FALSE(m_webView->isLoading());
}

TEST_F(WebViewTest, DelegateMayRunScriptsWhenThePageHasLoaded)
{
    // Matches by the start of the script, so the arguments need not be known here.
    engine().setAnswerForPrefix("drawReportChart(", "success");
    std::string answer;
    // finishLoad() calls this before it returns, so the answer is there to compare without turning
    // the run loop.
    m_delegate->onFinish = [&](WebView& view) { answer = view.stringByEvaluatingJavaScriptFromString("drawReportChart('a','b')"); };
    m_webView->loadHTMLString("<html></html>", "file:///bundle/mobileReportChart.html");
    engine().finishLoad();
    EXPECT_EQ(answer, "success");
    EXPECT_EQ(engine().scripts(), std::vector<std::string> { "drawReportChart('a','b')" });
}

TEST_F(WebViewTest, DelegateMayDropTheWebViewFromACallback)
{
    engine().setCompletesLoadsAutomatically(true);
    // Releases the fixture's reference while the view is still inside its own delegate call, so
    // the view and engine must not touch freed state as the call unwinds.
    m_delegate->onFinish = [&](WebView&) { m_webView.reset(); };
    m_webView->loadHTMLString("<html></html>", "file:///bundle/page.html");
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_webView, nullptr);
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "should file:///bundle/page.html other", "start", "finish" }));
}

TEST_F(WebViewTest, AutomaticLoadsPlayOutOnTheRunLoopAndStopWhenRefused)
{
    engine().setCompletesLoadsAutomatically(true);
    m_webView->loadHTMLString("<html></html>", "file:///bundle/page.html");
    EXPECT_TRUE(m_delegate->events.empty()) << "nothing is reported from inside the load call";
    EXPECT_TRUE(m_webView->isLoading());
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "should file:///bundle/page.html other", "start", "finish" }));
    EXPECT_FALSE(m_webView->isLoading());

    m_delegate->events.clear();
    m_delegate->allowNavigations = false;
    m_webView->loadRequest(WebRequest("http://127.0.0.1/refused"));
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_delegate->events, std::vector<std::string> { "should http://127.0.0.1/refused other" });
    EXPECT_FALSE(m_webView->isLoading());
    // A refused navigation leaves the request of the page loaded before it.
    EXPECT_EQ(m_webView->request().url(), "file:///bundle/page.html");

    // An engine dropped before its load plays out reports nothing.
    m_delegate->events.clear();
    // Navigations are still refused here, but being asked would itself record a "should" line, so
    // an empty list shows the delegate was not even asked.
    m_webView->loadRequest(WebRequest("http://127.0.0.1/late"));
    m_webView.reset();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(m_delegate->events.empty());
}

TEST_F(WebViewTest, IsAViewOfTheTree)
{
    auto screen = View::make(Rect { 0, 0, 320, 568 });
    // No engine is passed, so this view gets its engine from the factory, unlike the fixture's.
    auto webView = View::make<WebView>(Rect { 0, 64, 320, 504 });
    screen->addSubview(webView);
    EXPECT_EQ(webView->superview(), screen);
    EXPECT_EQ(webView->frame(), (Rect { 0, 64, 320, 504 }));
    EXPECT_EQ(webView->className(), "WebView");
    EXPECT_NE(dynamic_cast<RecordingWebEngine*>(&webView->engine()), nullptr);
    EXPECT_EQ(webView->engine().nativeWidget(), nullptr);

    // A bar the screen pins to the web view stays above the page's scroll view, which follows the
    // web view's size.
    auto bar = View::make(Rect { 0, 470, 320, 34 });
    webView->addSubview(bar);
    // First asked for after the bar was added, yet the scroll view must come first among the
    // subviews, which puts it beneath the bar.
    auto scrollView = webView->scrollView();
    scrollView->setContentInset({ 53, 0, 34, 0 });
    EXPECT_EQ(webView->scrollView(), scrollView);
    EXPECT_EQ(webView->subviews().front(), scrollView);
    EXPECT_EQ(webView->subviews().back(), bar);
    // Swaps to a landscape size: the scroll view must go to 568 by 320 and keep the inset set
    // before.
    webView->setFrame(Rect { 0, 0, 568, 320 });
    EXPECT_EQ(scrollView->frame(), (Rect { 0, 0, 568, 320 }));
    EXPECT_EQ(scrollView->contentInset(), (EdgeInsets { 53, 0, 34, 0 }));
}

TEST(WebEngineFactoryTest, MakesRecordingEnginesUnlessAMakerIsSet)
{
    {
        // The inner scope destroys the view and its engine, after which lastCreated() must answer
        // null rather than a dangling pointer.
        WebView view;
        EXPECT_NE(dynamic_cast<RecordingWebEngine*>(&view.engine()), nullptr);
        EXPECT_EQ(RecordingWebEngine::lastCreated(), &view.engine());
    }
    EXPECT_EQ(RecordingWebEngine::lastCreated(), nullptr);

    int made = 0;
    WebEngineFactory::setMaker([&] {
        ++made;
        auto engine = std::make_unique<RecordingWebEngine>();
        engine->setAnswer("1+1", "2");
        return engine;
    });
    WebView view;
    // The maker has run once although engine() was not yet called on this view, so the engine is
    // made with the view.
    EXPECT_EQ(made, 1);
    // Only the maker's engine was taught this answer, so getting "2" shows the view runs on it.
    EXPECT_EQ(view.stringByEvaluatingJavaScriptFromString("1+1"), "2");

    // A maker that cannot make an engine (no display) leaves the recording one in its place.
    WebEngineFactory::setMaker([] { return std::unique_ptr<WebEngine>(); });
    WebView fallback;
    EXPECT_NE(dynamic_cast<RecordingWebEngine*>(&fallback.engine()), nullptr);
    // The maker outlives the test unless it is reset, and would serve views made in later tests.
    // The checks above are all EXPECTs, so a failing one still lets this line run.
    WebEngineFactory::reset();
}
