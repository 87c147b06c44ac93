#pragma once

// The page test harness: a page of the web page bundle loaded into the WebKitGTK engine, whose
// functions a test calls and whose answers and document it reads back, as the screens that show the
// page do. A page test is registered with qx_page_test (cmake/QxTargets.cmake), which runs it under
// xvfb-run with the label display; without a display it skips itself.
//
//     class ReportChartPageTest : public qx::WebPageTest { };
//     TEST_F(ReportChartPageTest, DrawsTheBars)
//     {
//         ASSERT_TRUE(loadPage("mobileReportChart"));
//         EXPECT_EQ(call("drawChart", { qx::Value::fromJSON(R"({"rows": []})") }), "success");
//         EXPECT_EQ(textOf("#status"), "no data");
//     }

#include "platform/base/Value.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebError.h"
#include "platform/web/WebKitWebEngine.h"
#include "platform/web/WebPageBundle.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class WebPageTest : public ::testing::Test {
protected:
    // What the page reports to its web view: every "command://" address it asked for (the web view
    // cancels them, as it does for the screens), the loads that finished and the failures.
    class PageRecorder : public WebViewDelegate {
    public:
        bool webView(WebView&, const WebRequest& request, WebNavigationType) override
        {
            if (WebView::isCommandRequest(request))
                commands.push_back(request.url());
            return true;
        }
        void webViewDidFinishLoad(WebView&) override { ++finished; }
        void webView(WebView&, const WebError& error) override { failures.push_back(error.localizedDescription()); }

        std::vector<std::string> commands;
        std::vector<std::string> failures;
        int finished { 0 };
    };

    void SetUp() override
    {
        if (!WebKitWebEngine::initializeToolkit())
            GTEST_SKIP() << "no display: run this test under xvfb-run or with DISPLAY set";
        auto engine = WebKitWebEngine::create();
        ASSERT_NE(engine, nullptr) << "the WebKit engine's module did not load";
        // A page's script answers within the screens' ten seconds on a quiet machine; a loaded one
        // may take several times as long, and a test waits for the answer rather than its time.
        engine->setScriptTimeout(120);
        m_recorder = std::make_shared<PageRecorder>();
        m_webView = View::make<WebView>(std::move(engine));
        m_webView->setFrame(Rect(0, 0, 320, 480));
        m_webView->setDelegate(m_recorder);
    }

    void TearDown() override { m_webView.reset(); }

    // Loads a bundle page by name as the screens do, its HTML as bytes with the page's own file
    // address as the base address, and waits until it has loaded.
    ::testing::AssertionResult loadPage(std::string_view name, double timeoutSeconds = 120)
    {
        std::string path = WebPageBundle::pagePath(name);
        if (path.empty())
            return ::testing::AssertionFailure() << "the bundle " << WebPageBundle::directory() << " has no page " << name
                                                 << " (the build assembles it; run scripts/setup for its npm packages)";
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int finishedBefore = m_recorder->finished;
        size_t failuresBefore = m_recorder->failures.size();
        m_webView->loadData(bytes, "text/html", "UTF-8", WebPageBundle::pageURL(name));
        bool ended = waitUntil([&] { return m_recorder->finished > finishedBefore || m_recorder->failures.size() > failuresBefore; },
            timeoutSeconds);
        if (!ended)
            return ::testing::AssertionFailure() << name << " did not finish loading within " << timeoutSeconds << " s";
        if (m_recorder->failures.size() > failuresBefore)
            return ::testing::AssertionFailure() << name << " failed to load: " << m_recorder->failures.back();
        return ::testing::AssertionSuccess();
    }

    // Calls a function of the page with arguments passed as JSON values and answers its result as
    // text (the empty text for undefined, null or an exception).
    std::string call(std::string_view function, const std::vector<Value>& arguments = {})
    {
        std::string script(function);
        script += '(';
        for (size_t i = 0; i < arguments.size(); ++i) {
            if (i)
                script += ',';
            script += arguments[i].toJSON();
        }
        script += ')';
        return evaluate(script);
    }

    std::string evaluate(std::string_view script) { return m_webView->stringByEvaluatingJavaScriptFromString(script); }

    // The text of the first element that the CSS selector finds; empty when none does.
    std::string textOf(std::string_view selector)
    {
        return evaluate("(function () { var element = document.querySelector(" + Value(selector).toJSON()
            + "); return element ? element.textContent : null; })()");
    }

    // Whether the CSS selector finds an element.
    bool exists(std::string_view selector)
    {
        return evaluate("document.querySelector(" + Value(selector).toJSON() + ") !== null") == "true";
    }

    // Lets the page run (its timers, its drawing) until the predicate holds or the time-out passes.
    bool waitUntil(const std::function<bool()>& predicate, double timeoutSeconds)
    {
        return WebKitWebEngine::runMainContextUntil(predicate, timeoutSeconds);
    }

    WebView& webView() { return *m_webView; }
    const std::vector<std::string>& commands() const { return m_recorder->commands; }

private:
    std::shared_ptr<PageRecorder> m_recorder;
    std::shared_ptr<WebView> m_webView;
};

} // namespace qx
